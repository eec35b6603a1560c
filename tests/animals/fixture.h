// Shared pieces of the animal fixtures: a flat 60 x 60 m ground that the navigation mesh
// covers, and a few stepping helpers.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "tests/support/world.h"

namespace ws::test {

// Ground from (0, 0, 0) to (60, 0, 60); `objects` follow it in the scene.
inline std::string flatLevel(std::string_view objects) {
    return fmt::format(R"({{"objects": [
      {{"name": "Ground", "components": [{{"class": "Terrain", "size": [60, 5, 60], "resolution": 61, "hilliness": 0}},
                                       {{"class": "TerrainCollider"}}]}},
      {}]}})",
                       objects);
}

// A sound that plays until it is stopped.
inline std::string soundObject(std::string_view name, bool playing = false) {
    return fmt::format(R"({{"name": "{}", "components": [{{"class": "AudioSource", "clip": "wind_ambience", "loop": true, "playOnAwake": {}}}]}})",
                       name, playing ? "true" : "false");
}

// Steps frames until `done` holds; false when `limitSeconds` of real time passed first.
template <class Fn>
bool stepUntil(World& w, Fn done, float limitSeconds) {
    const double end = w.engine().unscaledTime() + limitSeconds;
    while (!done()) {
        if (w.engine().unscaledTime() >= end) return false;
        w.frames(1);
    }
    return true;
}

inline float flatDistance(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }

}  // namespace ws::test
