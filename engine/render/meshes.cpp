/*
 * Turns shape names and height fields into indexed triangle meshes on the CPU. The small helpers
 * append to whatever a mesh already holds, so simple shapes can be put together from several
 * parts. Terrain is done in two passes: one vertex with a normal and a layered colour per height
 * sample, then triangles grouped into chunks with their own bounds. The terrain work can be done
 * ahead for a staged scene: prepareTerrainMeshes parks the results in the scene's data, and
 * takePreparedTerrainMesh moves each one out once.
 */
#include "engine/render/meshes.h"

#include <algorithm>
#include <cmath>

#include "engine/world/terrain.h"

namespace ws {

namespace {

constexpr float kPi = 3.14159265358979f;

// The corners run origin, du, du + dv, dv, so du cross dv has to point along the normal for the
// winding to agree with it.
void addQuad(MeshData& m, vec3 origin, vec3 du, vec3 dv, vec3 normal) {
    auto base = std::uint32_t(m.vertices.size());
    m.vertices.push_back({origin, normal});
    m.vertices.push_back({origin + du, normal});
    m.vertices.push_back({origin + du + dv, normal});
    m.vertices.push_back({origin + dv, normal});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void buildBox(MeshData& m) {
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        vec3 n = axes[a], u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
        for (float sign : {1.0f, -1.0f}) {
            vec3 normal = n * sign;
            // Swapping the two edges on the negative side turns their cross product round with the
            // normal: for +x it is y cross z, for -x it is z cross y.
            vec3 du = sign > 0 ? u : v, dv = sign > 0 ? v : u;
            addQuad(m, normal * 0.5f - (du + dv) * 0.5f, du, dv, normal);
        }
    }
}

// A surface of revolution around y from a profile of (radius, y, normal radial, normal y).
void buildLathe(MeshData& m, const std::vector<vec4>& profile, int segments) {
    // Indices are offset by the vertices already present, so a lathe can be added to a mesh that
    // has other parts.
    auto base = std::uint32_t(m.vertices.size());
    for (const vec4& p : profile) {
        // The last column repeats the place of the first, so the quads can join s to s + 1 without
        // wrapping round.
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * float(s) / float(segments);
            float c = std::cos(a), sn = std::sin(a);
            // The tiny x term keeps normalize from dividing by zero if a profile point has no
            // normal.
            vec3 normal = glm::normalize(vec3(c * p.z, p.w, sn * p.z) + vec3(1e-9f, 0, 0));
            m.vertices.push_back({vec3(c * p.x, p.y, sn * p.x), normal});
        }
    }
    // Vertices in one ring: 24 segments give 25. The triangles face outwards when the profile
    // climbs in y, so list its points from bottom to top.
    auto row = std::uint32_t(segments + 1);
    for (std::uint32_t r = 0; r + 1 < profile.size(); ++r)
        for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s) {
            std::uint32_t a = base + r * row + s, b = a + row;
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// The disc has vertices of its own, not shared with the side it closes, so its flat normal leaves
// a hard edge at the rim.
void addDisc(MeshData& m, float y, float radius, float normalY, int segments) {
    auto centre = std::uint32_t(m.vertices.size());
    m.vertices.push_back({vec3(0, y, 0), vec3(0, normalY, 0)});
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * float(s) / float(segments);
        m.vertices.push_back({vec3(std::cos(a) * radius, y, std::sin(a) * radius), vec3(0, normalY, 0)});
    }
    for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s)
        m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
}

void buildSphereLike(MeshData& m, float radius, float halfStretch, int rings, int segments) {
    // Two hemispheres pushed apart by `halfStretch` make a capsule; zero makes a sphere.
    std::vector<vec4> profile;
    for (int r = 0; r <= rings; ++r) {
        float t = float(r) / float(rings);
        float phi = -kPi / 2 + kPi * t;
        vec4 ring{std::cos(phi) * radius, std::sin(phi) * radius, std::cos(phi), std::sin(phi)};
        // Tested in whole numbers, free of rounding in phi. An odd ring count has no equator: with
        // 3 rings, rings 1 and 2 fall on either side of it and the quads between them span the
        // middle.
        bool equator = 2 * r == rings;
        // With 16 rings, ring 8 is the equator. A capsule pushes it twice, once lowered and once
        // raised, and the quads between the two form its straight side; a sphere pushes it once,
        // as a second copy would only add quads without area. Only y shifts, so the normals stay
        // those of the sphere.
        if (equator ? halfStretch > 0 : phi < 0) profile.push_back(ring - vec4(0, halfStretch, 0, 0));
        if (equator || phi > 0) profile.push_back(ring + vec4(0, halfStretch, 0, 0));
    }
    buildLathe(m, profile, segments);
}

}  // namespace

// These are the shapes whose triangle count follows the detail in buildPrimitive; box and plane
// come out the same at every level. Keep the two lists in step.
bool primitiveHasDetails(std::string_view name) {
    return name == "sphere" || name == "capsule" || name == "cylinder" || name == "cone";
}

bool buildPrimitive(std::string_view name, MeshData& out, int detail) {
    out.vertices.clear();
    out.indices.clear();
    // Level 0 is the finest, with 16 rings and 24 segments, and 3 the coarsest. Clamping keeps the
    // table lookups in range, so a detail of 7 is built as 3.
    detail = std::clamp(detail, 0, 3);
    constexpr int kRings[] = {16, 8, 6, 3}, kSegments[] = {24, 12, 8, 6};
    const int rings = kRings[detail], segments = kSegments[detail];
    if (name == "box") buildBox(out);
    else if (name == "sphere") buildSphereLike(out, 0.5f, 0, rings, segments);
    else if (name == "capsule") buildSphereLike(out, 0.5f, 0.5f, rings, segments);
    else if (name == "cylinder") {
        buildLathe(out, {{0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}}, segments);
        addDisc(out, 1, 0.5f, 1, segments);
        addDisc(out, -1, 0.5f, -1, segments);
    } else if (name == "cone") {
        // The side normal leans up by the slope of a cone as tall as it is wide.
        vec2 n = glm::normalize(vec2(1, 0.5f));
        buildLathe(out, {{0.5f, -0.5f, n.x, n.y}, {0.0f, 0.5f, n.x, n.y}}, segments);
        addDisc(out, -0.5f, 0.5f, -1, segments);
    } else if (name == "plane") addQuad(out, vec3(-0.5f, 0, -0.5f), vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, 1, 0));
    else return false;
    // An unknown name has returned false before this, with the vertices and indices already
    // emptied.
    return true;
}

void buildTerrainMesh(const Terrain& terrain, MeshData& out, std::vector<float>* grassiness) {
    out.vertices.clear();
    if (grassiness) grassiness->clear();
    out.indices.clear();
    out.chunks.clear();
    const auto& h = terrain.heights();
    int n = terrain.resolution;
    // Too small a grid, or fewer heights than it needs, leaves all the outputs empty.
    // buildGroundMaps relies on this when it compares the vertex count with n * n. It also keeps n
    // - 1 below from being zero.
    if (n < 2 || h.size() < std::size_t(n) * std::size_t(n)) return;
    float dx = terrain.size.x / float(n - 1), dz = terrain.size.z / float(n - 1);
    // Clamped, so the slope taken at a border sample reads the border height again instead of
    // going outside the grid.
    auto at = [&](int x, int z) { return h[std::size_t(glm::clamp(z, 0, n - 1)) * n + std::size_t(glm::clamp(x, 0, n - 1))]; };
    auto rgb = [](const Color& c) { return vec3(c.r, c.g, c.b); };
    vec3 grass = rgb(terrain.color);
    // An alpha of zero means no dry colour was set, and one is derived from the grass by warming
    // it.
    vec3 dry = terrain.dryColor.a > 0 ? rgb(terrain.dryColor) : grass * vec3(1.4f, 1.2f, 0.7f);
    vec3 earth = rgb(terrain.rockColor);
    vec3 patchColor = rgb(terrain.patchColor), shore = rgb(terrain.shoreColor);
    vec3 snow = rgb(terrain.snowColor), trailColor = rgb(terrain.trailColor);
    float patches = glm::clamp(terrain.patchAmount, 0.0f, 1.0f);
    vec3 origin = terrain.transform().position();
    float base = origin.y;
    // Keeps the division by the height range below from being by zero on flat terrain.
    float top = std::max(terrain.size.y, 1e-3f);
    out.vertices.reserve(std::size_t(n) * n);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // The normal comes from the height difference across both neighbours. Ground rising
            // one metre per metre along x gives (-1, 1, 0), which normalizes to a y of about 0.71.
            vec3 normal = glm::normalize(vec3((at(x - 1, z) - at(x + 1, z)) / (2 * dx), 1, (at(x, z - 1) - at(x, z + 1)) / (2 * dz)));
            float y = at(x, z);
            // Cheap hashed speckle plus a slower wave: patches of greener and drier grass.
            std::uint32_t k = std::uint32_t(x) * 73856093u ^ std::uint32_t(z) * 19349663u;
            // Unsigned wraparound is intended. The hash depends on the grid position alone, so a
            // rebuild gives the same speckle.
            k = (k ^ (k >> 13)) * 1274126177u;
            float speckle = float(k & 0xff) / 255.0f;
            float wx = float(x) * dx, wz = float(z) * dz;
            float patch = 0.5f + 0.5f * std::sin(wx * 0.13f + std::sin(wz * 0.09f) * 2.0f) * std::cos(wz * 0.11f + std::sin(wx * 0.05f));
            float lush = 0.5f + 0.5f * std::sin(wx * 0.031f + 1.3f) * std::sin(wz * 0.027f + 0.4f);
            // Height dries the grass as well: a patch of 0.5 halfway up gives 0.35 + 0.2 - 0.15, a
            // 0.4 share of the dry colour.
            vec3 c = glm::mix(grass, dry, glm::clamp(patch * 0.7f + y / top * 0.4f - 0.15f, 0.0f, 1.0f));
            c = glm::mix(c, grass * vec3(0.7f, 0.82f, 0.7f), lush * 0.45f);
            float grassy = 1;  // what of the ground each bare layer below leaves as grass
            // Layers are laid in order, later ones over earlier ones, and the grass left is the
            // product of what each spares: amounts of 0.5 and 0.2 leave 0.4. The grass tints above
            // bypass this because they are still grass.
            auto cover = [&](vec3 layer, float amount) {
                c = glm::mix(c, layer, amount);
                grassy *= 1 - amount;
            };
            if (patches > 0) {
                // Bare ground in blotches of a few metres, edged by a little noise.
                float blot = 0.5f + 0.5f * std::sin(wx * 0.21f + std::sin(wz * 0.17f) * 2.5f) * std::sin(wz * 0.19f + std::cos(wx * 0.13f) * 2.0f);
                // An amount of 0.4 starts the bare ground at a blot of 0.6 and completes it at
                // 0.75.
                cover(patchColor, glm::smoothstep(1.0f - patches, 1.0f - patches + 0.15f, blot + (speckle - 0.5f) * 0.12f));
            }
            if (terrain.shoreHeight > -1e8f)
                cover(shore, glm::smoothstep(terrain.shoreHeight + 0.6f, terrain.shoreHeight - 0.2f, base + y));
            // The trail is looked up in world coordinates, while the colour waves use local ones,
            // so moving the terrain keeps its pattern of patches.
            float worldX = origin.x + wx, worldZ = origin.z + wz;
            if (!terrain.trail.empty()) {
                const float worn = terrain.trailCover(worldX, worldZ);
                cover(trailColor, 0.85f * worn * (0.8f + 0.4f * speckle));
                grassy *= 1 - worn;  // trodden bare, whatever colour it shows
            }
            // The edges are given high to low, so rock grows as the normal tips over: none on flat
            // ground, about 12% at 45 degrees, full once y falls to 0.55.
            cover(earth, glm::smoothstep(0.75f, 0.55f, normal.y));
            if (terrain.snowColor.a > 0) {
                // Drifts: the snow line wanders with the slow wave, and steep faces stay bare.
                float line = terrain.snowHeight + (patch - 0.5f) * 3.0f;
                // Comes after the rock so that snow lies over it. Both factors must hold: height
                // above the wandering line, and a slope gentle enough, which at 45 degrees lets
                // through a little under half.
                float lying = glm::smoothstep(line - 0.8f, line + 0.8f, base + y) * glm::smoothstep(0.62f, 0.8f, normal.y);
                cover(snow * (0.94f + 0.12f * lush), lying * terrain.snowColor.a);
            }
            // Pushed once per vertex and in the same order, so one index serves both arrays.
            if (grassiness) grassiness->push_back(grassy);
            // Speckle scales brightness from 0.86 to 1.06. It changes the colour alone, not the
            // grassiness.
            c *= 0.86f + 0.2f * speckle;
            out.vertices.push_back({vec3(float(x) * dx, y, float(z) * dz), normal, vec4(c, 1)});
        }
    out.indices.reserve(std::size_t(n - 1) * (n - 1) * 6);
    // Chunks share the vertex array and own just a run of indices. Those at the far edges may hold
    // fewer quads.
    for (int z0 = 0; z0 + 1 < n; z0 += kTerrainChunkQuads)
        for (int x0 = 0; x0 + 1 < n; x0 += kTerrainChunkQuads) {
            MeshChunk chunk;
            chunk.firstIndex = std::uint32_t(out.indices.size());
            // Inverted bounds, so the first vertex replaces both corners.
            chunk.lo = vec3(1e30f), chunk.hi = vec3(-1e30f);
            for (int z = z0; z < std::min(z0 + kTerrainChunkQuads, n - 1); ++z)
                for (int x = x0; x < std::min(x0 + kTerrainChunkQuads, n - 1); ++x) {
                    auto a = std::uint32_t(z * n + x), b = a + 1, c = a + std::uint32_t(n), d = c + 1;
                    // This order makes both triangles face up, and they share the diagonal from b
                    // to c.
                    out.indices.insert(out.indices.end(), {a, c, b, b, c, d});
                    for (std::uint32_t i : {a, b, c, d}) {
                        chunk.lo = glm::min(chunk.lo, out.vertices[i].position);
                        chunk.hi = glm::max(chunk.hi, out.vertices[i].position);
                    }
                }
            chunk.indexCount = std::uint32_t(out.indices.size()) - chunk.firstIndex;
            out.chunks.push_back(chunk);
        }
}

void prepareTerrainMeshes(Scene& staged) {
    auto& prepared = staged.data<PreparedTerrainMeshes>();
    for (auto& owned : staged.objects()) {
        Terrain* terrain = owned->getComponent<Terrain>();
        if (!terrain) continue;
        // The heights must exist first, or buildTerrainMesh would return an empty mesh.
        if (!terrain->built()) terrain->build();
        // The terrain's address is the key for fetching the mesh later, so the component has to
        // stay where it is until then.
        prepared.meshes.emplace_back(terrain, MeshData{});
        buildTerrainMesh(*terrain, prepared.meshes.back().second);
    }
}

bool takePreparedTerrainMesh(const Terrain& terrain, MeshData& out) {
    auto* prepared = terrain.scene().findData<PreparedTerrainMeshes>();
    if (!prepared) return false;
    for (auto it = prepared->meshes.begin(); it != prepared->meshes.end(); ++it)
        if (it->first == &terrain) {
            // Moved out and erased, so a second request for the same terrain returns false. On
            // false, out is left untouched.
            out = std::move(it->second);
            prepared->meshes.erase(it);
            return true;
        }
    return false;
}

}  // namespace ws
