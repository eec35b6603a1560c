#include "engine/physics/colliders.h"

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

void Collider::setCenter(vec3 local) {
    center_ = local;
    transform().placed();
}

GameObject& Collider::bodyObject() const {
    for (GameObject* o = &object(); o; o = o->parent())
        if (o->getComponent<Rigidbody>()) return *o;
    return object();
}

void Rigidbody::onEnable() {
    if (auto* world = scene().findData<PhysicsWorld>()) world->reclassify(object());
}

}  // namespace ws
