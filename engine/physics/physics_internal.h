// Inside the physics library (and its benchmarks): the Bullet objects behind physics.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/physics/physics.h"

namespace ws {

inline btVector3 toBt(vec3 v) { return {v.x, v.y, v.z}; }
inline vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Which layers meet, and which may enter triggers on a layer.
struct LayerRules {
    std::array<std::string, 32> names;
    std::array<unsigned, 32> collides;       // bit b of collides[a]: layers a and b meet
    std::array<unsigned, 32> entersTrigger;  // bit b of entersTrigger[t]: layer b may enter triggers on t

    LayerRules();
    int find(std::string_view name) const;  // a name or the digits of an index; -1 when neither
    bool meet(int a, int b) const { return (collides[unsigned(a) & 31] >> (unsigned(b) & 31)) & 1u; }
    bool mayEnter(int triggerLayer, int other) const {
        return (entersTrigger[unsigned(triggerLayer) & 31] >> (unsigned(other) & 31)) & 1u;
    }
    // Applies one rules object; each problem is appended to `errors` as "<source><separator><key>: ...".
    void apply(const nlohmann::json& rules, std::string_view source, std::string_view separator,
               std::vector<std::string>& errors);
};

// Reads <file>; missing: defaults, silently; broken: defaults and one log line per problem.
LayerRules readLayerRules(const std::filesystem::path& file, Log& log);

// Collider fields every collider class describes first.
template <class T>
void describeColliderFields(Describe<T>& d) {
    d.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center_);
}

// One collider in a world.
struct PhysicsBody {
    // What `pose` was built from: the collider's centre and the local transforms from its
    // object up to the root. The pose is a function of these alone, so while they stay the
    // same bit for bit a sync takes `pose` instead of building it again.
    struct Local {
        vec3 position;
        quat rotation;
        vec3 scale;
    };
    static constexpr int kCachedDepth = 4;

    // What every sync reads comes first, together, and then the Bullet object, whose pose
    // leads it: a herd's bodies are far apart in memory, and each is fetched as a few lines.
    Collider* collider = nullptr;
    GameObject* self = nullptr;  // the collider's object
    int layer = 0;               // the layer its pairs were sorted by
    int chainDepth = -1;         // -1: nothing cached (a deeper chain is never cached)
    vec3 cachedCenter{0};
    std::array<Local, kCachedDepth> chain{};
    btTransform pose;
    btCollisionObject object;

    PhysicsWorld* world = nullptr;
    std::uint64_t id = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<float> heights;  // terrain samples the height field reads
    vec3 placement{0};           // terrain: offset of the shape's centre from the object
    enum class Kind { Controller, Box, Sphere, Capsule, Terrain } kind = Kind::Box;
    std::array<float, 12> key{};  // what the shape was built from; a change rebuilds it
    bool moving = false;          // follows a Rigidbody or character controller
    bool trigger = false;
    GameObject* owner = nullptr;  // the Rigidbody or controller object it moves with, or its own object
};

struct PhysicsWorld::Impl {
    struct OverlapFilter : btOverlapFilterCallback {
        const Impl* world = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };

    Impl();
    ~Impl();

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    OverlapFilter filter;

    Scene* scene = nullptr;
    LayerRules rules;
    bool ready = false;
    bool closed = false;
    std::uint64_t nextId = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<PhysicsBody>> bodies;
    std::vector<PhysicsBody*> moving;
    std::vector<PhysicsBody*> fresh;  // bodies checked in full once more at the next sync
    std::vector<PhysicsBody*> placedBodies;  // the next sync's moving bodies under placed objects
    std::vector<std::pair<std::uint64_t, std::uint64_t>> overlaps, current, entered;

    PhysicsBody* find(std::uint64_t id) const {
        auto it = bodies.find(id);
        return it == bodies.end() ? nullptr : it->second.get();
    }
    // Whether a trigger pair may report, by its objects' layers.
    bool triggerPairAllowed(const PhysicsBody& a, const PhysicsBody& b) const;
    // Follows the collider's object; with `full`, rebuilds the shape when its settings changed.
    void refresh(PhysicsBody& body, bool full);
    bool buildShape(PhysicsBody& body);
    btTransform poseOf(const PhysicsBody& body) const;
    // Whether the inputs of the body's pose differ from those `pose` was built from; takes
    // the new inputs as the cached ones.
    static bool poseInputsChanged(PhysicsBody& body);
    void insert(PhysicsBody& body);
};

inline PhysicsBody* bodyOf(const btCollisionObject* object) {
    return object ? static_cast<PhysicsBody*>(object->getUserPointer()) : nullptr;
}

// The Bullet world behind a scene (benchmarks compare against it).
btCollisionWorld& bulletWorldOf(Scene& scene);

}  // namespace ws
