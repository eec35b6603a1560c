/*
 * Tracks colliders as Bullet collision objects to report trigger entries and answer ray casts;
 * Bullet is used for collision queries only, and no dynamics are simulated. Each scene has one
 * PhysicsWorld, set up by the first physicsWorldOf call, and PhysicsSystem steps it and closes it
 * when the scene ends. attach makes a PhysicsBody for a collider and detach frees it; the
 * collider's body_ and Bullet's user pointer both point at that body, so they must be cleared or
 * removed before it goes. sync copies transforms into Bullet and has to run before any query. step
 * then finds touching pairs, compares them with those of the step before and calls the trigger
 * handlers for the new ones.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/world/terrain.h"
#include "engine/world/world.h"
#include "engine/physics/physics_internal.h"

namespace ws {

namespace {

// The world scale of each axis is the length of its matrix column, so the results are never
// negative and a mirrored object counts as its unmirrored size.
vec3 lossyScale(const Transform& t) {
    mat4 m = t.localToWorld();
    return {glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2]))};
}

// The order matters: btQuaternion takes w last.
btTransform poseAt(vec3 position, quat rotation) {
    return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), toBt(position));
}

// The object a collider moves with: its controller's or Rigidbody's, nearest first.
GameObject* movingOwner(const Collider& c) {
    for (GameObject* o = &c.object(); o; o = o->parent())
        if (o->getComponent<Rigidbody>() || o->getComponent<CharacterController>()) return o;
    // Null means nothing moves the collider; attach then makes it static and its own owner.
    return nullptr;
}

// Ties the scenes' physics worlds to the engine's life cycle and holds the layer rules that came
// with the content.
class PhysicsSystem : public Subsystem {
public:
    PhysicsSystem(Engine& engine, LayerRules rules) : rules(std::move(rules)), engine_(engine) {}
    const char* name() const override { return "physics"; }

    LayerRules rules;  // from the content; each scene starts from a copy

    void prepareScene(Scene& staged) override {
        // The heights are the heavy part of a terrain's shape; make them off the game thread.
        for (auto* collider : staged.allComponentsOf<TerrainCollider>())
            if (auto* terrain = collider->object().getComponent<Terrain>(); terrain && !terrain->built()) terrain->build();
    }
    // Called for its side effect: the world is set up now, so bad layer settings are logged at
    // scene start and not at the first query.
    void sceneStarted(Scene& scene) override { physicsWorldOf(scene); }
    void checkSceneSettings(const nlohmann::json& settings, std::vector<SettingsProblem>& problems) override {
        auto it = settings.find("physics");
        if (it == settings.end()) return;
        // Checked on a copy that starts from the content's rules, so layer names defined there
        // resolve and the shared rules stay unchanged.
        LayerRules scene = rules;
        std::vector<std::string> errors;
        scene.apply(*it, "settings.physics", ".", errors);
        for (std::string& e : errors) problems.push_back({"physics", std::move(e)});
    }
    void checkContent(std::vector<std::string>& errors) override {
        // The errors are wanted, not the rules: a private log catches the lines that loading would
        // write, and they are passed on as errors.
        Log quiet;
        readLayerRules(engine_.config().contentDir / "physics.json", quiet);
        errors.insert(errors.end(), quiet.lines().begin(), quiet.lines().end());
    }
    void sceneEnding(Scene& scene) override {
        // findData rather than physicsWorldOf, so that ending a scene does not set up a world just
        // to close it.
        if (auto* world = scene.findData<PhysicsWorld>()) world->close();
    }
    void fixedStep(float) override {
        if (Scene* scene = engine_.scene())
            if (auto* world = scene->findData<PhysicsWorld>()) world->step();
    }

private:
    Engine& engine_;
};

}  // namespace

// ---------------------------------------------------------------- world

bool PhysicsWorld::Impl::OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    // Only triggers need contacts (controllers sweep on their own), and only where something
    // moves. The groups say both (insert sets them), so most pairs end here, before the bodies
    // (far apart in memory) are read.
    const int groups = a->m_collisionFilterGroup | b->m_collisionFilterGroup;
    if (!(groups & btBroadphaseProxy::SensorTrigger) || !(groups & btBroadphaseProxy::KinematicFilter)) return false;
    PhysicsBody* x = bodyOf(static_cast<btCollisionObject*>(a->m_clientObject));
    PhysicsBody* y = bodyOf(static_cast<btCollisionObject*>(b->m_clientObject));
    // Bodies with the same owner are left out, so a character does not enter a trigger that it
    // carries itself.
    if (!x || !y || !(x->trigger || y->trigger) || !(x->moving || y->moving) || x->owner == y->owner) return false;
    // A body that changes layer is inserted again at the next sync, so this is asked afresh.
    return world->triggerPairAllowed(*x, *y);
}

PhysicsWorld::Impl::Impl() {
    filter.world = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // New pairs are looked for once per step, tree against tree, rather than for every body
    // at every sync it moves in (a herd moves a thousand bodies a frame). The trees are the
    // same either way, so ray casts and sweeps see no difference, and every pair whose bounds
    // overlap is there when the step reads the contacts.
    broadphase.m_deferedcollide = true;
}

PhysicsWorld::Impl::~Impl() {
    // The Bullet world holds plain pointers to these objects, so they are taken out while the
    // bodies still exist.
    for (auto& [id, body] : bodies) world.removeCollisionObject(&body->object);
}

// Each trigger of the pair must admit the other's layer, so when both are triggers both directions
// have to pass. The first argument of mayEnter is the trigger's layer.
bool PhysicsWorld::Impl::triggerPairAllowed(const PhysicsBody& a, const PhysicsBody& b) const {
    int la = a.collider->object().layer(), lb = b.collider->object().layer();
    if (!rules.meet(la, lb)) return false;
    if (a.trigger && !rules.mayEnter(la, lb)) return false;
    if (b.trigger && !rules.mayEnter(lb, la)) return false;
    return true;
}

namespace {

// Collects the values a shape is built from, so that refresh can tell by one comparison whether it
// must be rebuilt. A new setting used in buildShape needs a slot here too, or changes to it go
// unseen. Slots that a kind does not use stay 0.
std::array<float, 12> shapeKey(const Collider& c) {
    std::array<float, 12> k{};
    // Controllers ignore the object's scale, so scaling one must not count as a change.
    vec3 s = dynamic_cast<const CharacterController*>(&c) ? vec3(1) : lossyScale(c.transform());
    k[0] = s.x, k[1] = s.y, k[2] = s.z;
    k[3] = c.isTrigger ? 1.0f : 0.0f;
    k[11] = float(c.object().layer());  // a new layer re-sorts the body's pairs
    if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
        k[4] = cc->radius, k[5] = cc->height;
    } else if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        k[4] = box->size.x, k[5] = box->size.y, k[6] = box->size.z;
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        k[4] = sphere->radius;
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        k[4] = capsule->radius, k[5] = capsule->height, k[6] = float(capsule->direction);
    } else if (auto* terrain = c.object().getComponent<Terrain>()) {
        k[4] = terrain->size.x, k[5] = terrain->size.y, k[6] = terrain->size.z, k[7] = float(terrain->resolution);
        k[8] = float(terrain->seed), k[9] = terrain->hilliness, k[10] = terrain->flatCenter;
    }
    return k;
}

}  // namespace

bool PhysicsWorld::Impl::buildShape(PhysicsBody& b) {
    Collider& c = *b.collider;
    b.key = shapeKey(c);
    b.layer = c.object().layer();
    vec3 s = vec3(b.key[0], b.key[1], b.key[2]);
    b.shape.reset();
    b.heights.clear();
    b.placement = vec3(0);
    auto nonNegative = [](float v) { return std::max(v, 0.0f); };
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) {
        float r = std::max(cc->radius, 0.001f);
        // Bullet's capsule height is only the part between the caps: height 2 and radius 0.5 give
        // 2 - 2 * 0.5 = 1. A height below the diameter gives 0, which is a sphere.
        b.shape = std::make_unique<btCapsuleShape>(r, std::max(cc->height - 2 * r, 0.0f));
        b.kind = PhysicsBody::Kind::Controller;
    } else if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        // Bullet takes half extents: size 2 at scale 3 gives 3.
        vec3 half = glm::abs(box->size) * s * 0.5f;
        b.shape = std::make_unique<btBoxShape>(toBt(half));
        b.kind = PhysicsBody::Kind::Box;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 2, 1)
        // gives 1.
        b.shape = std::make_unique<btSphereShape>(nonNegative(sphere->radius) * std::max({s.x, s.y, s.z}));
        b.kind = PhysicsBody::Kind::Sphere;
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c)) {
        int axis = std::clamp(capsule->direction, 0, 2);
        // Length follows the capsule's own axis, radius the larger of the other two. With
        // direction 1, radius 0.5, height 2 and scale (2, 3, 1), r is 0.5 * 2 = 1 and the cylinder
        // is 2 * 3 - 2 = 4.
        float along = s[axis], across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        float r = nonNegative(capsule->radius) * across;
        float cylinder = std::max(capsule->height * along - 2 * r, 0.0f);
        if (axis == 0) b.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 1) b.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        else b.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        b.kind = PhysicsBody::Kind::Capsule;
    } else if (dynamic_cast<TerrainCollider*>(&c)) {
        auto* terrain = c.object().getComponent<Terrain>();
        if (!terrain) {
            scene->engine().log().line(fmt::format("TerrainCollider on '{}': the object has no Terrain; it does not collide", c.object().path()));
            return false;
        }
        if (!terrain->built()) terrain->build();
        int n = terrain->resolution;
        // The height field reads this array in place and keeps no copy, so the body must hold it,
        // unchanged, for as long as the shape lives.
        b.heights = terrain->heights();
        // Fewer than two samples a side would make the spacing below divide by zero or less.
        if (n < 2 || b.heights.size() != std::size_t(n) * std::size_t(n)) return false;
        auto [lo, hi] = std::minmax_element(b.heights.begin(), b.heights.end());
        float minH = *lo, maxH = *hi;
        auto field = std::make_unique<btHeightfieldTerrainShape>(n, n, b.heights.data(), minH, maxH, 1, false);
        // n samples span n - 1 cells: size 100 with resolution 101 gives a spacing of 1. Heights
        // are already in world units, hence the 1 for y.
        field->setLocalScaling(btVector3(terrain->size.x / float(n - 1), 1, terrain->size.z / float(n - 1)));
        field->buildAccelerator();
        // Bullet centres a height field on its bounds; the terrain object sits at its min corner.
        b.placement = vec3(terrain->size.x * 0.5f, (minH + maxH) * 0.5f, terrain->size.z * 0.5f);
        b.shape = std::move(field);
        b.kind = PhysicsBody::Kind::Terrain;
    } else {
        return false;
    }
    b.trigger = c.isTrigger;
    b.object.setCollisionShape(b.shape.get());
    b.chainDepth = -1;  // the kind and placement that the pose is built from may have changed
    return true;
}

// Controllers and terrains stay upright and unscaled: their offset is added to the position as it
// is. For the other kinds the centre goes through the full transform, so it turns and scales with
// the object.
btTransform PhysicsWorld::Impl::poseOf(const PhysicsBody& b) const {
    const Collider& c = *b.collider;
    const Transform& t = c.transform();
    if (b.kind == PhysicsBody::Kind::Controller) return poseAt(t.position() + c.center, quat(1, 0, 0, 0));
    if (b.kind == PhysicsBody::Kind::Terrain) return poseAt(t.position() + b.placement, quat(1, 0, 0, 0));
    return poseAt(t.transformPoint(c.center), t.rotation());
}

// Tells whether the pose must be worked out again by comparing the local transforms from the
// object up to its root with those of the last call. The cache is updated on the way, so a true
// result is given once and the caller has to act on it.
bool PhysicsWorld::Impl::poseInputsChanged(PhysicsBody& b) {
    static_assert(sizeof(PhysicsBody::Local) == sizeof(vec3) * 2 + sizeof(quat), "compared bytewise");
    // Compared as bytes, not as floats: -0 and 0 may build different poses, and a NaN equals itself.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    const Collider& c = *b.collider;
    bool changed = b.chainDepth < 0 || !same(b.cachedCenter, c.center);
    b.cachedCenter = c.center;
    int depth = 0;
    for (const GameObject* o = b.self; o; o = o->parent(), ++depth) {
        if (depth == PhysicsBody::kCachedDepth) {
            // The chain is too long to cache. A depth of -1 makes the next call start as changed,
            // so such a body is worked out at each sync.
            b.chainDepth = -1;
            return true;
        }
        const Transform& t = o->transform;
        PhysicsBody::Local now{t.localPosition, t.localRotation, t.localScale};
        PhysicsBody::Local& cached = b.chain[std::size_t(depth)];
        // After the first difference the rest is copied without comparing, so the cache is
        // complete again at the end.
        if (!changed && depth < b.chainDepth && same(cached, now)) continue;
        changed = true;
        cached = now;
    }
    // Catches a parent taken away: if the chain goes from 3 objects to 2, both remaining entries
    // can match while the depth does not.
    changed = changed || depth != b.chainDepth;
    b.chainDepth = depth;
    return changed;
}

// Puts a body into the Bullet world. Its shape, moving and trigger must be set first, since flags,
// filter group and bounds are taken from them here.
void PhysicsWorld::Impl::insert(PhysicsBody& b) {
    int flags = b.moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.object.setCollisionFlags(flags);
    // Bullet skips a pair when both objects sleep, so a moving body must stay awake for its
    // contacts to be found.
    b.object.setActivationState(b.moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // Set before the object is added, because adding it computes its bounds from this transform.
    b.object.setWorldTransform(poseOf(b));
    int group = b.moving ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::StaticFilter;
    if (b.trigger) group |= btBroadphaseProxy::SensorTrigger;  // read by the overlap filter
    world.addCollisionObject(&b.object, group, btBroadphaseProxy::AllFilter);
}

// Brings one body up to date. Only a full refresh compares sizes and scale; the light one, run for
// moving bodies at each sync, checks just the layer and the pose.
void PhysicsWorld::Impl::refresh(PhysicsBody& b, bool full) {
    if ((full && shapeKey(*b.collider) != b.key) || b.self->layer() != b.layer) {
        // Removal also drops the body's pairs, so after insert the overlap filter judges them by
        // the new layer.
        world.removeCollisionObject(&b.object);
        if (!buildShape(b)) b.shape = std::make_unique<btSphereShape>(0.0f);  // keeps the body valid until it leaves
        b.object.setCollisionShape(b.shape.get());
        insert(b);
        return;
    }
    if (poseInputsChanged(b)) b.pose = poseOf(b);
    // Bodies that kept still stop here and cost no update of the broadphase trees.
    if (b.pose == b.object.getWorldTransform()) return;
    b.object.setWorldTransform(b.pose);
    world.updateSingleAabb(&b.object);
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::attach(Collider& c) {
    Impl& I = *impl_;
    // Attaching twice, or after close, does nothing.
    if (I.closed || c.body_) return;
    auto body = std::make_unique<PhysicsBody>();
    body->world = this;
    body->collider = &c;
    body->self = &c.object();
    // Ids only count up and are not reused, so a pair remembered in overlaps cannot come to mean a
    // later body.
    body->id = I.nextId++;
    body->object.setUserPointer(body.get());
    if (!I.buildShape(*body)) return;
    GameObject* owner = movingOwner(c);
    // Decided before insert, which reads it, and not looked at again for this body; reclassify
    // exists to redo it.
    body->moving = owner != nullptr;
    body->owner = owner ? owner : &c.object();
    I.insert(*body);
    PhysicsBody* raw = body.get();
    c.body_ = raw;
    I.bodies.emplace(raw->id, std::move(body));
    // Checked again once: code may size or move a collider right after adding it.
    if (raw->moving) I.moving.push_back(raw);
    I.fresh.push_back(raw);
}

// Every list that mentions the body is cleaned before the last line frees it. With its pairs
// forgotten, a collider that is attached again can enter the same trigger anew.
void PhysicsWorld::detach(Collider& c) {
    Impl& I = *impl_;
    PhysicsBody* b = c.body_;
    if (!b) return;
    c.body_ = nullptr;
    I.world.removeCollisionObject(&b->object);
    std::erase(I.moving, b);
    std::erase(I.fresh, b);
    auto involves = [id = b->id](const std::pair<std::uint64_t, std::uint64_t>& p) { return p.first == id || p.second == id; };
    std::erase_if(I.overlaps, involves);
    I.bodies.erase(b->id);
}

// Makes new bodies for the whole subtree, because attach alone works out which object a collider
// moves with. Colliders without a body are left as they are.
void PhysicsWorld::reclassify(GameObject& root) {
    for (auto& comp : root.components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->body_) {
            detach(*c);
            attach(*c);
        }
    for (GameObject* child : root.children()) reclassify(*child);
}

namespace {

// A herd's bodies, colliders and objects lie far apart in memory, and a sync reads a little of
// each: they are fetched some bodies ahead, the body first and what it points to once it is in.
void prefetchBody(const PhysicsBody& b) {
    const char* at = reinterpret_cast<const char*>(&b);
    const char* end = reinterpret_cast<const char*>(&b.object) + sizeof(btTransform);
    // Steps by 64 bytes, taken as the size of a cache line. Prefetches are hints and change no
    // results.
    for (; at < end; at += 64) __builtin_prefetch(at);
}

void prefetchPlacing(const PhysicsBody& b) {
    __builtin_prefetch(b.collider);
    __builtin_prefetch(b.self);
    __builtin_prefetch(&b.self->transform);
}

}  // namespace

// Run by both step and raycast. New bodies get one full check, and after that only moving ones are
// visited, so a static body is not followed when its object moves later.
void PhysicsWorld::sync() {
    Impl& I = *impl_;
    for (PhysicsBody* b : I.fresh) I.refresh(*b, true);
    // The second distance is shorter because prefetchPlacing reads pointers out of the body: body
    // 8 is fetched at i = 0 and what it points to at i = 4.
    constexpr std::size_t kBodyAhead = 8, kPlacingAhead = 4;
    const std::size_t n = I.moving.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kBodyAhead < n) prefetchBody(*I.moving[i + kBodyAhead]);
        if (i + kPlacingAhead < n) prefetchPlacing(*I.moving[i + kPlacingAhead]);
        I.refresh(*I.moving[i], false);
    }
    I.fresh.clear();
}

namespace {

void notifyTriggerEnter(GameObject& target, Collider& other) {
    // By index: a handler may add components.
    for (std::size_t i = 0; i < target.components().size(); ++i) {
        Component& c = *target.components()[i];
        // The hook bit is tested first, so components without a trigger handler are passed over
        // cheaply.
        if ((c.classInfo().hooks & HookTriggerEnter) && c.isActiveAndEnabled()) c.onTriggerEnter(other);
    }
}

}  // namespace

// The order is fixed: poses, then overlapping bounds, then contacts, then the comparison with the
// last step, and handlers last. Only entering is reported; a pair that parts simply drops out of
// overlaps and counts as new if it meets again.
void PhysicsWorld::step() {
    Impl& I = *impl_;
    if (I.closed) return;
    sync();
    // With the deferred setting made in the constructor, this is where new pairs are looked for.
    I.world.computeOverlappingPairs();
    I.dispatcher.dispatchAllCollisionPairs(I.broadphase.getOverlappingPairCache(), I.world.getDispatchInfo(), &I.dispatcher);

    I.current.clear();
    for (int i = 0, n = I.dispatcher.getNumManifolds(); i < n; ++i) {
        btPersistentManifold* m = I.dispatcher.getManifoldByIndexInternal(i);
        bool touching = false;
        // Bullet also keeps contact points for shapes that are close but apart; a negative
        // distance means that they really overlap.
        for (int k = 0; k < m->getNumContacts() && !touching; ++k) touching = m->getContactPoint(k).getDistance() < 0;
        if (!touching) continue;
        PhysicsBody* a = bodyOf(m->getBody0());
        PhysicsBody* b = bodyOf(m->getBody1());
        if (!a || !b || a->collider->object().pendingDestroy() || b->collider->object().pendingDestroy()) continue;
        // The smaller id goes first, so a pair looks the same whichever way round Bullet gives it.
        I.current.emplace_back(std::min(a->id, b->id), std::max(a->id, b->id));
    }
    // Both unique and set_difference need sorted input; overlaps is sorted because it was current
    // in the step before.
    std::sort(I.current.begin(), I.current.end());
    I.current.erase(std::unique(I.current.begin(), I.current.end()), I.current.end());
    I.entered.clear();
    // With current (1,2), (1,5) and overlaps (1,2), (3,4), only (1,5) is new.
    std::set_difference(I.current.begin(), I.current.end(), I.overlaps.begin(), I.overlaps.end(), std::back_inserter(I.entered));
    // Done before the handlers run, so that a detach inside one removes its pairs from the
    // up-to-date list.
    I.overlaps.swap(I.current);

    // Handlers may switch colliders off or end the scene's physics: look each pair up afresh.
    for (std::size_t i = 0; i < I.entered.size(); ++i) {
        auto [idA, idB] = I.entered[i];
        PhysicsBody* a = I.find(idA);
        PhysicsBody* b = I.find(idB);
        if (!a || !b) continue;
        // A handler that detaches a collider frees its PhysicsBody, so from here on only the
        // colliders and objects taken from it are used, not a or b.
        Collider& ca = *a->collider;
        Collider& cb = *b->collider;
        GameObject& bodyA = ca.bodyObject();
        GameObject& bodyB = cb.bodyObject();
        notifyTriggerEnter(ca.object(), cb);
        // Both the collider's own object and the one it moves with are told; the test avoids
        // telling the same object twice.
        if (&bodyA != &ca.object()) notifyTriggerEnter(bodyA, cb);
        notifyTriggerEnter(cb.object(), ca);
        if (&bodyB != &cb.object()) notifyTriggerEnter(bodyB, ca);
    }
}

// Final for this world: closed stays set, and attach, step and raycast then do nothing. Each body_
// is cleared because the bodies are freed here, which turns a later detach into a no-op.
void PhysicsWorld::close() {
    Impl& I = *impl_;
    I.closed = true;
    for (auto& [id, body] : I.bodies) {
        I.world.removeCollisionObject(&body->object);
        body->collider->body_ = nullptr;
    }
    I.bodies.clear();
    I.moving.clear();
    I.fresh.clear();
    I.overlaps.clear();
}

// The first call for a scene sets up its rules, later ones return at once. The content's rules are
// the base and the scene's own settings go on top, applied to a copy that is kept only if it gave
// no errors.
PhysicsWorld& physicsWorldOf(Scene& scene) {
    auto& world = scene.data<PhysicsWorld>();
    PhysicsWorld::Impl& I = world.impl();
    if (I.ready) return world;
    I.ready = true;
    I.scene = &scene;
    Engine& engine = scene.engine();
    if (auto* system = engine.subsystem<PhysicsSystem>()) I.rules = system->rules;
    if (auto it = scene.settings.find("physics"); it != scene.settings.end()) {
        LayerRules rules = I.rules;
        std::vector<std::string> errors;
        rules.apply(*it, fmt::format("scene '{}' settings.physics", scene.name()), ".", errors);
        if (errors.empty()) I.rules = rules;
        for (auto& e : errors) engine.log().line(e + "; the scene keeps the content's physics layers");
    }
    return world;
}

btCollisionWorld& bulletWorldOf(Scene& scene) { return physicsWorldOf(scene).impl().world; }

// Uses the most specific rules at hand: the scene's, else the content's, else the built-in
// defaults. An unknown name gives -1.
int layerFromName(const Scene& scene, std::string_view name) {
    if (auto* world = scene.findData<PhysicsWorld>()) return world->impl().rules.find(name);
    if (auto* system = scene.engine().subsystem<PhysicsSystem>()) return system->rules.find(name);
    return LayerRules().find(name);
}

// ---------------------------------------------------------------- ray casts

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, unsigned mask, bool triggers)
        : ClosestRayResultCallback(from, to), mask(mask), triggers(triggers) {}
    unsigned mask;
    bool triggers;

    // Replaces Bullet's own group test. A layer is hit when its bit is set in the mask, so layer 8
    // needs 1 << 8 = 256. Objects without a body are refused, which is why raycast can use the
    // hit's body without a check.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        PhysicsBody* b = bodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!b) return false;
        const GameObject& o = b->collider->object();
        if (!((mask >> unsigned(o.layer())) & 1u) || o.pendingDestroy()) return false;
        return triggers || !b->trigger;
    }
};

}  // namespace

// hit is written only when the result is true. The direction may have any length above zero, and
// distances are in world units, not multiples of it.
bool raycast(Scene& scene, vec3 origin, vec3 direction, RaycastHit& hit, float maxDistance, unsigned layerMask, bool hitTriggers) {
    float len = glm::length(direction);
    // Written as !(x > 0) so that NaN is refused too.
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0)) return false;
    vec3 dir = direction / len;
    PhysicsWorld& world = physicsWorldOf(scene);
    PhysicsWorld::Impl& I = world.impl();
    if (I.closed || I.bodies.empty()) return false;
    // Lets the ray see moves made since the last step.
    world.sync();

    // An endless ray is cut where it leaves the world's bounds.
    btVector3 lo, hi;
    I.broadphase.getBroadphaseAabb(lo, hi);
    vec3 boxLo = toGlm(lo), boxHi = toGlm(hi);
    // No point of the box is farther than the way to the box plus its diagonal. From (-10, 0, 0)
    // to a box spanning (0, 0, 0) to (3, 4, 0) that is 10 + 5, and 1 is added as slack.
    float reach = glm::length(origin - glm::clamp(origin, boxLo, boxHi)) + glm::length(boxHi - boxLo) + 1.0f;
    btVector3 from = toBt(origin), to = toBt(origin + dir * std::min(maxDistance, reach));

    // Bullet's convex ray tests already pass through a collider that holds the origin.
    RayCallback cb(from, to, layerMask, hitTriggers);
    I.world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    PhysicsBody* body = bodyOf(cb.m_collisionObject);
    vec3 point = toGlm(cb.m_hitPointWorld);
    vec3 normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
    // The reported normal faces back along the ray, whichever side of the surface was hit.
    if (glm::dot(normal, dir) > 0) normal = -normal;
    hit.collider = body->collider;
    // This is the object the collider moves with, which may be a parent of the collider's own.
    hit.object = &body->collider->bodyObject();
    hit.point = point;
    hit.normal = normal;
    hit.distance = glm::dot(point - origin, dir);
    return true;
}

// ---------------------------------------------------------------- installation

Module physicsModule() {
    Module m;
    m.name = "physics";
    m.needs = {worldModule()};  // terrain colliders take their heights from the terrain
    m.registerClasses = [](Registry& r) {
        r.add<BoxCollider>("BoxCollider");
        r.add<SphereCollider>("SphereCollider");
        r.add<CapsuleCollider>("CapsuleCollider");
        r.add<TerrainCollider>("TerrainCollider");
        r.add<Rigidbody>("Rigidbody");
        r.add<CharacterController>("CharacterController");
    };
    m.install = [](Engine& engine) {
        // Read once, at install; scenes copy these rules when their worlds are set up.
        LayerRules rules = readLayerRules(engine.config().contentDir / "physics.json", engine.log());
        engine.addSubsystem(std::make_unique<PhysicsSystem>(engine, std::move(rules)));
    };
    return m;
}

}  // namespace ws
