// The sun's shadow map (high quality): the shadow casters round the hunter drawn
// from the sun into a depth texture once a frame, which every camera's lit shaders read
// (shaders/shadow.glsl). It stays bound on its own texture unit, so the programs that declare
// it always find a depth texture there, as WebGL requires.
#pragma once

#include <string>

#include "engine/render/gl_objects.h"

namespace ws::gl {

inline constexpr int kShadowUnit = 3;

// `source` with `#define name` after its #version line: the variant of a shader that
// compiles in what `name` guards.
std::string withDefine(const char* source, const char* name);

struct ShadowMap {
    GLuint texture = 0, framebuffer = 0, program = 0;
    GLint viewProj = -1;
    int size = 0;  // texels a side
    bool active = false;  // drawn this frame
    float radius = 0;     // metres round its centre it covers
    int taps = 1;
    float texel = 0;  // metres a side of one texel
    mat4 lightViewProj{1};
    mat4 matrix{1};  // world to the map's 0..1 coordinates and depth

    ShadowMap() = default;
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;
    ~ShadowMap();
    // Makes the depth texture `texels` a side (once with 1, so the unit always holds one).
    void ensure(Engine& engine, int texels);
    // Whether a point on the ground lies well inside the map, where its shadows take the place
    // of blobs.
    bool covers(vec3 world) const;
    // Whether any of a sphere may fall on the map (if not, its lookups all give full sun).
    bool reaches(vec3 centre, float radius) const;
};

// Where a lit program reads the map.
struct ShadowUniforms {
    GLint map = -1, matrix = -1, params = -1;
    ShadowUniforms() = default;
    explicit ShadowUniforms(GLuint program);
    // For the program in use.
    void set(const ShadowMap& shadow) const;
};

}  // namespace ws::gl
