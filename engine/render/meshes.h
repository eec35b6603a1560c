// Vertex data of the primitive meshes and of terrain, built on the CPU (no GPU needed).
//
// Primitives are centred on the origin: box 1 m on a side, sphere 1 m across, capsule and
// cylinder 1 m across and 2 m tall along y (the sizes a CapsuleCollider has by default),
// cone 1 m across and 1 m tall with its tip up, plane 1 m square facing +y.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace ws {

class Terrain;

struct MeshVertex {
    vec3 position;
    vec3 normal;
    vec4 color{1, 1, 1, 1};
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles
};

// False for a name that is not a primitive.
bool buildPrimitive(std::string_view name, MeshData& out);
// The terrain's heights as a grid in the terrain object's local space, with the terrain's
// colour varied by height, slope and a little noise so grass does not look flat.
void buildTerrainMesh(const Terrain& terrain, MeshData& out);

}  // namespace ws
