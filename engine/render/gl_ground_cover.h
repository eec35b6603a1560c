// The ground cover pass: grass, flowers, low plants and reeds grown on the GPU round the eye
// from a terrain's GroundMaps (see cover.vert), a few instanced draws per camera. It also
// keeps each terrain's surface map on the GPU for the water's shore.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/gl_objects.h"
#include "engine/render/gl_shadow_map.h"

namespace ws {
class GroundCover;
class Terrain;
class Water;
}  // namespace ws

namespace ws::gl {

// A terrain's maps as textures, for the shaders that include ground_sample.glsl.
struct GroundTextures {
    const Terrain* terrain = nullptr;
    GLuint surface = 0, cover = 0;
    vec4 rect{0};  // origin x, z; size x, z
    int size = 0;  // samples a side
    bool hasWater = false, hasReeds = false;
    // What the cover reads of the maps, kept on the CPU too so the frame's figures can count
    // the clumps that grow instead of the cells sent: grass 0..255 and reed beds 0..1 a sample.
    std::vector<std::uint8_t> grass;
    std::vector<float> reeds;
};

struct CoverLight {
    vec3 sunDirection, sunColor, ambient;
    vec3 fogColor;
    vec3 fog;  // start, end, on
    const ShadowMap* shadow;
};

class GroundCoverPass {
public:
    GroundCoverPass(Engine& engine, DrawCounter& counter);
    ~GroundCoverPass();
    GroundCoverPass(const GroundCoverPass&) = delete;
    GroundCoverPass& operator=(const GroundCoverPass&) = delete;

    // This frame's terrains and waters; cover reaches `reach` metres round the eye (0: none).
    void gather(const std::vector<Terrain*>& terrains, const std::vector<Water*>& waters, float reach);
    void draw(const Camera& cam, const mat4& viewProj, vec3 eye, const CoverLight& light);
    // The maps of the first terrain under the waters (null when there is none), for the shore.
    const GroundTextures* waterGround();
    // For the water program in use (its shore variant): the bed under the waters on texture
    // unit 2, for the shallows and the foam at the shore.
    void bindWaterBed(GLuint program);
    void sceneEnding();

private:
    struct Kind {
        Mesh mesh;
    };
    GroundTextures& texturesOf(const Terrain& terrain);
    void readWind();
    void drawGrid(int kind, const Mesh& mesh, float cell, float start, float reach, float chance, float height, vec3 eye);
    struct Grid {
        int kind;
        glm::ivec2 first, cells;
        glm::ivec4 hole;
        float cell, start, reach, chance, height;
    };
    int grownClumps(const GroundTextures& g, const Grid& grid, vec3 eye) const;

    Engine& engine_;
    DrawCounter& counter_;
    // The program in use and where its uniforms are: [0] without the sun's shadows, [1] with
    // them (soft), chosen by whether the map is drawn.
    GLuint program_ = 0, programs_[2] = {0, 0};
    struct Locations {
        GLint viewProj, eye, surface, cover, terrain, terrainSize, firstCell, side, hole, cell, reach, chance, height, kind,
            tint, flowers, flowerCount, reedColor, wind, time, sunDir, sunColor, ambient, cameraPos, fogColor, fog;
    } u_{}, locations_[2]{};
    GLint start_ = -1, starts_[2] = {-1, -1};
    GLuint waterProgram_ = 0;
    GLint waterSurface_ = -1, waterTerrain_ = -1, waterTerrainSize_ = -1;
    ShadowUniforms shadowU_, shadowUs_[2];
    const Frustum* frustum_ = nullptr;  // of the camera being drawn
    const mat4* viewProj_ = nullptr;
    const GroundTextures* drawn_ = nullptr;  // the maps of the terrain being drawn
    const Terrain* ground_ = nullptr;
    Kind kinds_[4];  // grass, flowers, low plants, reeds
    std::vector<std::unique_ptr<GroundTextures>> textures_;
    std::vector<const Terrain*> terrains_;
    std::vector<const Water*> waters_;
    float reach_ = 0;
    vec3 wind_{1, 0, 0.3f};
    bool windRead_ = false;
};

}  // namespace ws::gl
