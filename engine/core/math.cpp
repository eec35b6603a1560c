#include "engine/core/math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ws {

Color Color::clamped() const {
    return {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), std::clamp(a, 0.0f, 1.0f)};
}

quat quatFromEuler(vec3 degrees) {
    vec3 r = glm::radians(degrees);
    // Roll first, then tilt, then turn: the rightmost factor applies first.
    return glm::angleAxis(r.y, vec3(0, 1, 0)) * glm::angleAxis(r.x, vec3(1, 0, 0)) * glm::angleAxis(r.z, vec3(0, 0, 1));
}

namespace {
float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // fmod of a tiny negative value can round up to exactly 360.
    return d >= 360.0f ? 0.0f : d;
}
}  // namespace

vec3 eulerFromQuat(quat q) {
    q = glm::normalize(q);
    vec3 f = q * vec3(0, 0, 1);
    vec3 r = q * vec3(1, 0, 0);
    vec3 u = q * vec3(0, 1, 0);
    float tilt = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
    float turn, roll;
    if (std::abs(f.y) < 0.99999f) {
        turn = std::atan2(f.x, f.z);
        roll = std::atan2(r.y, u.y);
    } else {
        // Looking straight up or down: turn and roll share one axis, so roll is taken as 0.
        turn = std::atan2(-r.z, r.x);
        roll = 0;
    }
    return {wrapDegrees(glm::degrees(tilt)), wrapDegrees(glm::degrees(turn)), wrapDegrees(glm::degrees(roll))};
}

quat lookRotation(vec3 forward, vec3 up) {
    float len2 = glm::dot(forward, forward);
    if (len2 < 1e-12f) return quat(1, 0, 0, 0);
    vec3 f = forward / std::sqrt(len2);
    vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) {
        // Up hint parallel to forward: any perpendicular will do.
        r = glm::cross(std::abs(f.y) < 0.9f ? vec3(0, 1, 0) : vec3(0, 0, -1), f);
    }
    r = glm::normalize(r);
    vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

bool approximately(float a, float b) {
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::denorm_min() * 8);
}

}  // namespace ws
