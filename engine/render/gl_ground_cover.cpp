/*
 * Draws grass, flowers, plants and reeds round the eye as instanced clump meshes, one square grid
 * of cells per kind, with no per-clump data sent from here. gather() must come first each frame,
 * as draw() and the water's bed lookup work on the lists it stored. Ground maps are turned into
 * textures the first time a terrain is needed and kept until sceneEnding(). drawGrid() cuts a grid
 * down to what the camera can see, and grownClumps() repeats the vertex shader's choices on the
 * CPU so that the draw counter gets the clumps really shown.
 */
#include "engine/render/gl_ground_cover.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/reflect.h"
#include "engine/render/builtin_shaders.h"
#include "engine/render/gl_shadow_map.h"
#include "engine/render/ground_maps.h"
#include "engine/world/ground_cover.h"
#include "engine/world/terrain.h"
#include "engine/world/water.h"

namespace ws::gl {

namespace {

// Clump meshes, 1 m tall, their parts told apart in the colour attribute (part, height, shade).
struct ClumpBuilder {
    // Borrowed, and must outlive the builder. Parts append to it, so each one offsets its indices
    // by the vertex count it found.
    MeshData& out;
    // The height in the colour is clamped, so a 1.05 m stem still reads 1 at its tip.
    void vertex(vec3 p, vec3 n, float part, float shade) {
        out.vertices.push_back({p, n, vec4(part, std::clamp(p.y, 0.0f, 1.0f), shade, 0)});
    }
    // A tapered blade from `root` leaning toward `lean`, as five points and three triangles.
    void blade(vec2 root, float turn, float height, float width, vec2 lean, float shade, float part = 0) {
        // `width` is half the blade's width: 0.028 makes it 5.6 cm across at the root.
        const vec2 side(std::cos(turn), std::sin(turn));
        const vec3 n(-side.y, 0.3f, side.x);
        auto at = [&](float t, float w) {
            // The lean grows with the square of the height, so the root stays put and the blade
            // bends: at 0.55 of the height it has moved only 0.3 of the way.
            vec2 p = root + lean * (t * t) + side * w;
            return vec3(p.x, t * height, p.y);
        };
        auto first = std::uint32_t(out.vertices.size());
        vertex(at(0, -width), n, part, shade * 0.8f);
        vertex(at(0, width), n, part, shade * 0.8f);
        vertex(at(0.55f, -width * 0.7f), n, part, shade);
        vertex(at(0.55f, width * 0.7f), n, part, shade);
        vertex(at(1, 0), n, part, shade * 1.1f);
        // Two triangles fill the lower part, narrowing to 70 per cent of the width, and one closes
        // it at the tip.
        for (std::uint32_t i : {0u, 1u, 3u, 0u, 3u, 2u, 2u, 3u, 4u}) out.indices.push_back(first + i);
    }
    // A flat little star facing up: a flower head or a seed head.
    void head(vec3 centre, float radius, int points, float part, float turn = 0) {
        // A fan round a slightly raised centre, with long and short rim points in turn. Five
        // points give 10 rim vertices and 10 triangles; the modulo below joins the last rim vertex
        // to the first.
        auto first = std::uint32_t(out.vertices.size());
        vertex(centre + vec3(0, 0.01f, 0), vec3(0, 1, 0), part, 1.1f);
        for (int i = 0; i < points * 2; ++i) {
            float a = turn + float(i) * 3.14159f / float(points);
            float r = i % 2 ? radius * 0.4f : radius;
            vertex(centre + vec3(std::cos(a) * r, 0, std::sin(a) * r), vec3(0, 1, 0), part, 0.95f);
        }
        for (int i = 0; i < points * 2; ++i)
            out.indices.insert(out.indices.end(), {first, first + 1 + std::uint32_t(i), first + 1 + std::uint32_t((i + 1) % (points * 2))});
    }
    // A leaf lying out from the root, tilted up: two triangles.
    void leaf(float turn, float length, float width, float rise) {
        vec2 d(std::cos(turn), std::sin(turn)), s(-d.y, d.x);
        vec3 n = glm::normalize(vec3(-d.x * rise, 1, -d.y * rise));
        auto first = std::uint32_t(out.vertices.size());
        auto p = [&](float along, float across) {
            vec2 q = d * along + s * across;
            // `length` cancels out, leaving along * rise * 0.6 + 0.02: a 0.16 m leaf with a rise
            // of 0.5 ends 0.068 m above the ground. The 0.02 keeps the root off the surface.
            return vec3(q.x, along / length * rise * length * 0.6f + 0.02f, q.y);
        };
        vertex(p(0, 0), n, 0, 0.8f);
        vertex(p(length * 0.45f, width), n, 0, 1.0f);
        vertex(p(length, 0), n, 0, 1.1f);
        vertex(p(length * 0.45f, -width), n, 0, 1.0f);
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(first + i);
    }
};

// A fixed sine in place of a random number, from -0.5 to 0.5, so that the meshes come out the same
// on every run.
float wobble(int i, float by) { return std::sin(float(i) * 12.9898f + by) * 0.5f; }

MeshData grassClump() {
    MeshData d;
    ClumpBuilder b{d};
    for (int i = 0; i < 6; ++i) {
        float a = float(i) * 2.399f;  // the golden angle: blades all round, none in line
        // Roots stand on three rings, 0.05, 0.095 and 0.14 m from the middle. The remainders here
        // and in the height below vary the blades without a random source: heights run from 0.75
        // to 1.
        vec2 root = vec2(std::cos(a), std::sin(a)) * (0.05f + 0.09f * float(i % 3) / 2);
        b.blade(root, a + 1.3f, 0.75f + 0.25f * float((i * 7) % 4) / 3, 0.028f, root * 1.6f + vec2(wobble(i, 1), wobble(i, 2)) * 0.12f,
                0.9f + 0.2f * float(i % 2));
    }
    return d;
}

MeshData flowerClump() {
    MeshData d;
    ClumpBuilder b{d};
    for (int i = 0; i < 3; ++i) {
        float a = float(i) * 2.1f;
        vec2 root = vec2(std::cos(a), std::sin(a)) * 0.06f;
        vec2 lean = vec2(std::cos(a), std::sin(a)) * 0.06f;
        float h = 0.7f + 0.15f * float(i);
        b.blade(root, a + 1.0f, h, 0.012f, lean, 0.9f);
        // Placed at root + lean and height h, exactly where the blade's tip ends. A change to the
        // blade's bend must keep its value at t = 1, or the flowers come off their stems.
        b.head(vec3(root.x + lean.x, h, root.y + lean.y), 0.075f, 5, 1, a);
    }
    // Turned by 0.9 radians against the stems, so the leaves lie in the gaps between them.
    for (int i = 0; i < 3; ++i) b.leaf(float(i) * 2.1f + 0.9f, 0.16f, 0.04f, 0.5f);
    return d;
}

MeshData plantClump() {
    MeshData d;
    ClumpBuilder b{d};
    // Seven steps of 0.897 radians make one full turn.
    for (int i = 0; i < 7; ++i) b.leaf(float(i) * 0.897f, 0.3f + 0.08f * float(i % 3), 0.085f, 0.9f);
    return d;
}

MeshData reedClump() {
    MeshData d;
    ClumpBuilder b{d};
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * 2.399f;
        vec2 root = vec2(std::cos(a), std::sin(a)) * (0.04f + 0.12f * float(i % 4) / 3);
        float h = 0.8f + 0.2f * float((i * 5) % 3) / 2;
        b.blade(root, a + 1.2f, h, 0.018f, root * 0.7f, 0.9f + 0.2f * float(i % 2));
    }
    // Two seed heads on their stems.
    for (int i = 0; i < 2; ++i) {
        vec2 root = vec2(0.05f * float(i) - 0.02f, 0.03f - 0.05f * float(i));
        b.blade(root, 0.5f + float(i), 1.05f, 0.008f, vec2(0.02f), 0.9f);
        // Sits below the tip of the 1.05 m stem, which sticks out above it. Part 2 marks a seed
        // head, as 1 marks a flower and 0 blades and leaves.
        b.head(vec3(root.x + 0.02f, 0.92f, root.y + 0.02f), 0.022f, 3, 2);
    }
    return d;
}

}  // namespace

// Index 0 holds the program without shadows and index 1 the one with them; locations and shadow
// uniforms use the same index. A program that could not be built stays 0, and draw() then does
// nothing.
GroundCoverPass::GroundCoverPass(Engine& engine, DrawCounter& counter) : engine_(engine), counter_(counter) {
    for (int shadows = 0; shadows < 2; ++shadows) {
        const std::string fragment = shadows ? withDefine(withDefine(glsl::cover_frag, "SUN_SHADOWS").c_str(), "SOFT_SHADOWS") : glsl::cover_frag;
        const GLuint program = builtInProgram(engine, shadows ? "ground cover with shadows" : "ground cover", glsl::cover_vert, fragment.c_str());
        programs_[shadows] = program;
        if (!program) continue;
        auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
        // Filled by position: the names must keep the order of the struct's fields.
        locations_[shadows] = {at("uViewProj"),  at("uEye"),    at("uSurface"),     at("uCover"),     at("uTerrain"),  at("uTerrainSize"),
                               at("uFirstCell"), at("uSide"),   at("uHole"),        at("uCell"),      at("uReach"),    at("uChance"),
                               at("uHeight"),    at("uKind"),   at("uTint"),        at("uFlowers"),   at("uFlowerCount"), at("uReedColor"),
                               at("uWind"),      at("uTime"),   at("uSunDir"),      at("uSunColor"),  at("uAmbient"),  at("uCameraPos"),
                               at("uFogColor"),  at("uFog")};
        starts_[shadows] = at("uStart");
        if (shadows) shadowUs_[shadows] = ShadowUniforms(program);
    }
    // The position here is the kind number used everywhere else: 0 grass, 1 flowers, 2 plants, 3
    // reeds. It picks the mesh, goes to uKind and seeds the cell hash.
    const MeshData meshes[4] = {grassClump(), flowerClump(), plantClump(), reedClump()};
    for (int i = 0; i < 4; ++i) uploadMesh(kinds_[i].mesh, meshes[i], 0);
}

GroundCoverPass::~GroundCoverPass() {
    sceneEnding();
    for (Kind& k : kinds_) destroyMesh(k.mesh);
    for (GLuint p : programs_)
        if (p) glDeleteProgram(p);
}

// Textures are found by the terrain's address, which a later scene's terrain may get again, so
// they must go with the scene. Wind is read afresh as well.
void GroundCoverPass::sceneEnding() {
    for (auto& t : textures_) glDeleteTextures(2, &t->surface);
    textures_.clear();
    windRead_ = false;
}

// Built once per terrain from the waters last gathered; later changes to either don't show until
// the scene ends. Entries are held by pointer, so a returned reference survives the list growing.
GroundTextures& GroundCoverPass::texturesOf(const Terrain& terrain) {
    for (auto& t : textures_)
        if (t->terrain == &terrain) return *t;
    GroundMaps maps;
    buildGroundMaps(terrain, waters_, maps);
    auto t = std::make_unique<GroundTextures>();
    t->terrain = &terrain;
    vec3 origin = terrain.transform().position();
    t->rect = vec4(origin.x, origin.z, terrain.size.x, terrain.size.z);
    t->size = maps.size;
    t->grass.resize(std::size_t(maps.size) * maps.size);
    t->reeds.resize(t->grass.size());
    // Grass and reed amounts stay on the CPU too, for grownClumps(). Grass is a byte from 0 to
    // 255, reeds a float; the two flags let callers skip terrains without water or reeds.
    for (int i = 0; i < maps.size * maps.size; ++i) {
        t->hasWater |= maps.surface[std::size_t(i) * 4 + 2] > GroundMaps::kNoWater;
        t->hasReeds |= maps.surface[std::size_t(i) * 4 + 1] > 0;
        t->grass[std::size_t(i)] = maps.cover[std::size_t(i) * 4 + 3];
        t->reeds[std::size_t(i)] = maps.surface[std::size_t(i) * 4 + 1];
    }
    // Fills `surface` and `cover` as an array of two, so they must stay next to each other, in
    // this order. sceneEnding() deletes them the same way.
    glGenTextures(2, &t->surface);
    glBindTexture(GL_TEXTURE_2D, t->surface);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, maps.size, maps.size, 0, GL_RGBA, GL_FLOAT, maps.surface.data());
    // OpenGL ES 3 doesn't promise linear filtering of 32-bit float textures, so this one is read
    // by nearest sample.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, t->cover);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, maps.size, maps.size, 0, GL_RGBA, GL_UNSIGNED_BYTE, maps.cover.data());
    // GL's default filter expects mipmaps, which are not made here; without this setting the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLuint tex : {t->surface, t->cover}) {
        glBindTexture(GL_TEXTURE_2D, tex);
        // Keeps the samples at one edge from blending with those of the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(std::move(t));
    return *textures_.back();
}

// The pointers are borrowed and replaced at each call, so terrains and waters must outlive the
// drawing that follows.
void GroundCoverPass::gather(const std::vector<Terrain*>& terrains, const std::vector<Water*>& waters, float reach) {
    terrains_.assign(terrains.begin(), terrains.end());
    waters_.assign(waters.begin(), waters.end());
    reach_ = reach;
}

// Gives the first gathered terrain with water, building its textures if need be; the pointer holds
// until sceneEnding(). A map below 2 samples a side is passed over.
const GroundTextures* GroundCoverPass::waterGround() {
    for (const Terrain* t : terrains_) {
        GroundTextures& g = texturesOf(*t);
        if (g.hasWater && g.size >= 2) return &g;
    }
    return nullptr;
}

// Expects `program` to be in use, since glUniform calls act on the current program. Locations are
// looked up again only when the program changes.
void GroundCoverPass::bindWaterBed(GLuint program) {
    if (program != waterProgram_) {
        waterProgram_ = program;
        waterSurface_ = glGetUniformLocation(program, "uSurface");
        waterTerrain_ = glGetUniformLocation(program, "uTerrain");
        waterTerrainSize_ = glGetUniformLocation(program, "uTerrainSize");
    }
    const GroundTextures* bed = waterGround();
    // Set even without a bed, so that the sampler doesn't stay on unit 0, where GL starts it.
    glUniform1i(waterSurface_, 2);
    if (!bed) return;
    glUniform4fv(waterTerrain_, 1, &bed->rect.x);
    glUniform1f(waterTerrainSize_, float(bed->size));
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, bed->surface);
    glActiveTexture(GL_TEXTURE0);
}

// The level's wind, as its Wind component (a gameplay class the renderer knows only by its
// described fields) says, read once a scene; still air when there is none.
void GroundCoverPass::readWind() {
    // Set before the early returns, so that a scene without wind isn't searched again on each
    // draw.
    windRead_ = true;
    // Direction in x and y, strength in z. These values stand when the Wind class, an enabled
    // component or one of its two fields is missing.
    wind_ = vec3(0.6f, 0.8f, 0.25f);
    const ClassInfo* info = engine_.registry().find("Wind");
    if (!info) return;
    const std::vector<Component*>& winds = engine_.enabledComponents(*info);
    if (winds.empty()) return;
    const FieldInfo* direction = info->field("direction");
    const FieldInfo* strength = info->field("strength");
    if (!direction || !strength) return;
    // The fields are printed as text and parsed back; text that is no number gives 0.
    float degrees = std::strtof(direction->print(*winds.front()).c_str(), nullptr);
    float speed = std::strtof(strength->print(*winds.front()).c_str(), nullptr);
    float a = glm::radians(degrees);
    // 0 degrees points along z and 90 along x. A strength of 4 gives 0.5, and 8 or more gives 1.
    wind_ = vec3(std::sin(a), std::cos(a), std::clamp(speed / 8.0f, 0.0f, 1.0f));
}

void GroundCoverPass::draw(const Camera& cam, const mat4& viewProj, vec3 eye, const CoverLight& light) {
    // Without the map the shadow lookups would all give full sun: the program without them.
    const int shadows = light.shadow->active ? 1 : 0;
    program_ = programs_[shadows], u_ = locations_[shadows], start_ = starts_[shadows], shadowU_ = shadowUs_[shadows];
    if (!program_ || reach_ <= 0) return;
    for (const Terrain* terrain : terrains_) {
        if (!cam.drawsLayer(terrain->object().layer())) continue;
        const GroundCover* cover = terrain->object().getComponent<GroundCover>();
        if (!cover || cover->density <= 0) continue;
        // Far above the ground (the map's camera) no cover is in reach.
        if (eye.y - terrain->heightAt(eye.x, eye.z) > reach_ * 0.5f) continue;
        const GroundTextures& g = texturesOf(*terrain);
        if (g.size < 2) continue;
        const Frustum frustum(viewProj);
        // These point at locals of this call and loop pass, for drawGrid() and grownClumps() to
        // read; they mean nothing once the pass is over.
        frustum_ = &frustum;
        viewProj_ = &viewProj;
        drawn_ = &g;
        ground_ = terrain;
        if (!windRead_) readWind();
        glUseProgram(program_);
        glUniformMatrix4fv(u_.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniform3fv(u_.eye, 1, &eye.x);
        glUniform3fv(u_.cameraPos, 1, &eye.x);
        glUniform3fv(u_.sunDir, 1, &light.sunDirection.x);
        glUniform3fv(u_.sunColor, 1, &light.sunColor.x);
        glUniform3fv(u_.ambient, 1, &light.ambient.x);
        glUniform3fv(u_.fogColor, 1, &light.fogColor.x);
        glUniform3fv(u_.fog, 1, &light.fog.x);
        if (shadows) shadowU_.set(*light.shadow);
        glUniform4fv(u_.terrain, 1, &g.rect.x);
        glUniform1f(u_.terrainSize, float(g.size));
        // Wrapped at 1000 seconds, since a float loses its fine steps as the time grows.
        glUniform1f(u_.time, float(std::fmod(engine_.unscaledTime(), 1000.0)));
        glUniform3fv(u_.wind, 1, &wind_.x);
        glUniform3f(u_.tint, cover->tint.r, cover->tint.g, cover->tint.b);
        glUniform3f(u_.reedColor, cover->reedColor.r, cover->reedColor.g, cover->reedColor.b);
        // The shader's array takes four colours, so further ones are left out; unused places are
        // sent as black and uFlowerCount says how many count.
        const int flowers = int(std::min<std::size_t>(cover->flowers.size(), 4));
        float flowerColors[12] = {};
        for (int i = 0; i < flowers; ++i)
            flowerColors[i * 3] = cover->flowers[i].r, flowerColors[i * 3 + 1] = cover->flowers[i].g, flowerColors[i * 3 + 2] = cover->flowers[i].b;
        glUniform3fv(u_.flowers, 4, flowerColors);
        glUniform1i(u_.flowerCount, flowers);
        glUniform1i(u_.surface, 0);
        glUniform1i(u_.cover, 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, g.cover);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.surface);
        const float density = std::clamp(cover->density, 0.0f, 1.0f);
        const float height = std::max(cover->height, 0.02f);
        // The near grass everywhere it is drawn; at the longest reach a coarser, taller grid
        // carries the meadow out to where the fog and the scatter's tufts take over.
        const float nearReach = std::min(reach_, 13.0f);
        drawGrid(0, kinds_[0].mesh, 0.42f, 0, nearReach, density, height, eye);
        if (reach_ > nearReach) drawGrid(0, kinds_[0].mesh, 1.05f, nearReach * 0.8f, reach_, density, height * 1.25f, eye);
        if (flowers > 0 && cover->flowerAmount > 0)
            drawGrid(1, kinds_[1].mesh, 1.1f, 0, nearReach, std::clamp(cover->flowerAmount, 0.0f, 1.0f) * density, height * 0.9f, eye);
        if (cover->plants > 0)
            drawGrid(2, kinds_[2].mesh, 1.3f, 0, nearReach, std::clamp(cover->plants, 0.0f, 1.0f) * density, height * 0.7f, eye);
        // Reeds ignore the density and the cover's height: they stand 1.5 m tall and reach further
        // than the near grass, up to 24 m.
        if (g.hasReeds && cover->reeds > 0)
            drawGrid(3, kinds_[3].mesh, 0.6f, 0, std::min(reach_ * 1.3f, 24.0f), 0.7f * std::clamp(cover->reeds, 0.0f, 1.0f), 1.5f, eye);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// One kind's grid of `cell`-metre cells round the eye, `start` to `reach` metres out; the cells
// inside a square within `start` are left out of the draw altogether.
void GroundCoverPass::drawGrid(int kind, const Mesh& mesh, float cell, float start, float reach, float chance, float height, vec3 eye) {
    // For near grass, 13 / 0.42 rounds up to 31 cells each way, a side of 63.
    const int half = int(std::ceil(reach / cell));
    const int side = half * 2 + 1;
    // floor rather than a cast, so that cells keep their numbering below zero. Cells are fixed in
    // the world: as the eye moves the grid takes in new ones, and a clump stays where it grew.
    const glm::ivec2 centre(int(std::floor(eye.x / cell)), int(std::floor(eye.z / cell)));
    // 0.7 is just under one over the square root of two, so the square fits within the circle of
    // radius `start`. A start of 10.4 with 1.05 m cells gives 6 cells each way.
    const int hole = start > 0 ? int(std::floor(start * 0.7f / cell)) : -1;
    // Only the rectangle of the grid's blocks the camera sees is drawn: ahead of the hunter,
    // nothing while he looks at the sky.
    constexpr int kBlocks = 8;
    // Rounded up so that eight blocks cover the whole side: 63 cells make blocks of 8, one cell
    // over.
    const int blockCells = (side + kBlocks - 1) / kBlocks;
    // Starts as an empty rectangle; hi.x is still negative below if no block was seen.
    glm::ivec2 lo(kBlocks), hi(-1);
    for (int bz = 0; bz < kBlocks; ++bz)
        for (int bx = 0; bx < kBlocks; ++bx) {
            const vec2 a = vec2(centre - half + glm::ivec2(bx, bz) * blockCells) * cell, b = a + float(blockCells) * cell;
            // Measured to the block's nearest point, so a block goes only if all of it is out of
            // reach.
            if (glm::distance(glm::clamp(vec2(eye.x, eye.z), a, b), vec2(eye.x, eye.z)) > reach) continue;
            float groundLo = 1e30f, groundHi = -1e30f;
            // Four corners and the middle stand in for the ground of the whole block. The half
            // metre added below and above allows for bumps between them, and the top leaves room
            // for the clumps.
            for (vec2 p : {a, b, vec2(a.x, b.y), vec2(b.x, a.y), (a + b) * 0.5f}) {
                float y = ground_->heightAt(p.x, p.y);
                groundLo = std::min(groundLo, y), groundHi = std::max(groundHi, y);
            }
            if (!frustum_->seesBox(vec3(a.x, groundLo - 0.5f, a.y), vec3(b.x, groundHi + height * 2.5f + 0.5f, b.y))) continue;
            lo = glm::min(lo, glm::ivec2(bx, bz)), hi = glm::max(hi, glm::ivec2(bx, bz));
        }
    if (hi.x < 0) return;
    const glm::ivec2 first = centre - half + lo * blockCells;
    // The last block may stick out past the grid: with all blocks seen, min(64, 63) gives 63
    // cells.
    const glm::ivec2 cells = glm::min((hi + 1) * blockCells, glm::ivec2(side)) - lo * blockCells;
    glUniform2i(u_.firstCell, first.x, first.y);
    // Only the row's length is sent; the number of rows follows from the instance count.
    glUniform1i(u_.side, cells.x);
    // An all-zero rectangle means no hole, as no cell is both at least 0 and below 0.
    if (hole > 0) glUniform4i(u_.hole, centre.x - hole, centre.y - hole, centre.x + hole, centre.y + hole);
    else glUniform4i(u_.hole, 0, 0, 0, 0);
    glUniform1f(u_.cell, cell);
    glUniform1f(start_, start);
    glUniform1f(u_.reach, reach);
    glUniform1f(u_.chance, chance);
    glUniform1f(u_.height, height);
    glUniform1i(u_.kind, kind);
    glBindVertexArray(mesh.vao);
    // The index type must match the 32-bit indices the clump builder writes.
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, cells.x * cells.y);
    const glm::ivec4 holeCells = hole > 0 ? glm::ivec4(centre.x - hole, centre.y - hole, centre.x + hole, centre.y + hole) : glm::ivec4(0);
    counter_.draw(mesh.indexCount, grownClumps(*drawn_, {kind, first, cells, holeCells, cell, start, reach, chance, height}, eye));
}

namespace {

// The cell hash and random numbers of cover.vert, bit for bit.
std::uint32_t cellHash(glm::ivec2 c, std::uint32_t k) {
    // Unsigned arithmetic, so negative cells and overflow wrap in a defined way, as they do in the
    // shader. A change to any constant must be made in both places.
    std::uint32_t h = std::uint32_t(c.x) * 374761393u + std::uint32_t(c.y) * 668265263u + k * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// 24 bits fit a float exactly, so the result runs from 0 to 1, both included.
float cellRand(glm::ivec2 c, std::uint32_t k) { return float(cellHash(c, k) & 0xffffffu) / 16777215.0f; }

// A map of `size` samples a side read at world (x, z) with linear filtering, as the texture is.
template <class T>
float sampleLinear(const std::vector<T>& map, int size, vec4 rect, vec2 world, float scale) {
    // Half a sample is taken off because samples sit at the middle of their texels: in a map of 4,
    // the centre gives 1.5, halfway between samples 1 and 2.
    const vec2 t = glm::clamp((world - vec2(rect.x, rect.y)) / vec2(rect.z, rect.w), 0.0f, 1.0f) * float(size) - 0.5f;
    const glm::ivec2 i0 = glm::clamp(glm::ivec2(glm::floor(t)), 0, size - 1), i1 = glm::min(i0 + 1, size - 1);
    const vec2 f = glm::clamp(t - glm::floor(t), 0.0f, 1.0f);
    auto at = [&](int x, int z) { return float(map[std::size_t(z) * std::size_t(size) + std::size_t(x)]) * scale; };
    return glm::mix(glm::mix(at(i0.x, i0.y), at(i1.x, i0.y), f.x), glm::mix(at(i0.x, i1.y), at(i1.x, i1.y), f.x), f.y);
}

}  // namespace

// The clumps of a grid that cover.vert lets grow and keeps in view, worked out as it does,
// so that the frame's figures count the cover drawn rather than every cell sent (most of a
// grid collapses: beyond the reach, off the grass, left to chance).
int GroundCoverPass::grownClumps(const GroundTextures& g, const Grid& grid, vec3 eye) const {
    // Walks the same cells in the same order of tests as the shader. A rule changed in only one of
    // them makes the count drift from the picture without changing what is drawn.
    if (g.grass.empty()) return 0;
    const std::uint32_t kind = std::uint32_t(grid.kind);
    const float margin = grid.height * 2 + grid.cell;
    int grown = 0;
    for (int z = 0; z < grid.cells.y; ++z)
        for (int x = 0; x < grid.cells.x; ++x) {
            const glm::ivec2 cell = grid.first + glm::ivec2(x, z);
            // The far edges are left out: a hole from -6 to 6 covers cells -6 to 5.
            if (cell.x >= grid.hole.x && cell.y >= grid.hole.y && cell.x < grid.hole.z && cell.y < grid.hole.w) continue;
            // A random spot within the cell hides the grid. Each kind has eight numbers of its own
            // to draw from, so grass and flowers in one cell don't land on the same spot.
            const vec2 base = (vec2(cell) + vec2(cellRand(cell, kind * 8 + 1), cellRand(cell, kind * 8 + 2))) * grid.cell;
            const vec2 uv = (base - vec2(g.rect.x, g.rect.y)) / vec2(g.rect.z, g.rect.w);
            if (uv.x < 0 || uv.y < 0 || uv.x > 1 || uv.y > 1) continue;
            const float far = glm::distance(base, vec2(eye.x, eye.z));
            if (far >= grid.reach) continue;
            // Full up to 0.55 of the reach, then fading to nothing at its end; a grid with a start
            // also fades in, from 0.8 of the start.
            const float reach = (1 - glm::smoothstep(grid.reach * 0.55f, grid.reach, far)) *
                                (grid.start > 0 ? glm::smoothstep(grid.start * 0.8f, grid.start, far) : 1.0f);
            if (reach <= 0) continue;
            // Distance thins the cover as well: with a chance of 0.8, the odds fall from 0.8 near
            // the eye toward 0.28 at the edge.
            const float roll = cellRand(cell, kind * 8 + 3), odds = grid.chance * (0.35f + 0.65f * reach);
            // Turns away most hopeless cells before the costlier map lookup.
            if (roll > odds) continue;
            // Reeds also need their patch to be chosen: the integer division gives cells 7 to 13
            // one shared number. Below 0.35 the patch stays empty and above 0.65 it takes the
            // map's full amount.
            const float amount = grid.kind == 3 ? sampleLinear(g.reeds, g.size, g.rect, base, 1.0f) *
                                                      glm::smoothstep(0.35f, 0.65f, cellRand(cell / 7, 91))
                                                : sampleLinear(g.grass, g.size, g.rect, base, 1.0f / 255.0f);
            // The same roll is compared again: with half the grass and odds of 0.8, a clump grows
            // if it rolled 0.4 or less.
            if (roll > amount * odds) continue;
            // Tests one point at half the clump's height, with a wide margin so that clumps partly
            // in view at the edges still count.
            const vec4 clip = *viewProj_ * vec4(base.x, ground_->heightAt(base.x, base.y) + grid.height * 0.5f, base.y, 1);
            if (clip.w < -margin || std::abs(clip.x) > clip.w + margin * 4 || std::abs(clip.y) > clip.w + margin * 4) continue;
            ++grown;
        }
    return grown;
}

}  // namespace ws::gl
