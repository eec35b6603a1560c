// What the ground cover and the water's shore read of a terrain, one texel per height sample,
// built on the CPU from the terrain's own samples and colours (so the cover grows where the
// drawn ground is grass) and the waters over it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace ws {

class Terrain;
class Water;

struct GroundMaps {
    int size = 0;  // samples a side: the terrain's resolution
    // Four floats a sample, row by row along z: the ground's height in world metres, how much
    // of a reed bed it holds (0..1), the level of the water over it (kNoWater where none),
    // and its depth under that water (0 on dry ground).
    std::vector<float> surface;
    // Four bytes a sample: the ground's colour and how much grass it holds (0..255).
    std::vector<std::uint8_t> cover;
    static constexpr float kNoWater = -1e6f;

    float height(int x, int z) const { return surface[(std::size_t(z) * size + x) * 4]; }
    float reeds(int x, int z) const { return surface[(std::size_t(z) * size + x) * 4 + 1]; }
    float grass(int x, int z) const { return cover[(std::size_t(z) * size + x) * 4 + 3] / 255.0f; }
};

void buildGroundMaps(const Terrain& terrain, const std::vector<const Water*>& waters, GroundMaps& out);

}  // namespace ws
