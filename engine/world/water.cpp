/*
 * Exposes the water's settings and tests whether a point lies within its rectangle, edges
 * included.
 */
#include "engine/world/water.h"

#include <cmath>

#include "engine/core/reflect.h"

namespace ws {

void Water::describe(Describe<Water>& d) {
    d.field("size", &Water::size).field("color", &Water::color).field("shallowColor", &Water::shallowColor);
}

bool Water::covers(float x, float z) const {
    vec3 c = transform().position();
    // size.y is the extent along z.
    return std::abs(x - c.x) <= size.x * 0.5f && std::abs(z - c.z) <= size.y * 0.5f;
}

}  // namespace ws
