// Building navigation meshes: the static geometry of a scene gathered into triangles and
// solid boxes, voxelised tile by tile with Recast, and stored as a Detour mesh, with an on-disk
// cache keyed by a hash of the geometry and the build settings.
//
// Engine-internal: this header exposes Detour types. Gameplay code uses navigation.h only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/handle.h"
#include "engine/core/math.h"

class dtNavMesh;

namespace ws {

class Scene;
class Log;
class Terrain;

// Scene settings "navigation"; every key is optional.
struct NavSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2;
    float maxClimb = 0.4f;
    float maxSlope = 40;  // degrees
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    int tileSize = 64;  // cells per tile side
    float regionMinSize = 8;  // cells per side of the smallest island kept
    float regionMergeSize = 20;
    float edgeMaxLength = 12;  // metres
    float edgeMaxError = 1.3f;  // cells
    float detailSampleDistance = 6;  // cells
    float detailSampleMaxError = 1;  // cell heights
};

// Reads scene settings["navigation"]. A wrong value is reported in `problems` (naming the
// key, after `where` when it is not empty) and the default is kept.
NavSettings readNavSettings(const nlohmann::json& sceneSettings, std::string_view where,
                            std::vector<std::string>& problems);

// A solid oriented box (walls, rocks, sphere and capsule colliders): filled from bottom to top.
struct NavBox {
    vec3 center{0};
    vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit axes in world space
    vec3 halfExtents{0.5f};
};

// Ground under a water surface: its polygons carry kNavSwimFlag instead of kNavWalkFlag.
struct NavWater {
    vec2 lo{0}, hi{0};  // x, z
    float level = 0;
};

// Polygon flags: land agents take kNavWalkFlag polygons, swimmers both kinds.
constexpr unsigned short kNavWalkFlag = 1;
constexpr unsigned short kNavSwimFlag = 2;

// World-space geometry the mesh is made from.
struct NavGeometry {
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int> triangles;   // three vertex indices each, counter-clockwise seen from above
    std::vector<NavBox> boxes;
    std::vector<NavWater> waters;
    bool empty() const { return triangles.empty() && boxes.empty(); }
};

// Active Terrain objects (heights built when they are not yet), enabled static non-trigger
// box, sphere and capsule colliders (objects with no Rigidbody on or above them) and Water.
NavGeometry gatherNavGeometry(Scene& scene);

// Where an agent at the mesh point `navPoint` stands: on the exact height of the terrain under
// it when the mesh there is that terrain's voxelised surface, else on the mesh point itself.
vec3 standOnTerrain(const std::vector<Ref<Terrain>>& terrains, vec3 navPoint, const NavSettings& settings);

// FNV-1a 64 over the geometry bytes, the settings and the cache format.
std::uint64_t navCacheKey(const NavGeometry& geometry, const NavSettings& settings);

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Null when nothing walkable was found; `error` says why when the build itself failed.
NavMeshPtr buildNavMesh(const NavGeometry& geometry, const NavSettings& settings, std::string& error);

// The cache file: magic, format, key, mesh parameters, tiles and a checksum over them.
bool saveNavMesh(const dtNavMesh& mesh, std::uint64_t key, const std::filesystem::path& file, std::string& error);
// Null with `error` set when the file is missing, damaged or made for another key.
NavMeshPtr loadNavMesh(const std::filesystem::path& file, std::uint64_t key, std::string& error);

std::filesystem::path navCacheFile(const std::filesystem::path& cacheDir, std::uint64_t key);

}  // namespace ws
