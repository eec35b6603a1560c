/*
 * Stores a pose relative to the parent and works out world values by walking up the parents on
 * each call. Nothing is cached, so a moved parent shows at once. World setters convert into the
 * parent's space and go through the local setters, which is how the scene hears of the change.
 */
#include "engine/core/transform.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace ws {

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform : nullptr;
}

Transform::Transform(GameObject& owner, Scene& scene) : owner_(owner), scene_(scene), round_(&scene.placedRound_) {}

// The stamp makes placed() skip this object until clearPlaced() starts the next round.
void Transform::list() {
    listedIn_ = scene_.placedRound_;
    scene_.placed_.push_back(&owner_);
}

mat4 Transform::localMatrix() const {
    return glm::translate(mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(mat4(1.0f), localScale_);
}

mat4 Transform::localToWorld() const {
    Transform* p = parent();
    return p ? p->localToWorld() * localMatrix() : localMatrix();
}

vec3 Transform::position() const {
    Transform* p = parent();
    return p ? vec3(p->localToWorld() * vec4(localPosition_, 1.0f)) : localPosition_;
}

// Under an unrotated parent at (10,0,0) scaled by 2, world (14,0,0) is stored as local (2,0,0).
void Transform::setPosition(vec3 world) {
    Transform* p = parent();
    setLocalPosition(p ? vec3(glm::inverse(p->localToWorld()) * vec4(world, 1.0f)) : world);
}

quat Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(quat world) {
    Transform* p = parent();
    setLocalRotation(glm::normalize(p ? glm::inverse(p->rotation()) * world : world));
}

void Transform::lookAt(vec3 target, vec3 upHint) {
    vec3 dir = target - position();
    // Closer than 1e-6 units there is no usable direction, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    setRotation(lookRotation(dir, upHint));
}

}  // namespace ws
