/*
 * Derives world-space values by walking up the parent chain on every call, and turns world values
 * back into the parent's space when setting them.
 */
#include "engine/core/transform.h"

#include "engine/core/object.h"

namespace ws {

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform : nullptr;
}

mat4 Transform::localMatrix() const {
    // Applied right to left: scale, then rotation, then translation.
    return glm::translate(mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) * glm::scale(mat4(1.0f), localScale);
}

mat4 Transform::localToWorld() const {
    Transform* p = parent();
    return p ? p->localToWorld() * localMatrix() : localMatrix();
}

vec3 Transform::position() const {
    Transform* p = parent();
    return p ? vec3(p->localToWorld() * vec4(localPosition, 1.0f)) : localPosition;
}

void Transform::setPosition(vec3 world) {
    Transform* p = parent();
    // Under an unrotated parent at x = 10 with scale 2, world x = 14 is stored as 2. The parent's
    // matrix must be invertible, so none of its scales may be zero.
    localPosition = p ? vec3(glm::inverse(p->localToWorld()) * vec4(world, 1.0f)) : world;
}

quat Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * localRotation : localRotation;
}

void Transform::setRotation(quat world) {
    Transform* p = parent();
    localRotation = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
}

void Transform::lookAt(vec3 target, vec3 upHint) {
    vec3 dir = target - position();
    // A target closer than about a millionth of a unit gives no usable direction, so the rotation
    // is kept.
    if (glm::dot(dir, dir) < 1e-12f) return;
    setRotation(lookRotation(dir, upHint));
}

}  // namespace ws
