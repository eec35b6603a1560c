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
#include "engine/core/scene.h"

namespace ws {

class Terrain;

struct MeshVertex {
    vec3 position;
    vec3 normal;
    vec4 color{1, 1, 1, 1};
};

// A run of a mesh's indices covering one patch, with the patch's local bounds.
struct MeshChunk {
    std::uint32_t firstIndex = 0, indexCount = 0;
    vec3 lo{0}, hi{0};
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles
    std::vector<MeshChunk> chunks;       // terrain: square patches, so a camera can skip those out of view
};

// False for a name that is not a primitive.
// `detail` 0 is the full mesh; 1 to 3 are coarser (fewer rings and segments) for things far
// off, where the full one's triangles fall within a few pixels. Box and plane have one form.
bool buildPrimitive(std::string_view name, MeshData& out, int detail = 0);
// Whether a primitive has coarser forms.
bool primitiveHasDetails(std::string_view name);
// The terrain's heights as a grid in the terrain object's local space, with the terrain's
// colour varied by height, slope and a little noise so grass does not look flat. The
// triangles come patch by patch (kTerrainChunkQuads quads a side), one chunk each. With
// `grassiness`, how much of each sample is grass (0 where rock, sand, snow or a trail covers it).
inline constexpr int kTerrainChunkQuads = 16;
void buildTerrainMesh(const Terrain& terrain, MeshData& out, std::vector<float>* grassiness = nullptr);

// The meshes of a loading scene's terrains, built on the loader's thread so that the level's
// first frame only uploads them (RenderSystem::prepareScene, when the renderer asks for it).
struct PreparedTerrainMeshes : SceneData {
    std::vector<std::pair<const Terrain*, MeshData>> meshes;
};
void prepareTerrainMeshes(Scene& staged);
// The prepared mesh of `terrain`, moved out (false when there is none).
bool takePreparedTerrainMesh(const Terrain& terrain, MeshData& out);

}  // namespace ws
