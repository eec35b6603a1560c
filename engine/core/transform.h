// Position, rotation and scale of an object, local to its parent, with world-space views.
// Every change goes through a setter so that the scene learns which objects were placed anew
// since it was last asked (Scene::placedObjects): physics follows only those between steps.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace ws {

class GameObject;
class Scene;

class Transform {
public:
    Transform(GameObject& owner, Scene& scene);
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    const vec3& localPosition() const { return localPosition_; }
    const quat& localRotation() const { return localRotation_; }
    const vec3& localScale() const { return localScale_; }
    void setLocalPosition(vec3 local) {
        localPosition_ = local;
        placed();
    }
    void setLocalRotation(quat local) {
        localRotation_ = local;
        placed();
    }
    void setLocalScale(vec3 local) {
        localScale_ = local;
        placed();
    }

    vec3 position() const;
    void setPosition(vec3 world);
    quat rotation() const;
    void setRotation(quat world);

    vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(vec3 degrees) { setLocalRotation(quatFromEuler(degrees)); }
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

    // Tells the scene that the object was placed anew (once until the scene is next asked).
    void placed() {
        if (listedIn_ != *round_) list();
    }

private:
    friend class Scene;
    friend class GameObject;
    void list();
    GameObject& owner_;
    // The owner's scene and its round, kept here: the owner's own reference is a cache line
    // away, and animations place thousands of joints a frame.
    Scene& scene_;
    const std::uint64_t* round_;
    vec3 localPosition_{0.0f};
    quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 localScale_{1.0f};
    // In the scene's list of objects placed anew while listedIn_ is the scene's current round
    // (each clearing of the list starts a new one, so clearing writes to no object).
    std::uint64_t listedIn_ = 0;
};

}  // namespace ws
