#include "engine/render/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/world/mesh_renderer.h"
#include "engine/world/terrain.h"
#include "engine/ui/ui.h"
#include "engine/world/water.h"
#include "engine/fx/particles.h"
#include "engine/render/meshes.h"
#include "engine/render/text.h"
#include "engine/shape/library.h"

namespace ws {

namespace {

constexpr int kMaxLights = 4;
constexpr int kTargetTextureSize = 512;

// ---------------------------------------------------------------- shaders

const char* kFullscreenVs = R"(#version 300 es
out vec2 uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The sky: a full-screen triangle on the far plane, drawn after the opaque world with the
// depth test, so its costly shading runs only where nothing else covers the screen.
const char* kSkyVs = R"(#version 300 es
out vec2 uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

const char* kCopyFs = R"(#version 300 es
precision mediump float;
in vec2 uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }
)";

const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in float iUnlit;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out float vUnlit;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vColor = aColor * iColor;
    vUnlit = iUnlit;
    gl_Position = uViewProj * world;
}
)";

const char* kFogGlsl = R"(
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on
vec3 applyFog(vec3 c, vec3 world) {
    float f = clamp((length(world - uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0) * uFog.z;
    return mix(c, uFogColor, f * f * (3.0 - 2.0 * f));
}
)";

const char* kLitFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in float vUnlit;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec4 uLightPos[4];    // xyz, range
uniform vec4 uLightDir[4];    // xyz, cosine of the half angle (-2 for a point light)
uniform vec3 uLightColor[4];
out vec4 fragColor;
void main() {
    vec3 base = vColor.rgb;
    vec3 c = base;
    if (vUnlit < 0.5) {
        vec3 n = normalize(vNormal);
        // Wrapped diffuse and a sky/ground ambient keep the shaded side readable.
        float sun = max((dot(n, -uSunDir) + 0.2) / 1.2, 0.0);
        vec3 ambient = uAmbient * mix(0.65, 1.1, 0.5 + 0.5 * n.y);
        vec3 light = ambient + uSunColor * sun;
        for (int i = 0; i < 4; ++i) {
            if (i >= uLightCount) break;
            vec3 d = uLightPos[i].xyz - vWorld;
            float dist = length(d);
            vec3 l = d / max(dist, 1e-4);
            float fall = clamp(1.0 - dist / uLightPos[i].w, 0.0, 1.0);
            float cone = uLightDir[i].w < -1.5 ? 1.0
                : smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.25), dot(-l, uLightDir[i].xyz));
            light += uLightColor[i] * max(dot(n, l), 0.0) * fall * fall * cone;
        }
        c = base * light;
        // Soft shoulder: sunlit colours stay saturated instead of clipping to flat tones.
        c = c * 1.12 / (1.0 + 0.3 * c);
    }
    fragColor = vec4(applyFog(c, vWorld), vColor.a);
}
)";

const char* kSkyFs = R"(
in vec2 uv;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uTowardSun;
uniform vec3 uSunColor;
uniform float uRotation;
out vec4 fragColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 5; ++i) { v += a * noise(p); p = p * 2.03 + 17.0; a *= 0.5; }
    return v;
}
void main() {
    vec4 far = uInvViewProj * vec4(uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    float up = dir.y;
    vec3 c = mix(uHorizon, uTop, pow(clamp(up, 0.0, 1.0), 0.55));
    if (up < 0.0) c = mix(uHorizon, uFogColor * 0.9, clamp(-up * 4.0, 0.0, 1.0));
    float s = max(dot(dir, uTowardSun), 0.0);
    c += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.18);
    if (up > 0.0) {
        float a = radians(uRotation);
        vec2 p = dir.xz / (up + 0.12);
        p = mat2(cos(a), -sin(a), sin(a), cos(a)) * p * 1.3;
        float n = fbm(p + 3.0);
        float cloud = smoothstep(0.5, 0.78, n) * smoothstep(0.0, 0.3, up);
        // Clouds are lit by the sky around them: white by day, dim grey under the moon.
        float daylight = min(1.0, max(max(uHorizon.r, uHorizon.g), uHorizon.b) * 1.3 + 0.04);
        vec3 cloudColor = mix(vec3(1.0), uHorizon, 0.25) * (0.85 + 0.25 * s) * daylight;
        c = mix(c, cloudColor, cloud * 0.85);
    }
    fragColor = vec4(c, 1.0);
}
)";

const char* kBlobVs = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aShade;  // offset from the blob's centre in radii (xy), strength
uniform mat4 uViewProj;
out vec3 vShade;
void main() {
    vShade = aShade;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* kBlobFs = R"(#version 300 es
precision mediump float;
in vec3 vShade;
out vec4 fragColor;
void main() {
    float r = length(vShade.xy);
    fragColor = vec4(0.05, 0.07, 0.04, (1.0 - smoothstep(0.25, 1.0, r)) * vShade.z);
}
)";

const char* kParticleVs = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec3 world = iPositionSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPositionSize.w;
    vCorner = aCorner;
    vColor = iColor;
    vWorld = world;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* kParticleFs = R"(
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() {
    float r = length(vCorner) * 2.0;
    float a = vColor.a * (1.0 - smoothstep(0.4, 1.0, r));
    if (a < 0.004) discard;
    fragColor = vec4(applyFog(vColor.rgb, vWorld), a);
}
)";

// Water: one quad per surface, from gl_VertexID; ripples are two crossing sine swells.
const char* kWaterVs = R"(#version 300 es
uniform mat4 uViewProj;
uniform vec4 uRect;  // centre x, z, half x, half z
uniform float uLevel;
out vec3 vWorld;
void main() {
    const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
    vec2 c = corners[gl_VertexID];
    vWorld = vec3(uRect.x + c.x * uRect.z, uLevel, uRect.y + c.y * uRect.w);
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)";

// Fresnel: looking down shows the water's own colour and lets the bed through; at a grazing
// angle it mirrors the sky, with the sun's glint on the ripples.
const char* kWaterFs = R"(
in vec3 vWorld;
uniform vec3 uDeep;
uniform vec3 uShallow;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform float uTime;
out vec4 fragColor;
void main() {
    vec2 p = vWorld.xz;
    vec3 n = normalize(vec3(0.05 * sin(p.x * 0.9 + uTime * 1.3) + 0.03 * sin(p.y * 2.1 + p.x * 0.7 - uTime * 1.7), 1.0,
                            0.05 * cos(p.y * 0.8 + uTime * 1.1) + 0.03 * cos(p.x * 1.9 - p.y * 0.6 + uTime * 1.9)));
    vec3 view = normalize(vWorld - uCameraPos);
    float facing = clamp(-dot(view, n), 0.0, 1.0);
    float fresnel = 0.04 + 0.96 * pow(1.0 - facing, 5.0);
    vec3 r = reflect(view, n);
    vec3 sky = mix(uHorizon, uTop, pow(clamp(r.y, 0.0, 1.0), 0.55));
    float light = clamp(dot(uAmbient, vec3(0.33)) * 1.4 + max(-uSunDir.y, 0.0) * dot(uSunColor, vec3(0.33)), 0.0, 1.2);
    vec3 body = mix(uShallow, uDeep, 0.6 + 0.4 * facing) * light;
    vec3 c = mix(body, sky, fresnel);
    c += uSunColor * pow(max(dot(r, -uSunDir), 0.0), 180.0) * 1.5;
    float alpha = mix(0.72, 0.97, fresnel);
    fragColor = vec4(applyFog(c, vWorld), alpha);
}
)";

const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;  // local x, y (pixels from the centre), half width, half height
layout(location = 4) in vec3 aStyle;  // corner radius (-1 circle, -2 star), texture mode (3 + t: an outline t wide), fill edge x
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec3 vStyle;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vStyle = aStyle;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec3 vStyle;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    float outline = vStyle.y > 2.5 ? vStyle.y - 3.0 : 0.0;
    if (outline > 0.0) {}
    else if (vStyle.y > 1.5) c *= texture(uTexture, vUv);
    else if (vStyle.y > 0.5) c.a *= texture(uTexture, vUv).r;
    vec2 local = vShape.xy, half_ = vShape.zw;
    float d;
    if (vStyle.x < -1.5) {
        // A five-pointed star filling the smaller side, point up.
        const vec2 k1 = vec2(0.809016994, -0.587785252);
        const vec2 k2 = vec2(-0.809016994, -0.587785252);
        float r = min(half_.x, half_.y);
        vec2 p = vec2(abs(local.x), local.y + 0.1 * r);
        p -= 2.0 * max(dot(k1, p), 0.0) * k1;
        p -= 2.0 * max(dot(k2, p), 0.0) * k2;
        p.x = abs(p.x);
        p.y -= r;
        vec2 ba = 0.45 * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
        float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
        d = length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
    } else if (vStyle.x < 0.0) {
        d = length(local) - min(half_.x, half_.y);
    } else {
        vec2 q = abs(local) - half_ + vStyle.x;
        d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vStyle.x;
    }
    if (outline > 0.0) d = abs(d + outline * 0.5) - outline * 0.5;
    c.a *= clamp(0.5 - d, 0.0, 1.0) * clamp(vStyle.z - local.x + 0.5, 0.0, 1.0);
    fragColor = c;
}
)";

std::string header(bool withFog) {
    std::string s = "#version 300 es\nprecision highp float;\n";
    if (withFog) s += kFogGlsl;
    return s;
}

// ---------------------------------------------------------------- GPU objects

struct Target {
    RenderImage image{0, 0};
    GLuint depth = 0;
};

struct Instance {
    mat4 model;
    vec4 color;
    float unlit;
};

// How a mesh's coarser form is chosen: by its bounding sphere, or by the girth of a primitive
// round about its y axis (cylinder, cone) or every way (sphere, capsule).
enum class Roundness { Bounds, AroundY, AllWays };

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    vec3 halfExtent{0.5f};
    vec3 boundsCentre{0};  // a sphere holding the mesh, in its own space
    float boundsRadius = 0.87f;
    std::vector<MeshChunk> chunks;  // terrain patches
    // This camera's instances of the mesh, filled and drawn per camera (storage kept).
    std::vector<Instance> batch;
    bool translucent = false;
    // Coarser forms, for when the mesh covers few pixels (null: none), and the widths in
    // pixels below which each is drawn.
    GpuMesh* coarser[2] = {nullptr, nullptr};
    float formPixels[2] = {0, 0};
    Roundness round = Roundness::Bounds;
};
constexpr int kCoarserForms = 2;
// Below these widths a round primitive is drawn with 12 and then 8 sides instead of 24: the
// outline then strays from the circle by under a pixel.
constexpr float kPrimitiveFormPixels[kCoarserForms] = {48, 16};
// A shape is meshed with about 30 cells across; with cells two and three times as wide its
// facets stay under 4 pixels below these widths.
constexpr float kShapeFormPixels[kCoarserForms] = {60, 40};
// A coarser form must span this share of the full one's box on every axis.
constexpr float kFormOutline = 0.9f;

// The six planes of a camera's view volume, from its view-projection matrix (pointing in).
struct Frustum {
    vec4 planes[6];
    explicit Frustum(const mat4& m) {
        vec4 row[4];
        for (int i = 0; i < 4; ++i) row[i] = vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
        for (int i = 0; i < 3; ++i) {
            planes[2 * i] = row[3] + row[i];
            planes[2 * i + 1] = row[3] - row[i];
        }
        for (vec4& p : planes) p /= std::max(glm::length(vec3(p)), 1e-12f);
    }
    bool seesSphere(vec3 centre, float radius) const {
        for (const vec4& p : planes)
            if (glm::dot(vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
    bool seesBox(vec3 lo, vec3 hi) const {
        for (const vec4& p : planes) {
            vec3 far(p.x > 0 ? hi.x : lo.x, p.y > 0 ? hi.y : lo.y, p.z > 0 ? hi.z : lo.z);
            if (glm::dot(vec3(p), far) + p.w < 0) return false;
        }
        return true;
    }
};

// Uniform locations of a built-in program, looked up once after linking (-1: not declared).
struct Uniforms {
    GLint viewProj = -1, sunDir = -1, sunColor = -1, ambient = -1, lightCount = -1, lightPos = -1, lightDir = -1,
          lightColor = -1, cameraPos = -1, fogColor = -1, fog = -1, invViewProj = -1, top = -1, horizon = -1,
          towardSun = -1, rotation = -1, right = -1, up = -1, screen = -1, texture = -1, time = -1, rect = -1, level = -1,
          deep = -1, shallow = -1;
    explicit Uniforms(GLuint p = 0) {
        if (!p) return;
        auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
        viewProj = at("uViewProj"), sunDir = at("uSunDir"), sunColor = at("uSunColor"), ambient = at("uAmbient");
        lightCount = at("uLightCount"), lightPos = at("uLightPos"), lightDir = at("uLightDir"), lightColor = at("uLightColor");
        cameraPos = at("uCameraPos"), fogColor = at("uFogColor"), fog = at("uFog"), invViewProj = at("uInvViewProj");
        top = at("uTop"), horizon = at("uHorizon"), towardSun = at("uTowardSun"), rotation = at("uRotation");
        right = at("uRight"), up = at("uUp"), screen = at("uScreen"), texture = at("uTexture"), time = at("uTime");
        rect = at("uRect"), level = at("uLevel"), deep = at("uDeep"), shallow = at("uShallow");
    }
};

// A full-screen pass program and its active uniforms (name, location, type), listed once.
struct PassProgram {
    GLuint program = 0;  // 0: does not compile
    GLint mainTex = -1, time = -1, screenParams = -1;
    struct Slot {
        std::string name;
        GLint location;
        GLenum type;
    };
    std::vector<Slot> slots;
    const Slot* slot(std::string_view name) const {
        for (const Slot& s : slots)
            if (s.name == name) return &s;
        return nullptr;
    }
    void locate() {
        if (!program) return;
        mainTex = glGetUniformLocation(program, "_MainTex");
        time = glGetUniformLocation(program, "_Time");
        screenParams = glGetUniformLocation(program, "_ScreenParams");
        GLint count = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char buffer[128];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program, GLuint(i), sizeof buffer, nullptr, &size, &type, buffer);
            GLint location = glGetUniformLocation(program, buffer);
            if (location >= 0) slots.push_back({buffer, location, type});
        }
    }
};

struct UiVertex {
    vec2 position, uv;
    vec4 color;
    vec4 shape;
    vec3 style;
};

struct LightSet {
    vec3 sunDirection;
    vec3 sunColor;
    int count = 0;
    vec4 position[kMaxLights];
    vec4 direction[kMaxLights];
    vec3 color[kMaxLights];
};

}  // namespace

struct GlRenderer::Impl {
    Engine& engine;
    RenderSystem* system = nullptr;
    GLuint emptyVao = 0;
    GLuint waterProgram = 0;
    std::vector<Water*> waters;
    GLuint copyProgram = 0, litProgram = 0, skyProgram = 0, blobProgram = 0, particleProgram = 0, uiProgram = 0;
    Uniforms litU, skyU, blobU, particleU, uiU, waterU;
    PassProgram copyPass;
    std::map<const Shader*, PassProgram> materialPrograms;
    // Per material, where each of its parameters goes in the program it was last drawn with
    // (null: the program does not declare it); looked up again only when either changes.
    struct MaterialSlots {
        std::uint64_t layout = 0;
        const PassProgram* pass = nullptr;
        std::vector<const PassProgram::Slot*> floats, vectors;
    };
    std::unordered_map<const Material*, MaterialSlots> materialSlots;
    RenderStats stats;  // of the frame being drawn; the engine keeps the last finished one
    // The classes the renderer visits, resolved once; their enabled components are the engine's lists.
    struct Classes {
        const ClassInfo *meshRenderer = nullptr, *terrain = nullptr, *particles = nullptr, *canvas = nullptr;
        const ClassInfo *rect = nullptr, *button = nullptr, *image = nullptr, *rawImage = nullptr, *slider = nullptr,
                        *joystick = nullptr, *text = nullptr, *refreshRate = nullptr;
    } classes;
    std::uint64_t frameNumber = 0;                            // frames rendered, from 1
    std::unordered_map<const Camera*, std::uint64_t> drawnAt;  // the frame each camera last drew
    std::map<std::string, GpuMesh, std::less<>> primitives;
    // Generated meshes ("model:<name>"), one per distinct shape however many names share it.
    std::map<const ShapeMesh*, GpuMesh> generated;
    std::map<std::string, GpuMesh*, std::less<>> generatedByName;
    std::vector<GpuMesh*> meshOrder;  // every mesh drawMeshes walks
    std::vector<std::shared_ptr<const ShapeMesh>> keptShapes;  // keeps the keys of `generated` alive
    std::set<std::string, std::less<>> unknownMeshes;
    GLuint instanceVbo = 0;
    struct TerrainMesh {
        Ref<Terrain> terrain;
        GpuMesh mesh;
    };
    std::vector<TerrainMesh> terrainMeshes;
    Target screen, passSource, scratchA, scratchB;
    Target scaledView;  // the 3D view below full resolution (render scale), scaled up into `screen`
    float renderScale = 1;  // this frame's, from the graphics quality
    bool shadows = true;
    std::map<std::string, std::unique_ptr<Target>, std::less<>> targets;

    GpuMesh blobMesh, particleQuad, uiMesh;
    GLuint particleInstances = 0;

    FontAtlas fonts[2];
    GLuint fontTextures[2] = {0, 0};
    bool fontTried[2] = {false, false};
    GLuint whiteTexture = 0;

    // Gathered once per frame, reused frame after frame.
    struct Drawable {
        const MeshRenderer* renderer;
        GpuMesh* mesh;
        mat4 world;
        vec3 centre;  // world bounding sphere
        float radius;
        float girth;  // the radius a coarser form is chosen by
        int layer;
    };
    std::vector<Camera*> cameras;
    std::vector<Drawable> drawables;
    std::vector<Terrain*> terrains;
    std::vector<ParticleSystem*> particles;
    std::vector<Canvas*> canvases;
    std::vector<std::pair<const std::string*, vec2>> shownSizes;  // render texture name, widget size
    std::vector<Component*> hooks;
    struct Blob {
        vec3 centre;
        float radius;
        float strength;
        int layer;
    };
    std::vector<Blob> blobs;
    struct Body {
        const GameObject* key;
        vec2 lo, hi;
        float bottom;
        int layer;
        std::size_t order;  // the drawable's place, so merging keeps the first part's layer
    };
    std::vector<Body> bodies;  // one entry per shadow-casting part, merged per key after sorting
    std::vector<float> scratchFloats;
    std::vector<UiVertex> ui;
    std::vector<FontAtlas::Quad> glyphs;
    GLuint uiTexture = 0;
    LightSet lights;
    SceneLook* look = nullptr;
    int drawCalls = 0;  // this frame's, for the budget the benchmarks watch
    int lastViewWidth = 0, lastViewHeight = 0;

    explicit Impl(Engine& e) : engine(e) {}

    // ------------------------------------------------------------ setup

    GLuint compile(GLenum type, const std::string& source, std::string& log) {
        GLuint s = glCreateShader(type);
        const char* text = source.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char buffer[2048];
            glGetShaderInfoLog(s, sizeof buffer, nullptr, buffer);
            log = buffer;
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    GLuint link(const std::string& vs, const std::string& fs, std::string& log) {
        GLuint v = compile(GL_VERTEX_SHADER, vs, log);
        if (!v) return 0;
        GLuint f = compile(GL_FRAGMENT_SHADER, fs, log);
        if (!f) {
            glDeleteShader(v);
            return 0;
        }
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char buffer[2048];
            glGetProgramInfoLog(p, sizeof buffer, nullptr, buffer);
            log = buffer;
            glDeleteProgram(p);
            return 0;
        }
        return p;
    }

    GLuint builtIn(const char* what, const std::string& vs, const std::string& fs) {
        std::string log;
        GLuint p = link(vs, fs, log);
        if (!p) engine.log().line(std::string("renderer: built-in ") + what + " shader does not compile: " + log);
        return p;
    }

    void init() {
        glGenVertexArrays(1, &emptyVao);
        // Generated meshes are drawn here, so loads make them on the loader's thread.
        if (auto* shapes = engine.subsystem<ShapeLibrary>()) shapes->setPrepareOnLoad(true);
        copyProgram = builtIn("copy", kFullscreenVs, kCopyFs);
        litProgram = builtIn("lit", kLitVs, header(true) + kLitFs);
        skyProgram = builtIn("sky", kSkyVs, header(true) + kSkyFs);
        blobProgram = builtIn("shadow", kBlobVs, kBlobFs);
        particleProgram = builtIn("particle", kParticleVs, header(true) + kParticleFs);
        waterProgram = builtIn("water", kWaterVs, header(true) + kWaterFs);
        uiProgram = builtIn("interface", kUiVs, kUiFs);
        litU = Uniforms(litProgram), skyU = Uniforms(skyProgram), blobU = Uniforms(blobProgram);
        particleU = Uniforms(particleProgram), uiU = Uniforms(uiProgram), waterU = Uniforms(waterProgram);
        copyPass.program = copyProgram;
        copyPass.locate();
        glGenBuffers(1, &instanceVbo);
        glGenBuffers(1, &particleInstances);

        // Blob shadows: position + shade, rebuilt per camera.
        glGenVertexArrays(1, &blobMesh.vao);
        glGenBuffers(1, &blobMesh.vbo);
        glBindVertexArray(blobMesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, blobMesh.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (void*)(3 * sizeof(float)));

        // Particles: one quad, instanced.
        const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
        glGenVertexArrays(1, &particleQuad.vao);
        glGenBuffers(1, &particleQuad.vbo);
        glBindVertexArray(particleQuad.vao);
        glBindBuffer(GL_ARRAY_BUFFER, particleQuad.vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, particleInstances);
        for (int i = 0; i < 2; ++i) {
            glEnableVertexAttribArray(GLuint(1 + i));
            glVertexAttribPointer(GLuint(1 + i), 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), (void*)(std::size_t(i) * 4 * sizeof(float)));
            glVertexAttribDivisor(GLuint(1 + i), 1);
        }

        // Interface quads.
        glGenVertexArrays(1, &uiMesh.vao);
        glGenBuffers(1, &uiMesh.vbo);
        glBindVertexArray(uiMesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, uiMesh.vbo);
        const std::size_t offsets[] = {offsetof(UiVertex, position), offsetof(UiVertex, uv), offsetof(UiVertex, color),
                                       offsetof(UiVertex, shape), offsetof(UiVertex, style)};
        const int sizes[] = {2, 2, 4, 4, 3};
        for (int i = 0; i < 5; ++i) {
            glEnableVertexAttribArray(GLuint(i));
            glVertexAttribPointer(GLuint(i), sizes[i], GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsets[i]);
        }
        glBindVertexArray(0);

        const std::uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    void destroyMesh(GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m = {};
    }

    void destroyTarget(Target& t) {
        if (t.image.framebuffer) glDeleteFramebuffers(1, &t.image.framebuffer);
        if (t.image.texture) glDeleteTextures(1, &t.image.texture);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t.image.framebuffer = t.image.texture = t.depth = 0;
    }

    ~Impl() {
        for (auto& [name, mesh] : primitives) destroyMesh(mesh);
        for (auto& [shape, mesh] : generated) destroyMesh(mesh);
        for (auto& t : terrainMeshes) destroyMesh(t.mesh);
        destroyMesh(blobMesh);
        destroyMesh(particleQuad);
        destroyMesh(uiMesh);
        for (Target* t : {&screen, &passSource, &scratchA, &scratchB, &scaledView}) destroyTarget(*t);
        for (auto& [name, t] : targets) destroyTarget(*t);
        for (auto& [shader, pass] : materialPrograms)
            if (pass.program) glDeleteProgram(pass.program);
        for (GLuint p : {copyProgram, litProgram, skyProgram, blobProgram, particleProgram, uiProgram, waterProgram})
            if (p) glDeleteProgram(p);
        GLuint buffers[] = {instanceVbo, particleInstances};
        glDeleteBuffers(2, buffers);
        glDeleteTextures(2, fontTextures);
        glDeleteTextures(1, &whiteTexture);
        glDeleteVertexArrays(1, &emptyVao);
    }

    void ensureTarget(Target& t, int w, int h, RenderBackend* backend) {
        w = std::max(w, 1), h = std::max(h, 1);
        t.image.backend = backend;
        if (t.image.framebuffer && t.image.width() == w && t.image.height() == h) return;
        destroyTarget(t);
        t.image.resize(w, h);
        glGenTextures(1, &t.image.texture);
        glBindTexture(GL_TEXTURE_2D, t.image.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &t.image.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.image.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.image.texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    bool shown(const std::string& texture) const {
        for (auto& [name, pixels] : shownSizes)
            if (*name == texture) return true;
        return false;
    }

    // Sized like the largest widget showing it, so a wide map panel gets a wide picture.
    Target& namedTarget(const std::string& name, RenderBackend* backend) {
        auto& slot = targets[name];
        if (!slot) slot = std::make_unique<Target>();
        vec2 size(0);
        for (auto& [shown, pixels] : shownSizes)
            if (*shown == name) size = glm::max(size, pixels);
        if (size.x < 1 || size.y < 1) size = vec2(kTargetTextureSize);
        size = glm::clamp(glm::round(size * renderScale), vec2(16), vec2(2048));
        ensureTarget(*slot, int(size.x), int(size.y), backend);
        return *slot;
    }

    void upload(GpuMesh& gpu, const MeshData& data, bool instanced) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, position));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, color));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(), GL_STATIC_DRAW);
        gpu.indexCount = GLsizei(data.indices.size());
        if (instanced) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            for (int i = 0; i < 4; ++i) {
                glEnableVertexAttribArray(GLuint(3 + i));
                glVertexAttribPointer(GLuint(3 + i), 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(offsetof(Instance, model) + std::size_t(i) * sizeof(vec4)));
                glVertexAttribDivisor(GLuint(3 + i), 1);
            }
            glEnableVertexAttribArray(7);
            glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)offsetof(Instance, color));
            glVertexAttribDivisor(7, 1);
            glEnableVertexAttribArray(8);
            glVertexAttribPointer(8, 1, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)offsetof(Instance, unlit));
            glVertexAttribDivisor(8, 1);
        }
        glBindVertexArray(0);
    }

    GpuMesh* primitive(const std::string& name, const MeshRenderer& r) {
        if (auto it = primitives.find(name); it != primitives.end()) return &it->second;
        if (unknownMeshes.count(name)) return nullptr;
        if (std::string_view(name).starts_with(kModelMeshPrefix)) return generatedMesh(name);
        MeshData data;
        if (!buildPrimitive(name, data)) {
            unknownMeshes.insert(name);
            engine.log().line("MeshRenderer on '" + r.object().path() + "': unknown mesh '" + name + "'");
            return nullptr;
        }
        GpuMesh& gpu = primitives[name];
        uploadPrimitive(gpu, data);
        if (primitiveHasDetails(name))
            for (int detail = 1; detail <= kCoarserForms; ++detail) {
                buildPrimitive(name, data, detail);
                GpuMesh& coarse = primitives[name + "#" + std::to_string(detail)];
                uploadPrimitive(coarse, data);
                // The full form's bounds: the choice between forms must not depend on the form.
                coarse.halfExtent = gpu.halfExtent;
                coarse.boundsCentre = gpu.boundsCentre;
                coarse.boundsRadius = gpu.boundsRadius;
                gpu.coarser[detail - 1] = &coarse;
                gpu.formPixels[detail - 1] = kPrimitiveFormPixels[detail - 1];
                gpu.round = name == "cylinder" || name == "cone" ? Roundness::AroundY : Roundness::AllWays;
            }
        return &gpu;
    }

    void uploadPrimitive(GpuMesh& gpu, const MeshData& data) {
        meshOrder.push_back(&gpu);
        upload(gpu, data, true);
        vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : data.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        gpu.halfExtent = (hi - lo) * 0.5f;
        gpu.boundsCentre = (hi + lo) * 0.5f;
        gpu.boundsRadius = glm::length(gpu.halfExtent);
        // Primitives carry no vertex colour: the instance colour is the colour.
        glBindVertexArray(gpu.vao);
        glDisableVertexAttribArray(2);
        glBindVertexArray(0);
    }

    // Smooth shapes keep their vertex colours; the renderer's colour tints them.
    GpuMesh* generatedMesh(const std::string& name) {
        if (auto it = generatedByName.find(name); it != generatedByName.end()) return it->second;
        auto* shapes = engine.subsystem<ShapeLibrary>();
        std::shared_ptr<const ShapeMesh> shape = shapes ? shapes->mesh(std::string_view(name).substr(kModelMeshPrefix.size())) : nullptr;
        if (!shape || shape->indices.empty()) {
            unknownMeshes.insert(name);
            if (shape) engine.log().line("mesh '" + name + "': the shape has no inside, nothing to draw");
            return nullptr;
        }
        auto [gpu, fresh] = shapeGpuMesh(shape);
        if (fresh) {
            gpu.halfExtent = shapeHalfExtent(*shape);
            gpu.boundsCentre = shape->boundsCentre;
            gpu.boundsRadius = shape->boundsRadius;
            addShapeForms(*shapes, std::string_view(name).substr(kModelMeshPrefix.size()), gpu);
        }
        generatedByName.emplace(name, &gpu);
        return &gpu;
    }

    // The GPU copy of a generated mesh, uploaded the first time (then `fresh`).
    std::pair<GpuMesh&, bool> shapeGpuMesh(const std::shared_ptr<const ShapeMesh>& shape) {
        auto [it, fresh] = generated.try_emplace(shape.get());
        GpuMesh& gpu = it->second;
        if (fresh) {
            MeshData data;
            data.vertices.reserve(shape->vertices.size());
            for (const ShapeVertex& v : shape->vertices) data.vertices.push_back({v.position, v.normal, v.color});
            data.indices = shape->indices;
            upload(gpu, data, true);
            keptShapes.push_back(shape);
            meshOrder.push_back(&gpu);
        }
        return {gpu, fresh};
    }

    static vec3 shapeHalfExtent(const ShapeMesh& shape) {
        vec3 lo(1e9f), hi(-1e9f);
        for (const ShapeVertex& v : shape.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        return (hi - lo) * 0.5f;
    }

    // A shape's far forms, meshed with wider cells. Stripes would alias into blotches on the
    // wider cells, and thin parts (legs, antlers) can fall between them: such shapes, and a
    // form whose outline shrank, keep the finer one.
    void addShapeForms(ShapeLibrary& shapes, std::string_view part, GpuMesh& full) {
        std::shared_ptr<const ShapeDef> def = shapes.shape(part);
        if (!def) return;
        for (const ShapePrimitive& p : def->primitives)
            if (p.pattern.kind == PatternKind::Stripes) return;
        const vec3 fullSize = full.halfExtent * 2.0f;
        for (std::size_t i = 0; i < std::size(kShapeForms); ++i) {
            std::shared_ptr<const ShapeMesh> shape = shapes.mesh(part, kShapeForms[i]);
            if (!shape || shape->indices.empty()) break;
            const vec3 size = shapeHalfExtent(*shape) * 2.0f;
            if (size.x < kFormOutline * fullSize.x || size.y < kFormOutline * fullSize.y || size.z < kFormOutline * fullSize.z) break;
            GpuMesh& gpu = shapeGpuMesh(shape).first;
            // The full form's bounds: the choice between forms must not depend on the form.
            gpu.halfExtent = full.halfExtent;
            gpu.boundsCentre = full.boundsCentre;
            gpu.boundsRadius = full.boundsRadius;
            full.coarser[i] = &gpu;
            full.formPixels[i] = kShapeFormPixels[i];
        }
    }

    const GpuMesh& terrainMesh(Terrain& terrain) {
        for (auto& t : terrainMeshes)
            if (t.terrain.get() == &terrain) return t.mesh;
        std::erase_if(terrainMeshes, [&](TerrainMesh& t) {
            if (t.terrain) return false;
            destroyMesh(t.mesh);
            return true;
        });
        if (!terrain.built()) terrain.build();
        MeshData data;
        buildTerrainMesh(terrain, data);
        terrainMeshes.push_back({&terrain, {}});
        upload(terrainMeshes.back().mesh, data, false);
        terrainMeshes.back().mesh.chunks = data.chunks;
        return terrainMeshes.back().mesh;
    }

    bool ensureFont(bool bold) {
        int i = bold ? 1 : 0;
        if (fontTextures[i]) return true;
        if (fontTried[i]) return false;
        fontTried[i] = true;
        std::filesystem::path file = findFontFile(bold);
        std::string error;
        if (file.empty()) {
            system->logOnce("text: no font found (looked for DejaVuSans under /usr/share/fonts/truetype/dejavu/; install fonts-dejavu-core)");
            return false;
        }
        if (!fonts[i].load(file, error)) {
            system->logOnce("text: " + error);
            return false;
        }
        glGenTextures(1, &fontTextures[i]);
        glBindTexture(GL_TEXTURE_2D, fontTextures[i]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, fonts[i].alpha().data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }

    // ------------------------------------------------------------ gathering

    void resolveClasses() {
        if (classes.meshRenderer) return;
        const Registry& r = engine.registry();
        classes.meshRenderer = r.find(typeid(MeshRenderer)), classes.terrain = r.find(typeid(Terrain));
        classes.particles = r.find(typeid(ParticleSystem)), classes.canvas = r.find(typeid(Canvas));
        classes.rect = r.find(typeid(RectTransform)), classes.button = r.find(typeid(Button)), classes.image = r.find(typeid(Image));
        classes.rawImage = r.find(typeid(RawImage)), classes.slider = r.find(typeid(Slider));
        classes.joystick = r.find(typeid(Joystick)), classes.text = r.find(typeid(Text));
        classes.refreshRate = r.find(typeid(RefreshRate));
    }

    // A render-texture camera with a RefreshRate rests on the frames between its draws.
    bool resting(const Camera& cam) {
        int every = 1;
        for (RefreshRate* r : enabled<RefreshRate>(classes.refreshRate))
            if (&r->object() == &cam.object()) every = std::max(every, r->frames);
        std::uint64_t& last = drawnAt[&cam];
        if (every > 1 && last != 0 && frameNumber - last < std::uint64_t(every)) return true;
        last = frameNumber;
        return false;
    }

    template <class T>
    EnabledList<T> enabled(const ClassInfo* info) const {
        static const std::vector<Component*> none;
        return EnabledList<T>(info ? engine.enabledComponents(*info) : none);
    }

    // The component of exactly `info`'s class on `o` (a pointer comparison per component).
    template <class T>
    static T* find(const GameObject& o, const ClassInfo* info) {
        return info ? static_cast<T*>(o.getComponent(*info)) : nullptr;
    }

    void gather(Scene& scene) {
        resolveClasses();
        system->collectCameras(scene, cameras);
        drawables.clear();
        terrains.clear();
        waters.clear();
        particles.clear();
        canvases.clear();
        shownSizes.clear();
        lights.sunDirection = look->sunDirection;
        lights.sunColor = vec3(look->sunColor.r, look->sunColor.g, look->sunColor.b);
        lights.count = 0;
        for (MeshRenderer* mr : enabled<MeshRenderer>(classes.meshRenderer)) {
            if (mr->mesh == "terrain") continue;  // drawn from its Terrain
            GpuMesh* mesh = primitive(mr->mesh, *mr);
            if (!mesh) continue;
            mat4 world = mr->transform().localToWorld();
            const vec3 axes(glm::length(vec3(world[0])), glm::length(vec3(world[1])), glm::length(vec3(world[2])));
            const float scale = std::max({axes.x, axes.y, axes.z});
            const float radius = mesh->boundsRadius * scale;
            // What a form's sides must round: a rail or a trunk is as thin as its girth.
            float girth = radius;
            if (mesh->round == Roundness::AroundY) girth = 0.5f * std::min(axes.x, axes.z);
            else if (mesh->round == Roundness::AllWays) girth = 0.5f * std::min({axes.x, axes.y, axes.z});
            drawables.push_back({mr, mesh, world, vec3(world * vec4(mesh->boundsCentre, 1)), radius, girth, mr->object().layer()});
        }
        if (const ClassInfo* water = engine.registry().find(typeid(Water)))
            for (Water* w : enabled<Water>(water)) waters.push_back(w);
        for (Terrain* t : enabled<Terrain>(classes.terrain)) terrains.push_back(t);
        for (ParticleSystem* ps : enabled<ParticleSystem>(classes.particles))
            if (ps->particleCount() > 0) particles.push_back(ps);
        for (Canvas* canvas : enabled<Canvas>(classes.canvas)) canvases.push_back(canvas);
        // Insertion sort: few canvases, stable for equal orders, no scratch memory.
        for (std::size_t i = 1; i < canvases.size(); ++i) {
            Canvas* c = canvases[i];
            std::size_t j = i;
            for (; j > 0 && canvases[j - 1]->sortOrder > c->sortOrder; --j) canvases[j] = canvases[j - 1];
            canvases[j] = c;
        }
        for (Light* light : system->lights()) addLight(*light);
        for (RawImage* raw : system->rawImages())
            if (auto* rect = find<RectTransform>(raw->object(), classes.rect)) shownSizes.emplace_back(&raw->texture, rect->screenRect().size());
        blobs.clear();
        if (shadows) gatherBlobs();
    }

    void addLight(const Light& light) {
        vec3 color = vec3(light.color.r, light.color.g, light.color.b) * light.intensity;
        if (light.type == "directional") {
            lights.sunDirection = light.transform().forward();
            lights.sunColor = color;
            return;
        }
        if (light.type != "spot" && light.type != "point") {
            system->logOnce("Light on '" + light.object().path() + "': unknown type '" + light.type + "' (directional, spot or point)");
            return;
        }
        if (lights.count == kMaxLights) return;
        int i = lights.count++;
        lights.position[i] = vec4(light.transform().position(), std::max(light.range, 1e-3f));
        float cosine = light.type == "spot" ? std::cos(glm::radians(std::clamp(light.spotAngle, 1.0f, 179.0f) * 0.5f)) : -2.0f;
        lights.direction[i] = vec4(light.transform().forward(), cosine);
        lights.color[i] = color;
    }

    // One soft blob per body: the parts of a rig share their shadow with the top-most
    // ancestor close to them (a far-away ancestor is a folder, not a body).
    void gatherBlobs() {
        if (terrains.empty()) return;
        const Terrain& ground = *terrains.front();
        bodies.clear();
        for (const Drawable& d : drawables) {
            if (!d.renderer->castShadows || d.renderer->unlit) continue;
            vec3 p(d.world[3]);
            vec3 half = d.mesh->halfExtent * vec3(glm::length(vec3(d.world[0])), glm::length(vec3(d.world[1])), glm::length(vec3(d.world[2])));
            if (half.y < 0.02f) continue;  // flat things lie on the ground
            const GameObject* key = &d.renderer->object();
            for (const GameObject* a = key->parent(); a; a = a->parent())
                if (glm::distance(a->transform.position(), p) < 4.0f) key = a;
            bodies.push_back({key, vec2(p.x - half.x, p.z - half.z), vec2(p.x + half.x, p.z + half.z), p.y - half.y, d.layer,
                              std::size_t(&d - drawables.data())});
        }
        // Parts of one body side by side (by slot: the same order run after run), then merged.
        std::sort(bodies.begin(), bodies.end(), [](const Body& a, const Body& b) {
            if (a.key != b.key) return a.key->slot() != b.key->slot() ? a.key->slot() < b.key->slot() : a.key < b.key;
            return a.order < b.order;
        });
        std::size_t merged = 0;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (merged > 0 && bodies[merged - 1].key == bodies[i].key) {
                Body& into = bodies[merged - 1];
                into.lo = glm::min(into.lo, bodies[i].lo);
                into.hi = glm::max(into.hi, bodies[i].hi);
                into.bottom = std::min(into.bottom, bodies[i].bottom);
            } else {
                bodies[merged++] = bodies[i];
            }
        }
        bodies.resize(merged);
        for (const Body& b : bodies) {
            vec2 c = (b.lo + b.hi) * 0.5f;
            float groundY = ground.heightAt(c.x, c.y);
            float above = b.bottom - groundY;
            if (above < -0.5f) continue;  // buried or under the terrain
            float radius = std::max(0.15f, glm::length(b.hi - b.lo) * 0.42f);
            float strength = 0.55f * (1 - glm::smoothstep(0.0f, radius * 4 + 1.5f, std::max(above, 0.0f)));
            if (strength > 0.01f) blobs.push_back({vec3(c.x, groundY, c.y), radius, strength, b.layer});
        }
    }

    // ------------------------------------------------------------ drawing the world

    static mat4 viewOf(const Camera& cam) {
        mat4 world = glm::translate(mat4(1), cam.transform().position()) * glm::mat4_cast(cam.transform().rotation());
        // Our world is left-handed (+Z forward); GL's view space looks down -Z.
        return glm::scale(mat4(1), vec3(1, 1, -1)) * glm::inverse(world);
    }

    void setFog(const Uniforms& u, vec3 cameraPos) {
        glUniform3fv(u.cameraPos, 1, &cameraPos.x);
        glUniform3f(u.fogColor, look->fogColor.r, look->fogColor.g, look->fogColor.b);
        glUniform3f(u.fog, look->fogStart, look->fogEnd, look->fog ? 1.0f : 0.0f);
    }


    // Every draw call goes through these, so the frame's figures are counted in one place.
    void countDraw(GLsizei vertices, GLsizei instances = 1) {
        ++drawCalls;
        ++stats.draws;
        stats.triangles += long(vertices / 3) * long(instances);
        stats.instances += instances;
    }

    void drawWorld(Camera& cam, Target& into) {
        RenderImage& img = into.image;
        glBindFramebuffer(GL_FRAMEBUFFER, img.framebuffer);
        glViewport(0, 0, img.width(), img.height());
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        float aspect = float(img.width()) / float(std::max(img.height(), 1));
        float nearPlane = std::max(cam.nearClipPlane, 1e-3f);
        float farPlane = std::max(cam.farClipPlane, nearPlane * 1.01f);
        mat4 proj = glm::perspective(glm::radians(std::clamp(cam.fieldOfView, 0.1f, 179.0f)), aspect, nearPlane, farPlane);
        mat4 viewProj = proj * viewOf(cam);
        vec3 eye = cam.transform().position();
        const Frustum frustum(viewProj);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (litProgram) {
            glUseProgram(litProgram);
            glUniformMatrix4fv(litU.viewProj, 1, GL_FALSE, &viewProj[0][0]);
            glUniform3fv(litU.sunDir, 1, &lights.sunDirection.x);
            glUniform3fv(litU.sunColor, 1, &lights.sunColor.x);
            glUniform3f(litU.ambient, look->ambient.r, look->ambient.g, look->ambient.b);
            glUniform1i(litU.lightCount, lights.count);
            if (lights.count) {
                glUniform4fv(litU.lightPos, lights.count, &lights.position[0].x);
                glUniform4fv(litU.lightDir, lights.count, &lights.direction[0].x);
                glUniform3fv(litU.lightColor, lights.count, &lights.color[0].x);
            }
            setFog(litU, eye);
            drawTerrains(cam, frustum);
            // Pixels per metre at one metre away: what a sphere's radius covers on this target.
            float pixelsPerRadius = float(img.height()) / (2 * std::tan(glm::radians(std::clamp(cam.fieldOfView, 0.1f, 179.0f)) * 0.5f));
            // Forms are chosen at the screen's own size: the graphics quality's render scale
            // changes the picture's sharpness, not its shapes.
            batchMeshes(cam, frustum, eye, pixelsPerRadius, pixelsPerRadius / std::max(renderScale, 0.1f));
            drawBatches(false);
        }
        if (cam.clearSky && skyProgram) drawSky(viewProj, eye);
        if (litProgram) {
            glUseProgram(litProgram);
            drawBatches(true);  // see-through meshes over the sky
        }
        drawBlobs(cam, viewProj, frustum);
        drawWater(cam, viewProj, eye);
        drawParticles(cam, viewProj);
        glDisable(GL_DEPTH_TEST);
    }

    void drawSky(const mat4& viewProj, vec3 eye) {
        glDepthMask(GL_FALSE);
        glUseProgram(skyProgram);
        mat4 inv = glm::inverse(viewProj);
        glUniformMatrix4fv(skyU.invViewProj, 1, GL_FALSE, &inv[0][0]);
        glUniform3f(skyU.top, look->skyTop.r, look->skyTop.g, look->skyTop.b);
        glUniform3f(skyU.horizon, look->skyHorizon.r, look->skyHorizon.g, look->skyHorizon.b);
        vec3 towardSun = -lights.sunDirection;
        glUniform3fv(skyU.towardSun, 1, &towardSun.x);
        glUniform3fv(skyU.sunColor, 1, &lights.sunColor.x);
        glUniform1f(skyU.rotation, look->skyMaterial ? look->skyMaterial->getFloat("_Rotation") : 0.0f);
        setFog(skyU, eye);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        countDraw(3);
        glDepthMask(GL_TRUE);
    }

    void drawTerrains(const Camera& cam, const Frustum& frustum) {
        for (Terrain* t : terrains) {
            if (!cam.drawsLayer(t->object().layer())) continue;
            const GpuMesh& mesh = terrainMesh(*t);
            mat4 m = t->transform().localToWorld();
            for (int i = 0; i < 4; ++i) glVertexAttrib4fv(GLuint(3 + i), &m[i][0]);
            glVertexAttrib4f(7, 1, 1, 1, 1);
            glVertexAttrib1f(8, 0);
            glBindVertexArray(mesh.vao);
            if (mesh.chunks.empty()) {
                glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
                countDraw(mesh.indexCount);
                continue;
            }
            // Patches in view, neighbouring runs of indices drawn as one.
            glm::mat3 axes(m);
            glm::mat3 spread(glm::abs(axes[0]), glm::abs(axes[1]), glm::abs(axes[2]));
            std::uint32_t runStart = 0, runCount = 0;
            auto flush = [&] {
                if (!runCount) return;
                glDrawElements(GL_TRIANGLES, GLsizei(runCount), GL_UNSIGNED_INT, (const void*)(std::size_t(runStart) * sizeof(std::uint32_t)));
                countDraw(GLsizei(runCount));
                runCount = 0;
            };
            for (const MeshChunk& c : mesh.chunks) {
                vec3 centre = vec3(m * vec4((c.lo + c.hi) * 0.5f, 1)), extent = spread * ((c.hi - c.lo) * 0.5f);
                if (!frustum.seesBox(centre - extent, centre + extent)) {
                    ++stats.culled;
                    flush();
                    continue;
                }
                if (runCount && runStart + runCount != c.firstIndex) flush();
                if (!runCount) runStart = c.firstIndex;
                runCount += c.indexCount;
            }
            flush();
        }
    }

    // Instanced per mesh: the visible drawables of one mesh in one draw, whatever their number.
    // Smaller on the target than this many pixels across, a mesh is left out: a pebble under
    // the map camera, a tuft at the far end of the level.
    static constexpr float kMinPixels = 1.5f;


    void batchMeshes(const Camera& cam, const Frustum& frustum, vec3 eye, float pixelsPerRadius, float formPixelsPerRadius) {
        for (Drawable& d : drawables) {
            if (!cam.drawsLayer(d.layer)) continue;
            vec3 away = d.centre - eye;
            float far = 2 * d.radius * pixelsPerRadius;  // over the distance: its width in pixels
            if (!frustum.seesSphere(d.centre, d.radius) || glm::dot(away, away) * kMinPixels * kMinPixels > far * far) {
                ++stats.culled;
                continue;
            }
            // Far off, the full mesh's facets fall within a pixel or two: a coarser form does.
            GpuMesh* mesh = d.mesh;
            if (mesh->coarser[0]) {
                const float width = 2 * d.girth * formPixelsPerRadius;
                const float width2 = width * width;  // its width in pixels, squared, times the distance squared
                const float d2 = glm::dot(away, away);
                const int last = mesh->coarser[1] ? 1 : 0;
                for (int i = last; i >= 0; --i)
                    if (width2 < mesh->formPixels[i] * mesh->formPixels[i] * d2) {
                        mesh = mesh->coarser[i];
                        break;
                    }
            }
            Color c = d.renderer->color.clamped();
            mesh->translucent |= c.a < 0.999f;
            mesh->batch.push_back({d.world, c.vec(), d.renderer->unlit ? 1.0f : 0.0f});
        }
    }

    // The batches of the opaque meshes, or of those with a see-through instance.
    void drawBatches(bool translucent) {
        glVertexAttrib4f(2, 1, 1, 1, 1);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (GpuMesh* meshp : meshOrder) {
            GpuMesh& mesh = *meshp;
            if (mesh.batch.empty() || mesh.translucent != translucent) continue;
            if (mesh.translucent) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.batch.size() * sizeof(Instance)), mesh.batch.data(), GL_STREAM_DRAW);
            glBindVertexArray(mesh.vao);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(mesh.batch.size()));
            countDraw(mesh.indexCount, GLsizei(mesh.batch.size()));
            if (mesh.translucent) glDisable(GL_BLEND);
            mesh.batch.clear();
            mesh.translucent = false;
        }
    }

    void drawBlobs(const Camera& cam, const mat4& viewProj, const Frustum& frustum) {
        if (blobs.empty() || !blobProgram) return;
        const Terrain& ground = *terrains.front();
        constexpr int kGrid = 6;  // follows the slope instead of cutting into it
        scratchFloats.clear();
        for (const Blob& b : blobs) {
            if (!cam.drawsLayer(b.layer)) continue;
            if (!frustum.seesSphere(b.centre, b.radius * 1.5f)) {
                ++stats.culled;
                continue;
            }
            auto vertex = [&](int gx, int gz) {
                vec2 o(float(gx) / kGrid * 2 - 1, float(gz) / kGrid * 2 - 1);
                float x = b.centre.x + o.x * b.radius, z = b.centre.z + o.y * b.radius;
                float y = ground.heightAt(x, z) + 0.04f;
                scratchFloats.insert(scratchFloats.end(), {x, y, z, o.x, o.y, b.strength});
            };
            for (int gz = 0; gz < kGrid; ++gz)
                for (int gx = 0; gx < kGrid; ++gx) {
                    vertex(gx, gz), vertex(gx + 1, gz), vertex(gx + 1, gz + 1);
                    vertex(gx, gz), vertex(gx + 1, gz + 1), vertex(gx, gz + 1);
                }
        }
        if (scratchFloats.empty()) return;
        glUseProgram(blobProgram);
        glUniformMatrix4fv(blobU.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1, -2);
        glBindVertexArray(blobMesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, blobMesh.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratchFloats.size() * sizeof(float)), scratchFloats.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(scratchFloats.size() / 6));
        countDraw(GLsizei(scratchFloats.size() / 6));
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void drawWater(const Camera& cam, const mat4& viewProj, vec3 eye) {
        if (waters.empty() || !waterProgram) return;
        const Uniforms& u = waterU;
        glUseProgram(waterProgram);
        glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniform3f(u.top, look->skyTop.r, look->skyTop.g, look->skyTop.b);
        glUniform3f(u.horizon, look->skyHorizon.r, look->skyHorizon.g, look->skyHorizon.b);
        glUniform3fv(u.sunDir, 1, &lights.sunDirection.x);
        glUniform3fv(u.sunColor, 1, &lights.sunColor.x);
        glUniform3f(u.ambient, look->ambient.r, look->ambient.g, look->ambient.b);
        glUniform1f(u.time, float(std::fmod(engine.unscaledTime(), 1000.0)));
        setFog(u, eye);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glBindVertexArray(emptyVao);
        for (const Water* w : waters) {
            if (!cam.drawsLayer(w->object().layer())) continue;
            vec3 c = w->transform().position();
            glUniform4f(u.rect, c.x, c.z, w->size.x * 0.5f, w->size.y * 0.5f);
            glUniform1f(u.level, c.y);
            glUniform3f(u.deep, w->color.r, w->color.g, w->color.b);
            glUniform3f(u.shallow, w->shallowColor.r, w->shallowColor.g, w->shallowColor.b);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            ++drawCalls;
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void drawParticles(const Camera& cam, const mat4& viewProj) {
        if (particles.empty() || !particleProgram) return;
        scratchFloats.clear();
        for (ParticleSystem* ps : particles) {
            if (!cam.drawsLayer(ps->object().layer())) continue;
            for (const Particle& p : ps->particles()) {
                Color c = ps->colorOf(p).clamped();
                scratchFloats.insert(scratchFloats.end(), {p.position.x, p.position.y, p.position.z, ps->sizeOf(p), c.r, c.g, c.b, c.a});
            }
        }
        if (scratchFloats.empty()) return;
        glUseProgram(particleProgram);
        glUniformMatrix4fv(particleU.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        vec3 right = cam.transform().right(), up = cam.transform().up();
        glUniform3fv(particleU.right, 1, &right.x);
        glUniform3fv(particleU.up, 1, &up.x);
        setFog(particleU, cam.transform().position());
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glBindBuffer(GL_ARRAY_BUFFER, particleInstances);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratchFloats.size() * sizeof(float)), scratchFloats.data(), GL_STREAM_DRAW);
        glBindVertexArray(particleQuad.vao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(scratchFloats.size() / 8));
        countDraw(6, GLsizei(scratchFloats.size() / 8));
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // ------------------------------------------------------------ full-screen passes

    // Linked and its uniforms listed the first time a material uses the shader.
    const PassProgram& programFor(const Shader& shader) {
        auto it = materialPrograms.find(&shader);
        if (it != materialPrograms.end()) return it->second;
        std::string log;
        PassProgram& pass = materialPrograms[&shader];
        pass.program = link(kFullscreenVs, shader.source(), log);
        if (!pass.program) engine.log().line("shader '" + shader.name() + "': does not compile: " + log);
        pass.locate();
        return pass;
    }

    void blit(RenderImage& src, RenderImage& dst, Material* m) {
        if (!dst.framebuffer || !src.texture || &src == &dst) return;
        const PassProgram* pass = &copyPass;
        if (m && m->shader())
            if (const PassProgram& p = programFor(*m->shader()); p.program) pass = &p;
        if (!pass->program) return;
        glBindFramebuffer(GL_FRAMEBUFFER, dst.framebuffer);
        glViewport(0, 0, dst.width(), dst.height());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(pass->program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, src.texture);
        glUniform1i(pass->mainTex, 0);
        glUniform1f(pass->time, engine.time());
        glUniform4f(pass->screenParams, float(dst.width()), float(dst.height()), 0, 0);
        if (m && pass != &copyPass) {
            const MaterialSlots& slots = slotsOf(*m, *pass);
            for (std::size_t i = 0; i < slots.floats.size(); ++i)
                if (const PassProgram::Slot* s = slots.floats[i]) glUniform1f(s->location, m->floats()[i].second);
            for (std::size_t i = 0; i < slots.vectors.size(); ++i)
                if (const PassProgram::Slot* s = slots.vectors[i]) setVectorUniform(*s, m->vectors()[i].second);
        }
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        countDraw(3);
    }

    const MaterialSlots& slotsOf(const Material& m, const PassProgram& pass) {
        MaterialSlots& slots = materialSlots[&m];
        if (slots.layout == m.layout() && slots.pass == &pass) return slots;
        slots.layout = m.layout();
        slots.pass = &pass;
        slots.floats.clear();
        slots.vectors.clear();
        for (auto& [name, value] : m.floats()) slots.floats.push_back(pass.slot(name));
        for (auto& [name, v] : m.vectors()) slots.vectors.push_back(pass.slot(name));
        return slots;
    }

    // The shader may declare a vector parameter as vec2, vec3 or vec4; upload the matching width.
    static void setVectorUniform(const PassProgram::Slot& s, vec4 v) {
        if (s.type == GL_FLOAT_VEC2) glUniform2f(s.location, v.x, v.y);
        else if (s.type == GL_FLOAT_VEC3) glUniform3f(s.location, v.x, v.y, v.z);
        else if (s.type == GL_FLOAT) glUniform1f(s.location, v.x);
        else glUniform4f(s.location, v.x, v.y, v.z, v.w);
    }

    // ------------------------------------------------------------ interface

    void quad(const ScreenRect& r, Color color, float radius, float mode = 0, vec2 uv0 = {0, 0}, vec2 uv1 = {1, 1},
              float fill = 1) {
        vec2 centre = r.center(), half = r.size() * 0.5f;
        if (half.x <= 0 || half.y <= 0 || color.a <= 0) return;
        float clip = -half.x + 2 * half.x * std::clamp(fill, 0.0f, 1.0f);
        vec4 c = color.clamped().vec();
        auto v = [&](float fx, float fy) {
            vec2 p(glm::mix(r.min.x, r.max.x, fx), glm::mix(r.min.y, r.max.y, fy));
            ui.push_back({p, vec2(glm::mix(uv0.x, uv1.x, fx), glm::mix(uv0.y, uv1.y, fy)), c, vec4(p - centre, half), vec3(radius, mode, clip)});
        };
        v(0, 0), v(1, 0), v(1, 1), v(0, 0), v(1, 1), v(0, 1);
    }

    void useUiTexture(GLuint texture) {
        if (texture == uiTexture) return;
        flushUi();
        uiTexture = texture;
    }

    void flushUi() {
        if (ui.empty()) return;
        glBindTexture(GL_TEXTURE_2D, uiTexture ? uiTexture : whiteTexture);
        glBindBuffer(GL_ARRAY_BUFFER, uiMesh.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui.size() * sizeof(UiVertex)), ui.data(), GL_STREAM_DRAW);
        glBindVertexArray(uiMesh.vao);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(ui.size()));
        countDraw(GLsizei(ui.size()));
        ui.clear();
    }

    // Rounded corners stay corners: small buttons get soft ends, big panels no pill shape.
    static float radiusFor(std::string_view shape, const ScreenRect& r, float scale) {
        if (shape == "circle") return -1;
        if (shape == "star") return -2;
        if (shape == "round") return std::min(std::min(r.size().x, r.size().y) * 0.3f, 20.0f * scale);
        return 0;
    }

    void drawInterface(const Target& into) {
        if (canvases.empty() || !uiProgram) return;
        glBindFramebuffer(GL_FRAMEBUFFER, into.image.framebuffer);
        glViewport(0, 0, into.image.width(), into.image.height());
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(uiProgram);
        glUniform2f(uiU.screen, float(into.image.width()), float(into.image.height()));
        glUniform1i(uiU.texture, 0);
        glActiveTexture(GL_TEXTURE0);
        uiTexture = 0;
        for (Canvas* canvas : canvases) drawWidgets(canvas->object(), *canvas, true);
        flushUi();
        glDisable(GL_BLEND);
    }

    // The widget components of one object, found in one pass by class (no casts).
    struct Widget {
        const Canvas* canvas = nullptr;
        const RectTransform* rect = nullptr;
        const Button* button = nullptr;
        const Image* image = nullptr;
        const RawImage* raw = nullptr;
        const Slider* slider = nullptr;
        const Joystick* joystick = nullptr;
        const Text* text = nullptr;
    };
    Widget widgetOf(const GameObject& o) const {
        Widget w;
        // The first of each class, as a lookup by class would find.
        auto take = [](auto*& slot, const Component* c) {
            if (!slot) slot = static_cast<std::remove_reference_t<decltype(slot)>>(c);
        };
        for (const auto& c : o.components()) {
            const ClassInfo* info = &c->classInfo();
            if (info == classes.canvas) take(w.canvas, c.get());
            else if (info == classes.rect) take(w.rect, c.get());
            else if (info == classes.button) take(w.button, c.get());
            else if (info == classes.image) take(w.image, c.get());
            else if (info == classes.rawImage) take(w.raw, c.get());
            else if (info == classes.slider) take(w.slider, c.get());
            else if (info == classes.joystick) take(w.joystick, c.get());
            else if (info == classes.text) take(w.text, c.get());
        }
        return w;
    }

    void drawWidgets(const GameObject& o, const Canvas& canvas, bool root) {
        if (!o.activeSelf()) return;
        Widget w = widgetOf(o);
        if (!root && w.canvas) return;  // drawn as a canvas of its own
        if (w.rect && w.rect->hidden) return;
        if (w.rect && w.rect->enabled()) drawWidget(w, *w.rect, canvas);
        for (const GameObject* child : o.children()) drawWidgets(*child, canvas, false);
    }

    void drawWidget(const Widget& w, const RectTransform& rect, const Canvas& canvas) {
        ScreenRect r = rect.screenRect();
        float scale = canvas.scaleFactor();
        const Button* button = w.button;
        const Slider* focusSlider = w.slider;
        if ((button && button->focused) || (focusSlider && focusSlider->focused)) {
            // The keyboard and pad focus: a warm rim around the control.
            float rim = std::max(3.0f, 5 * scale);
            ScreenRect ring{r.min - rim, r.max + rim};
            useUiTexture(0);
            quad(ring, Color(1.0f, 0.82f, 0.3f, 0.95f), radiusFor(w.image ? w.image->shape : "round", ring, scale));
        }
        if (const Image* image = w.image; image && image->enabled()) {
            Color c = image->color;
            if (button && button->enabled()) {
                Color tint = !button->interactable ? button->disabledColor : button->pressed() ? button->pressedColor : button->normalColor;
                c = Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a);
            }
            useUiTexture(0);
            if (image->shape == "lock") drawLock(r, c);
            else quad(r, c, radiusFor(image->shape, r, scale), 0, {0, 0}, {1, 1}, image->fillAmount);
        }
        if (const RawImage* raw = w.raw; raw && raw->enabled() && !raw->texture.empty()) {
            auto it = targets.find(raw->texture);
            if (it != targets.end() && it->second->image.texture) {
                useUiTexture(it->second->image.texture);
                quad(r, raw->color, radiusFor(raw->shape, r, scale), 2);
            }
        }
        if (const Slider* slider = w.slider; slider && slider->enabled()) drawSlider(*slider, r);
        if (const Joystick* stick = w.joystick; stick && stick->enabled()) drawJoystick(*stick, r, w.image != nullptr);
        if (const Text* text = w.text; text && text->enabled() && !text->text.empty()) drawText(*text, r, scale);
    }

    // A padlock drawn from shapes (the font has no lock glyph): an arched shackle behind a
    // body with a keyhole, centred in the largest square that fits.
    void drawLock(const ScreenRect& r, Color color) {
        float s = std::min(r.size().x, r.size().y);
        vec2 c = r.center();
        auto box = [&](float x0, float y0, float x1, float y1) { return ScreenRect{{c.x + x0 * s, c.y + y0 * s}, {c.x + x1 * s, c.y + y1 * s}}; };
        quad(box(-0.27f, -0.2f, 0.27f, 0.5f), color, 0.27f * s, 3 + std::max(1.5f, 0.12f * s));
        quad(box(-0.4f, -0.5f, 0.4f, 0.08f), color, 0.1f * s);
        quad(box(-0.07f, -0.28f, 0.07f, -0.14f), Color(0, 0, 0, 0.55f * color.a), -1);
    }

    void drawSlider(const Slider& s, const ScreenRect& r) {
        useUiTexture(0);
        float alpha = s.interactable ? 1.0f : 0.5f;
        float thickness = std::max(2.0f, r.size().y * 0.3f);
        float knob = r.size().y * 0.9f;
        float cy = r.center().y;
        ScreenRect track{{r.min.x, cy - thickness / 2}, {r.max.x, cy + thickness / 2}};
        quad(track, Color(0.05f, 0.06f, 0.05f, 0.45f * alpha), thickness / 2);
        float t = std::clamp(s.normalizedValue(), 0.0f, 1.0f);
        quad(track, Color(0.96f, 0.76f, 0.32f, 0.95f * alpha), thickness / 2, 0, {0, 0}, {1, 1}, t);
        float x = glm::mix(r.min.x, r.max.x, t);
        quad({{x - knob / 2, cy - knob / 2}, {x + knob / 2, cy + knob / 2}}, Color(1, 1, 1, 0.95f * alpha), -1);
    }

    void drawJoystick(const Joystick& j, const ScreenRect& r, bool hasImage) {
        useUiTexture(0);
        float radius = std::min(r.size().x, r.size().y) * 0.5f;
        vec2 c = r.center();
        if (!hasImage) {
            quad({c - radius, c + radius}, Color(1, 1, 1, 0.16f), -1);
            float inner = radius * 0.94f;
            quad({c - inner, c + inner}, Color(0, 0, 0, 0.12f), -1);
        }
        vec2 thumb = c + j.thumbOffset() * radius;
        float t = radius * 0.42f;
        quad({thumb - t, thumb + t}, Color(1, 1, 1, j.held() ? 0.75f : 0.5f), -1);
    }

    void drawText(const Text& text, const ScreenRect& r, float scale) {
        if (!ensureFont(text.bold)) return;
        const FontAtlas& font = fonts[text.bold ? 1 : 0];
        useUiTexture(fontTextures[text.bold ? 1 : 0]);
        (void)scale;
        float px = std::max(1.0f, textPixelSize(text));
        float lineHeight = (font.ascent(px) + font.descent(px)) * 1.12f;
        std::string_view all = text.text;
        int lines = 1 + int(std::count(all.begin(), all.end(), '\n'));
        float top = r.center().y + lineHeight * float(lines) * 0.5f;
        // A faint drop shadow keeps labels readable over sky and grass alike.
        Color shadow(0, 0, 0, 0.35f * text.color.a);
        float drop = std::max(1.0f, px * 0.05f);
        std::size_t start = 0;
        for (int line = 0; line < lines; ++line) {
            std::size_t end = all.find('\n', start);
            std::string_view s = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            start = end == std::string_view::npos ? all.size() : end + 1;
            float width = font.width(s, px);
            float x = text.alignment == "left" ? r.min.x : text.alignment == "right" ? r.max.x - width : r.center().x - width * 0.5f;
            float baseline = top - lineHeight * float(line) - (lineHeight - (font.ascent(px) + font.descent(px))) * 0.5f - font.ascent(px);
            glyphs.clear();
            font.layout(s, std::round(x), std::round(baseline), px, glyphs);
            for (int pass = 0; pass < 2; ++pass)
                for (const FontAtlas::Quad& q : glyphs) {
                    vec2 off = pass == 0 ? vec2(drop, -drop) : vec2(0);
                    ScreenRect g{{q.x0 + off.x, q.y0 + off.y}, {q.x1 + off.x, q.y1 + off.y}};
                    vec4 shape(0, 0, 1e4f, 1e4f);
                    vec4 c = (pass == 0 ? shadow : text.color).clamped().vec();
                    auto v = [&](float fx, float fy) {
                        vec2 p(glm::mix(g.min.x, g.max.x, fx), glm::mix(g.min.y, g.max.y, fy));
                        ui.push_back({p, vec2(glm::mix(q.u0, q.u1, fx), glm::mix(q.v0, q.v1, fy)), c, shape, vec3(0, 1, 1e4f)});
                    };
                    v(0, 0), v(1, 0), v(1, 1), v(0, 0), v(1, 1), v(0, 1);
                }
        }
    }
};

GlRenderer::GlRenderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) { impl_->init(); }
GlRenderer::~GlRenderer() = default;

void GlRenderer::sceneEnding(Scene&) {
    for (auto& t : impl_->terrainMeshes) impl_->destroyMesh(t.mesh);
    impl_->terrainMeshes.clear();
    impl_->cameras.clear();
    impl_->drawables.clear();
    impl_->drawnAt.clear();
}

void GlRenderer::setScreenSize(int width, int height) { impl_->ensureTarget(impl_->screen, width, height, this); }

void GlRenderer::renderFrame(RenderSystem& system, Scene& scene) {
    Impl& d = *impl_;
    d.system = &system;
    d.look = &sceneLook(scene);
    d.stats = {};
    if (!d.screen.image.framebuffer) {
        vec2 size = system.engine().input().screenSize();
        setScreenSize(int(size.x), int(size.y));
    }
    d.drawCalls = 0;
    ++d.frameNumber;
    const QualityLevel quality = qualityLevel(system.engine().settings().values().quality);
    d.renderScale = quality.renderScale;
    d.shadows = quality.shadows;
    d.gather(scene);
    // Below full scale the screen's cameras draw into a smaller picture, scaled up before the
    // interface goes on top at full size.
    Target* view = &d.screen;
    if (d.renderScale < 1) {
        int w = std::max(1, int(std::lround(d.screen.image.width() * d.renderScale)));
        int h = std::max(1, int(std::lround(d.screen.image.height() * d.renderScale)));
        d.ensureTarget(d.scaledView, w, h, this);
        view = &d.scaledView;
    }
    bool viewDrawn = false;
    glBindFramebuffer(GL_FRAMEBUFFER, d.screen.image.framebuffer);
    glViewport(0, 0, d.screen.image.width(), d.screen.image.height());
    glClearColor(0.02f, 0.03f, 0.02f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* cam : d.cameras) {
        // A render texture no widget shows (the scope while not aiming, a closed map) is not drawn.
        if (!cam->targetTexture.empty() && (!d.shown(cam->targetTexture) || d.resting(*cam))) continue;
        Target& final = cam->targetTexture.empty() ? *view : d.namedTarget(cam->targetTexture, this);
        viewDrawn |= &final == view;
        passHooksOf(*cam, d.hooks);
        if (d.hooks.empty()) {
            d.drawWorld(*cam, final);
            continue;
        }
        int w = final.image.width(), h = final.image.height();
        for (Target* t : {&d.passSource, &d.scratchA, &d.scratchB}) d.ensureTarget(*t, w, h, this);
        d.drawWorld(*cam, d.passSource);
        runPasses(d.hooks, d.passSource.image, final.image, d.scratchA.image, d.scratchB.image);
    }
    if (view != &d.screen && viewDrawn) {
        // A framebuffer blit, like presenting: not a draw call of the scene.
        const RenderImage &from = view->image, &to = d.screen.image;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.framebuffer);
        glBlitFramebuffer(0, 0, from.width(), from.height(), 0, 0, to.width(), to.height(), GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer);
    }
    d.lastViewWidth = view->image.width(), d.lastViewHeight = view->image.height();
    d.drawInterface(d.screen);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    system.engine().setRenderStats(d.stats);
}

void GlRenderer::blit(RenderImage& src, RenderImage& dst, Material* m) { impl_->blit(src, dst, m); }

int GlRenderer::drawCalls() const { return impl_->drawCalls; }

void GlRenderer::viewSize(int& width, int& height) const {
    width = impl_->lastViewWidth, height = impl_->lastViewHeight;
}

void GlRenderer::presentToDefaultFramebuffer() {
    const RenderImage& s = impl_->screen.image;
    if (!s.framebuffer) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, s.width(), s.height(), 0, 0, s.width(), s.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::readScreen(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    const RenderImage& s = impl_->screen.image;
    if (!s.framebuffer) return false;
    width = s.width(), height = s.height();
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rgba.resize(rows.size());
    std::size_t stride = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + std::size_t(height - 1 - y) * stride, stride, rgba.data() + std::size_t(y) * stride);
    return true;
}

}  // namespace ws
