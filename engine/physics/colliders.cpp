/*
 * Ties each collider's place in the physics world to its component callbacks and measures collider
 * shapes as boxes. Enabling attaches the collider, while disabling, destroying and destruction
 * each detach it only if `body_` is still set, so these exits may follow one another. The
 * `localBounds` overrides give boxes in object space, which `colliderBounds` turns into one
 * world-space box for a whole object tree.
 */
#include "engine/physics/colliders.h"

#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace ws {

void Collider::describe(Describe<Collider>& d) { describeColliderFields(d); }

void BoxCollider::describe(Describe<BoxCollider>& d) {
    describeColliderFields(d);
    d.field("size", &BoxCollider::size);
}

void SphereCollider::describe(Describe<SphereCollider>& d) {
    describeColliderFields(d);
    d.field("radius", &SphereCollider::radius);
}

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    describeColliderFields(d);
    d.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height).field("direction", &CapsuleCollider::direction);
}

void TerrainCollider::describe(Describe<TerrainCollider>& d) { describeColliderFields(d); }

void Rigidbody::describe(Describe<Rigidbody>& d) { d.field("isKinematic", &Rigidbody::isKinematic); }

Collider::~Collider() {
    // Only reached with a body when an object goes without its scene ending first.
    if (body_) body_->world->detach(*this);
}

void Collider::onEnable() { physicsWorldOf(scene()).attach(*this); }

void Collider::onDisable() {
    if (body_) body_->world->detach(*this);
}

void Collider::onDestroy() {
    if (body_) body_->world->detach(*this);
}

// The walk starts at the collider's own object, so a Rigidbody there wins over one on a parent.
GameObject& Collider::bodyObject() const {
    for (GameObject* o = &object(); o; o = o->parent())
        if (o->getComponent<Rigidbody>()) return *o;
    return object();
}

// Leaves both outputs unwritten, so callers must test the result first.
bool Collider::localBounds(vec3&, vec3&) const { return false; }

bool BoxCollider::localBounds(vec3& boxCenter, vec3& halfExtents) const {
    boxCenter = center;
    halfExtents = size * 0.5f;
    return true;
}

bool SphereCollider::localBounds(vec3& boxCenter, vec3& halfExtents) const {
    boxCenter = center;
    halfExtents = vec3(radius);
    return true;
}

bool CapsuleCollider::localBounds(vec3& boxCenter, vec3& halfExtents) const {
    boxCenter = center;
    halfExtents = vec3(radius);
    // Radius 0.5, height 2 and direction 1 give (0.5, 1, 0.5). A height below twice the radius
    // leaves a sphere's box, and the range check keeps a bad direction from indexing outside the
    // vector.
    if (direction >= 0 && direction <= 2) halfExtents[direction] = std::max(halfExtents[direction], height * 0.5f);
    return true;
}

namespace {

void growByColliders(const GameObject& object, vec3& lo, vec3& hi, bool& any) {
    for (auto& c : object.components()) {
        auto* collider = dynamic_cast<const Collider*>(c.get());
        vec3 boxCenter, half;
        if (!collider || !collider->localBounds(boxCenter, half)) continue;
        const mat4 toWorld = object.transform.localToWorld();
        for (int corner = 0; corner < 8; ++corner) {
            // Each bit of `corner` picks one sign: 5 (binary 101) gives +x, -y, +z. Under rotation
            // any corner can be the extreme one.
            vec3 offset{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z};
            vec3 p = vec3(toWorld * vec4(boxCenter + offset, 1.0f));
            // The first point overwrites whatever the caller passed in; `any` carries across the
            // recursion.
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            any = true;
        }
    }
    for (const GameObject* child : object.children()) growByColliders(*child, lo, hi, any);
}

}  // namespace

bool colliderBounds(const GameObject& object, vec3& lo, vec3& hi) {
    bool any = false;
    growByColliders(object, lo, hi, any);
    return any;
}

void Rigidbody::onEnable() {
    // Without a world there are no attached bodies to reclassify.
    if (auto* world = scene().findData<PhysicsWorld>()) world->reclassify(object());
}

}  // namespace ws
