// The character controller: collide-and-slide with capsule sweeps, in three passes (step
// up, move along, come down), the way most first-person controllers do it.
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/physics_internal.h"

namespace ws {

void CharacterController::describe(Describe<CharacterController>& d) {
    describeColliderFields(d);
    d.field("height", &CharacterController::height)
        .field("radius", &CharacterController::radius)
        .field("stepOffset", &CharacterController::stepOffset)
        .field("slopeLimit", &CharacterController::slopeLimit)
        .field("skinWidth", &CharacterController::skinWidth);
}

bool CharacterController::localBounds(vec3& boxCenter, vec3& halfExtents) const {
    boxCenter = center;
    halfExtents = vec3(radius, std::max(radius, height * 0.5f), radius);
    return true;
}

namespace {

// Whether the controller's sweeps stop at `other`.
bool blocks(const PhysicsWorld::Impl& world, const PhysicsBody& self, const PhysicsBody* other) {
    if (!other || other == &self || other->trigger || other->owner == self.owner) return false;
    const GameObject& o = other->collider->object();
    return !o.pendingDestroy() && world.rules.meet(o.layer(), self.collider->object().layer());
}

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const PhysicsWorld::Impl& world, const PhysicsBody& self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), world(world), self(self), dir((to - from).normalized()) {}
    const PhysicsWorld::Impl& world;
    const PhysicsBody& self;
    btVector3 dir;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blocks(world, self, bodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces we touch while moving along or away from them do not stop us.
        if (n.dot(dir) > -1e-3f) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

struct PushCallback : btCollisionWorld::ContactResultCallback {
    PushCallback(const PhysicsWorld::Impl& world, const PhysicsBody& self) : world(world), self(self) {}
    const PhysicsWorld::Impl& world;
    const PhysicsBody& self;
    float depth = 0;
    btVector3 out{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blocks(world, self, bodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int, const btCollisionObjectWrapper*, int, int) override {
        float d = -cp.getDistance();
        if (d <= depth) return 0;
        depth = d;
        // The normal points from the other object toward the first one.
        out = a->getCollisionObject() == &self.object ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        return 0;
    }
};

struct Mover {
    PhysicsWorld::Impl& world;
    PhysicsBody& self;
    const btConvexShape& shape;
    float skin;
    float cosLimit;

    struct Hit {
        bool hit = false;
        float fraction = 1;
        vec3 normal{0};
    };

    Hit sweep(vec3 from, vec3 to) const {
        if (glm::distance(from, to) < 1e-6f) return {};
        btVector3 a = toBt(from), b = toBt(to);
        SweepCallback cb(world, self, a, b);
        world.world.convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), a), btTransform(btQuaternion::getIdentity(), b), cb);
        if (!cb.hasHit()) return {};
        return {true, float(cb.m_closestHitFraction), glm::normalize(toGlm(cb.m_hitNormalWorld))};
    }

    // Pushes the capsule out of what it overlaps (a body that moved into it).
    vec3 depenetrate(vec3 pos) const {
        for (int i = 0; i < 4; ++i) {
            self.object.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(pos)));
            PushCallback cb(world, self);
            world.world.contactTest(&self.object, cb);
            if (cb.depth < skin * 0.5f) break;
            pos += toGlm(cb.out) * (cb.depth + skin * 0.5f);
        }
        return pos;
    }

    // Moves along `motion`, sliding along what it meets. Steep surfaces count as walls when
    // `steepIsWall` (moving sideways must not climb them).
    vec3 slide(vec3 pos, vec3 motion, bool steepIsWall) const {
        vec3 remaining = motion;
        vec3 lastPlane{0};
        bool hadPlane = false;
        for (int i = 0; i < 4 && glm::dot(remaining, remaining) > 1e-12f; ++i) {
            float len = glm::length(remaining);
            vec3 dir = remaining / len;
            Hit h = sweep(pos, pos + remaining);
            if (!h.hit) return pos + remaining;
            pos += dir * std::max(0.0f, h.fraction * len - skin);
            vec3 n = h.normal;
            if (steepIsWall && n.y < cosLimit) {
                n.y = 0;
                if (glm::dot(n, n) < 1e-8f) break;
                n = glm::normalize(n);
            }
            remaining = dir * (len * (1 - h.fraction));
            remaining -= n * glm::dot(remaining, n);
            // In a corner between two planes only the crease is left.
            if (hadPlane && glm::dot(remaining, lastPlane) < 0) {
                vec3 crease = glm::cross(lastPlane, n);
                if (glm::dot(crease, crease) < 1e-8f) break;
                crease = glm::normalize(crease);
                remaining = crease * glm::dot(remaining, crease);
            }
            if (glm::dot(remaining, motion) <= 0) break;
            lastPlane = n;
            hadPlane = true;
        }
        return pos;
    }

    // Straight up or down by `distance` (>= 0), stopping short of what is there.
    vec3 vertical(vec3 pos, float distance, float sign, Hit* hitOut = nullptr) const {
        Hit h = sweep(pos, pos + vec3(0, sign * distance, 0));
        if (hitOut) *hitOut = h;
        if (!h.hit) return pos + vec3(0, sign * distance, 0);
        return pos + vec3(0, sign * std::max(0.0f, h.fraction * distance - skin), 0);
    }
};

}  // namespace

void CharacterController::move(vec3 displacement) {
    float dt = deltaTime();
    vec3 start = transform().position() + center;
    if (!body_ || !std::isfinite(displacement.x + displacement.y + displacement.z)) {
        // Not in a world (switched off, or no physics): nothing to collide with.
        if (std::isfinite(displacement.x + displacement.y + displacement.z)) transform().translate(displacement);
        velocity_ = dt > 0 ? displacement / dt : vec3(0);
        grounded_ = false;
        return;
    }
    PhysicsWorld& world = *body_->world;
    PhysicsWorld::Impl& I = world.impl();
    world.sync();
    Mover m{I, *body_, static_cast<const btConvexShape&>(*body_->shape), std::max(skinWidth, 1e-4f),
            std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f))) - 1e-4f};

    vec3 horizontal(displacement.x, 0, displacement.z);
    bool sideways = glm::dot(horizontal, horizontal) > 1e-12f;
    float rise = std::max(displacement.y, 0.0f);
    float fall = std::max(-displacement.y, 0.0f);
    bool wasGrounded = grounded_;
    vec3 from = m.depenetrate(start);

    auto attempt = [&](bool allowStep, bool& steepAfterStep) {
        steepAfterStep = false;
        vec3 pos = from;
        float stepped = 0;
        if (rise > 0) pos = m.vertical(pos, rise, 1);
        else if (allowStep && sideways && wasGrounded && stepOffset > 0) {
            vec3 up = m.vertical(pos, stepOffset, 1);
            stepped = up.y - pos.y;
            pos = up;
        }
        pos = m.slide(pos, horizontal, true);
        bool ground = false;
        if (rise <= 0) {
            float reach = stepped + fall;
            // Keep to the ground when walking down; always feel for it just below.
            float extra = std::max(wasGrounded ? stepOffset : 0.0f, 2 * m.skin);
            Mover::Hit h;
            vec3 down = m.vertical(pos, reach + extra, -1, &h);
            if (!h.hit) {
                pos.y -= reach;
            } else if (h.normal.y >= m.cosLimit) {
                pos = down;
                ground = true;
            } else if (stepped > 0) {
                steepAfterStep = true;
            } else {
                float landed = h.fraction * (reach + extra);
                pos = down;
                // On a steep face the rest of the fall slides down along it.
                if (landed < reach) pos = m.slide(pos, vec3(0, -(reach - landed), 0), false);
            }
        }
        grounded_ = ground;
        return pos;
    };
    bool steep = false;
    vec3 end = attempt(true, steep);
    if (steep) end = attempt(false, steep);

    // Sub-millimetre jitter against the ground is no movement: standing still reads exactly 0.
    if (glm::distance(end, start) < 1e-4f) end = start;
    velocity_ = dt > 0 ? (end - start) / dt : vec3(0);
    transform().setPosition(end - center);
    body_->object.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(end)));
    I.world.updateSingleAabb(&body_->object);
}

}  // namespace ws
