// The GPU renderer's passes, each with its own programs and buffers:
// - WorldPass: what the cameras see (terrain, instanced meshes, the sky, blob shadows, water,
//   particles), gathered once a frame and drawn per camera;
// - ImagePass: full-screen copies through a content shader's material (night vision);
// - InterfacePass: the interface's quads and text on top of the finished picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/backend.h"
#include "engine/render/gl_ground_cover.h"
#include "engine/render/gl_shadow_map.h"
#include "engine/render/gl_mesh_cache.h"
#include "engine/ui/interface_draw.h"
#include "engine/render/text.h"

namespace ws {
class MeshRenderer;
class ParticleSystem;
class Water;
}  // namespace ws

namespace ws::gl {

class WorldPass {
public:
    WorldPass(Engine& engine, MeshCache& meshes, DrawCounter& counter);
    ~WorldPass();
    WorldPass(const WorldPass&) = delete;
    WorldPass& operator=(const WorldPass&) = delete;

    // What the frame's cameras may draw, with the scene's look and lights; blob shadows only
    // with `shadows`.
    void gather(RenderSystem& system, SceneLook& look, const QualityLevel& quality);
    // `cam`'s view of the gathered world into `into`. Coarser forms are chosen as if drawn
    // at the screen's size, `renderScale` times the target's.
    void draw(Camera& cam, Target& into, float renderScale);
    void sceneEnding() {
        drawables_.clear();
        cover_.sceneEnding();
        // Each scene starts its sky over, so that its pictures do not depend on the scene before.
        shownSkyValid_ = false;
        nextSkyFace_ = -1;
    }

private:
    struct LitProgram {
        GLuint id = 0;
        Uniforms u;
        ShadowUniforms shadow;
    };
    struct Drawable {
        const MeshRenderer* renderer;
        Mesh* mesh;
        mat4 world;
        vec3 centre;  // world bounding sphere
        float radius;
        float girth;  // the radius a coarser form is chosen by
        int layer;
    };
    struct Blob {
        vec3 centre;
        float radius;
        float strength;
        int layer;
    };
    struct Body {
        const GameObject* key;
        vec2 lo, hi;
        float bottom;
        int layer;
        std::size_t order;  // the drawable's place, so merging keeps the first part's layer
    };
    static constexpr int kMaxLights = 4;
    struct LightSet {
        vec3 sunDirection;
        vec3 sunColor;
        int count = 0;
        vec4 position[kMaxLights];
        vec4 direction[kMaxLights];
        vec3 color[kMaxLights];
    };

    static constexpr int kCloudTextureSize = 1024;
    static constexpr int kSkyCubeSize = 512;
    static constexpr float kSkyTurnStep = 0.25f;  // degrees of the clouds' turn between two drawings of the sky
    // What a sky cube is drawn with.
    struct SkyLook {
        vec3 top{-1}, horizon{-1}, fog{-1}, towardSun{0}, sunColor{-1};
        float rotation = 0;
        bool night = false;
    };
    void bakeClouds();
    void refreshSky();
    void bakeSkyFace(GLuint cube, int face, const SkyLook& look);
    static bool sameLight(const SkyLook& a, const SkyLook& b);  // all but the turn
    static void setSkyUniforms(const Uniforms& u, const SkyLook& look);
    void addLight(const Light& light);
    void gatherBlobs();
    void drawShadowMap(const QualityLevel& quality);
    void setFog(const Uniforms& u, vec3 cameraPos);
    // Binds the lit program for terrains (`ground`) or meshes with this frame's light.
    const LitProgram& useLit(int shadow, bool ground, const mat4& viewProj, vec3 eye);
    // The shadow detail for what lies `distance` metres (at the nearest) from the eye within
    // `radius` of `centre`, at `pixelsPerRadius` (pixels a metre covers one metre away).
    int shadowDetail(vec3 centre, float radius, float distance, float pixelsPerRadius) const;
    void drawTerrains(const Camera& cam, const Frustum& frustum, const mat4& viewProj, float pixelsPerRadius);
    void batchMeshes(const Camera& cam, const Frustum& frustum, vec3 eye, float pixelsPerRadius, float formPixelsPerRadius);
    void drawBatches(bool translucent, const mat4& viewProj, vec3 eye);
    void drawSky(const mat4& viewProj, vec3 eye);
    void drawBlobs(const Camera& cam, const mat4& viewProj, const Frustum& frustum, vec3 eye);
    void drawWater(const Camera& cam, const mat4& viewProj, vec3 eye);
    void drawParticles(const Camera& cam, const mat4& viewProj);

    Engine& engine_;
    MeshCache& meshes_;
    DrawCounter& counter_;
    RenderSystem* system_ = nullptr;
    SceneLook* look_ = nullptr;
    GLuint emptyVao_ = 0;
    // The lit programs: [the sun's shadow: none, one tap, four][with the ground's close-up
    // detail, for terrains]. With the map drawn, each instance and terrain patch is drawn with
    // the least its pixels need: none beyond the map, one tap where a texel of the map is
    // smaller than half a pixel, four nearer.
    enum ShadowDetail { kNoShadow, kOneTap, kSoftShadow };
    LitProgram lit_[3][2];
    bool sunShadows_ = false;  // the map is drawn this frame
    GLuint waterShoreProgram_ = 0;
    Uniforms waterShoreU_;
    GLuint skyProgram_ = 0, skyPerPixelProgram_ = 0, blobProgram_ = 0, particleProgram_ = 0, waterProgram_ = 0;
    Uniforms skyU_, skyPerPixelU_, blobU_, particleU_, waterU_;
    Mesh blobMesh_, particleQuad_;
    GLuint particleInstances_ = 0;
    GLuint cloudTexture_ = 0;
    GLuint skyBakeProgram_ = 0, skyCubes_[2] = {0, 0}, skyFramebuffer_ = 0;
    Uniforms skyBakeU_;
    SkyLook skyLook_;                 // this frame's
    SkyLook shownSky_, bakingSky_;    // in the shown cube, in the one being drawn
    int frontCube_ = 0;               // the shown one
    int nextSkyFace_ = -1;            // of the cube being drawn; -1: none is
    bool shownSkyValid_ = false;
    bool skyFromCube_ = false;        // this frame
    struct Classes {
        const ClassInfo *meshRenderer = nullptr, *terrain = nullptr, *particles = nullptr, *water = nullptr;
    } classes_;

    // Gathered once per frame, reused frame after frame.
    std::vector<Drawable> drawables_;
    std::vector<Terrain*> terrains_;
    std::vector<Water*> waters_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Blob> blobs_;
    bool groundDetail_ = false;  // the ground's close-up detail, by the graphics quality
    std::vector<Body> bodies_;  // one entry per shadow-casting part, merged per key after sorting
    std::vector<float> scratchFloats_;
    std::vector<int> chunkDetail_;  // per terrain patch: its shadow detail, -1 out of view
    LightSet lights_;
    GroundCoverPass cover_;
    ShadowMap shadow_;
};

class ImagePass {
public:
    ImagePass(Engine& engine, DrawCounter& counter);
    ~ImagePass();
    ImagePass(const ImagePass&) = delete;
    ImagePass& operator=(const ImagePass&) = delete;

    // Draws `src` into `dst` through `m`'s shader with its parameters, or copies it when `m`
    // is null or its shader does not compile.
    void blit(RenderImage& src, RenderImage& dst, Material* m);

private:
    // Per material, where each of its parameters goes in the program it was last drawn with
    // (null: the program does not declare it); looked up again only when either changes.
    struct MaterialSlots {
        std::uint64_t layout = 0;
        const PassProgram* pass = nullptr;
        std::vector<const PassProgram::Slot*> floats, vectors;
    };
    const PassProgram& programFor(const Shader& shader);
    const MaterialSlots& slotsOf(const Material& m, const PassProgram& pass);

    Engine& engine_;
    DrawCounter& counter_;
    GLuint emptyVao_ = 0;
    PassProgram copy_;
    std::map<const Shader*, PassProgram> programs_;
    std::unordered_map<const Material*, MaterialSlots> slots_;
};

// Render textures by name, for the interface's pictures.
using NamedTargets = std::map<std::string, std::unique_ptr<Target>, std::less<>>;

class InterfacePass {
public:
    InterfacePass(Engine& engine, DrawCounter& counter);
    ~InterfacePass();
    InterfacePass(const InterfacePass&) = delete;
    InterfacePass& operator=(const InterfacePass&) = delete;

    // Draws `items` in order over what `into` holds; a picture of a texture not in `pictures`
    // is left out.
    void draw(RenderSystem& system, const std::vector<InterfaceItem>& items, const Target& into, const NamedTargets& pictures);

private:
    struct Vertex {
        vec2 position, uv;
        vec4 color;
        vec4 shape;
        vec3 style;
    };
    void quad(const ScreenRect& r, Color color, float radius, float mode, float fill);
    void text(RenderSystem& system, const InterfaceItem& item);
    bool ensureFont(RenderSystem& system, bool bold);
    void useTexture(GLuint texture);
    void flush();

    DrawCounter& counter_;
    GLuint program_ = 0;
    Uniforms u_;
    Mesh mesh_;
    GLuint whiteTexture_ = 0, texture_ = 0;
    FontAtlas fonts_[2];
    GLuint fontTextures_[2] = {0, 0};
    bool fontTried_[2] = {false, false};
    std::vector<Vertex> vertices_;
    std::vector<FontAtlas::Quad> glyphs_;
};

}  // namespace ws::gl
