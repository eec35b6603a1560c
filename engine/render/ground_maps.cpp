#include "engine/render/ground_maps.h"

#include <algorithm>
#include <cmath>

#include "engine/render/meshes.h"
#include "engine/world/terrain.h"
#include "engine/world/water.h"

namespace ws {

namespace {
// Reeds stand from this deep in the water up to this high on its bank, in metres.
constexpr float kReedDepth = 0.45f, kReedBank = 0.25f;
// How far beyond a water's rectangle a bank still counts as its edge, in metres.
constexpr float kBankReach = 3.0f;
}  // namespace

void buildGroundMaps(const Terrain& terrain, const std::vector<const Water*>& waters, GroundMaps& out) {
    MeshData mesh;
    std::vector<float> grassiness;
    buildTerrainMesh(terrain, mesh, &grassiness);
    const int n = terrain.resolution;
    out.size = mesh.vertices.size() == std::size_t(n) * n ? n : 0;
    out.surface.assign(std::size_t(out.size) * out.size * 4, 0.0f);
    out.cover.assign(std::size_t(out.size) * out.size * 4, 0);
    const vec3 origin = terrain.transform().position();
    for (std::size_t i = 0; i < std::size_t(out.size) * out.size; ++i) {
        const MeshVertex& v = mesh.vertices[i];
        const vec3 world = origin + v.position;
        float level = GroundMaps::kNoWater, reeds = 0;
        for (const Water* w : waters) {
            vec3 c = w->transform().position();
            float outside = std::max(std::abs(world.x - c.x) - w->size.x * 0.5f, std::abs(world.z - c.z) - w->size.y * 0.5f);
            if (outside > kBankReach) continue;
            float above = world.y - w->level();
            if (outside <= 0 && above < 0) level = std::max(level, w->level());
            // A band round the waterline, thinning at its deep and its dry side.
            float band = glm::smoothstep(-kReedDepth, -kReedDepth * 0.5f, above) * (1 - glm::smoothstep(kReedBank * 0.5f, kReedBank, above));
            reeds = std::max(reeds, band * (1 - glm::smoothstep(0.0f, kBankReach, outside)));
        }
        float grass = grassiness[i];
        if (level > GroundMaps::kNoWater || reeds > 0.5f) grass = 0;  // the bed and the reed beds hold no grass
        float* s = &out.surface[i * 4];
        s[0] = world.y, s[1] = reeds, s[2] = level, s[3] = level > GroundMaps::kNoWater ? level - world.y : 0.0f;
        std::uint8_t* c = &out.cover[i * 4];
        for (int k = 0; k < 3; ++k) c[k] = std::uint8_t(std::lround(std::clamp(v.color[k], 0.0f, 1.0f) * 255));
        c[3] = std::uint8_t(std::lround(std::clamp(grass, 0.0f, 1.0f) * 255));
    }
}

}  // namespace ws
