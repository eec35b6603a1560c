// Math types shared by the whole game: GLM vectors and quaternions, and a float colour.
//
// World axes: +X right, +Y up, +Z forward (a left-handed frame, as most level editors use).
// Euler angles are degrees, applied roll (Z), then tilt (X), then turn (Y); positive tilt
// looks down, positive turn looks right.
#pragma once

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace ws {

using glm::vec2;
using glm::vec3;
using glm::vec4;
using glm::quat;
using glm::mat4;

// Colour with components on a 0..1 scale; values outside it are clamped where a widget takes them.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    Color clamped() const;
    vec4 vec() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};

// Rotation from Euler angles in degrees (roll Z, then tilt X, then turn Y).
quat quatFromEuler(vec3 degrees);
// Euler angles in degrees, each in [0, 360), that give back the rotation.
vec3 eulerFromQuat(quat q);
// Rotation whose forward (+Z) axis points along `forward` with `up` as the up hint.
quat lookRotation(vec3 forward, vec3 up = {0, 1, 0});
// Moves `current` toward `target` by at most `maxDelta`, never overshooting.
float moveTowards(float current, float target, float maxDelta);
// Approximate float equality, relative to the magnitudes involved.
bool approximately(float a, float b);

}  // namespace ws
