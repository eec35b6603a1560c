// Colliders and bodies as scene data. The physics subsystem (physics.h) builds Bullet
// objects from them; navigation reads the static ones as walkable or blocking geometry.
//
// An object with a collider and no Rigidbody on it or above it is static. A Rigidbody marks
// a kinematic body that follows its object's transform (animals moved by navigation); its
// colliders may sit on child objects.
#pragma once

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
struct PhysicsBody;
class PhysicsWorld;

class Collider : public Component {
public:
    ~Collider() override;
    bool isTrigger = false;
    vec3 center{0, 0, 0};  // local offset
    static void describe(Describe<Collider>& d);
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The object that carries this collider's body: the nearest Rigidbody's object on or
    // above it, else the collider's own object. Ray hits resolve to this.
    GameObject& bodyObject() const;

    // The box in the object's own space that holds the shape (its centre and half extents);
    // false for a shape without extents of its own (a terrain's heights).
    virtual bool localBounds(vec3& boxCenter, vec3& halfExtents) const;

protected:
    friend class PhysicsWorld;
    PhysicsBody* body_ = nullptr;  // set while the collider is in its scene's physics world
};

class BoxCollider : public Collider {
public:
    vec3 size{1, 1, 1};
    static void describe(Describe<BoxCollider>& d);
    bool localBounds(vec3& boxCenter, vec3& halfExtents) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void describe(Describe<SphereCollider>& d);
    bool localBounds(vec3& boxCenter, vec3& halfExtents) const override;
};

// Capsule along the local axis `direction` (0 x, 1 y, 2 z); `height` includes both caps.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;
    static void describe(Describe<CapsuleCollider>& d);
    bool localBounds(vec3& boxCenter, vec3& halfExtents) const override;
};

// Collides with the heights of the Terrain on the same object.
class TerrainCollider : public Collider {
public:
    static void describe(Describe<TerrainCollider>& d);
};

// A kinematic body: moved by its transform, never by forces.
class Rigidbody : public Component {
public:
    bool isKinematic = true;
    static void describe(Describe<Rigidbody>& d);
    // Colliders that were on before it (added earlier) become moving bodies.
    void onEnable() override;
};

// The world-space box around the shapes of every collider on `object` and below it, on or
// off (what a driver aims at); false when there is none.
bool colliderBounds(const GameObject& object, vec3& lo, vec3& hi);

}  // namespace ws
