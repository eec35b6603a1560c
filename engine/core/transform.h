// Position, rotation and scale of an object, local to its parent, with world-space views.
#pragma once

#include "engine/core/math.h"

namespace ws {

class GameObject;

// Stores local values only. World results are worked out afresh at each call, so a write to a
// local field or a moved parent shows at once with nothing to invalidate. It refers to its owner
// and must not outlive it.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    vec3 localPosition{0.0f};
    quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 localScale{1.0f};

    vec3 position() const;
    void setPosition(vec3 world);
    quat rotation() const;
    void setRotation(quat world);

    vec3 localEulerAngles() const { return eulerFromQuat(localRotation); }
    void setLocalEulerAngles(vec3 degrees) { localRotation = quatFromEuler(degrees); }
    vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(vec3 degrees) { setRotation(quatFromEuler(degrees)); }

    // The axes come from rotation alone, so scale does not stretch them.
    vec3 forward() const { return rotation() * vec3(0, 0, 1); }
    vec3 right() const { return rotation() * vec3(1, 0, 0); }
    vec3 up() const { return rotation() * vec3(0, 1, 0); }

    // Turns the object so that its forward axis points at `target`.
    void lookAt(vec3 target, vec3 upHint = {0, 1, 0});
    // The step is in world units: under a parent scaled by 2, localPosition changes by half as
    // much.
    void translate(vec3 worldDelta) { setPosition(position() + worldDelta); }

    mat4 localMatrix() const;
    mat4 localToWorld() const;
    // For points, not directions: the translation is included.
    vec3 transformPoint(vec3 local) const { return vec3(localToWorld() * vec4(local, 1.0f)); }

    Transform* parent() const;
    GameObject& object() const { return owner_; }

private:
    GameObject& owner_;
};

}  // namespace ws
