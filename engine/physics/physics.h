// Physics: a collision world per scene built from its colliders, ray casts, trigger
// notifications and the character controller. Gameplay includes this header only; Bullet
// stays behind it.
//
// Layers come from <content>/physics.json and may be overridden by a scene's settings:
//
//   {"layers": {"8": "Player", "10": "Animal", "12": "Attack Volume"},
//    "ignoreCollisions": [["Animal", "Animal"]],        // these pairs never meet
//    "triggerOnly": {"Attack Volume": ["Player"]}}      // who may enter triggers on a layer
//
// A scene's "physics" settings add layer names, add ignored pairs and replace the
// triggerOnly entries of the layers they name.
#pragma once

#include <limits>
#include <memory>
#include <string_view>

#include "engine/core/module.h"
#include "engine/core/scene.h"
#include "engine/physics/colliders.h"

namespace ws {

class Engine;

constexpr int kIgnoreRaycastLayer = 2;
constexpr unsigned kAllLayers = 0xffffffffu;
// What a ray sees when the caller names no mask: every layer but "Ignore Raycast".
constexpr unsigned kDefaultRaycastLayers = kAllLayers & ~(1u << kIgnoreRaycastLayer);

// The physics module: the collider classes, Rigidbody and CharacterController, and the physics
// subsystem (trigger checks after each fixed step) with the layer rules of content/physics.json.
Module physicsModule();

// The layer a name stands for in the scene's rules ("Player" -> 8; "8" -> 8); -1 when unknown.
int layerFromName(const Scene& scene, std::string_view name);

struct RaycastHit {
    GameObject* object = nullptr;  // the object that carries the collider's body
    Collider* collider = nullptr;
    vec3 point{0};
    vec3 normal{0};
    float distance = 0;
};

// The nearest collider along the ray within `maxDistance`, on a layer of `layerMask`.
// A box, sphere or capsule that holds the origin is not hit.
bool raycast(Scene& scene, vec3 origin, vec3 direction, RaycastHit& hit,
             float maxDistance = std::numeric_limits<float>::infinity(), unsigned layerMask = kDefaultRaycastLayers,
             bool hitTriggers = true);

// An upright capsule moved by displacements: it slides along walls, steps over ledges up to
// stepOffset, does not climb slopes steeper than slopeLimit and keeps to the ground when
// walking down. Gravity is the caller's. Sizes are metres, not scaled by the object.
class CharacterController : public Collider {
public:
    CharacterController() { center = {0, 1, 0}; }
    float height = 2;       // including both caps
    float radius = 0.5f;
    float stepOffset = 0.3f;
    float slopeLimit = 45;  // degrees
    float skinWidth = 0.02f;
    static void describe(Describe<CharacterController>& d);
    bool localBounds(vec3& boxCenter, vec3& halfExtents) const override;

    // Moves by `displacement` (world metres) as far as the world allows and writes the
    // object's position.
    void move(vec3 displacement);
    // Whether the last move ended standing on walkable ground.
    bool isGrounded() const { return grounded_; }
    // The displacement the last move actually made, per second of scaled frame time.
    vec3 velocity() const { return velocity_; }

private:
    bool grounded_ = false;
    vec3 velocity_{0};
};

// A scene's physics state (scene.data<PhysicsWorld>()); colliders join it while they are on.
class PhysicsWorld : public SceneData {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    void attach(Collider& collider);
    void detach(Collider& collider);
    // Colliders under `root` are sorted again into static and moving bodies.
    void reclassify(GameObject& root);
    // Moving bodies and controllers take their objects' current poses.
    void sync();
    // Sync, then trigger-enter notifications for overlaps that began since the last step.
    void step();
    // The scene is ending: every body leaves, nothing joins any more.
    void close();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The scene's world, set up with its layer rules on first use.
PhysicsWorld& physicsWorldOf(Scene& scene);

}  // namespace ws
