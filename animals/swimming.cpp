/*
 * Lifts an origin that lies too deep in water up to its draft line, on each late update.
 */
#include "animals/swimming.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/world/water.h"

namespace ws {

void FloatInWater::describe(Describe<FloatInWater>& d) { d.field("draft", &FloatInWater::draft); }

void FloatInWater::lateUpdate() {
    // After navigation has put it on the bed this frame.
    vec3 p = transform().position();
    float surface = -1e30f;
    for (Water* w : engine().enabledComponents<Water>())
        if (w->covers(p.x, p.z)) surface = std::max(surface, w->level());
    // Only raises: at level 10 and draft 0.3, an origin at 8 moves to 9.7.
    if (p.y < surface - draft) transform().setPosition(vec3(p.x, surface - draft, p.z));
}

void registerSwimming(Registry& registry) { registry.add<FloatInWater>("FloatInWater"); }

}  // namespace ws
