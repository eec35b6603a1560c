// The GPU renderer's objects: programs with their uniform locations, render targets, meshes
// with their instance layout, and the frame's draw counter. OpenGL ES 3.0 API only; each kind
// is made and let go in one place here.
#pragma once

#include <GLES3/gl3.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/meshes.h"
#include "engine/render/render.h"

namespace ws::gl {

// ---------------------------------------------------------------- programs

// A linked program from vertex and fragment source; 0, with the driver's message in `log`,
// when either does not compile or they do not link.
GLuint linkProgram(const std::string& vertex, const std::string& fragment, std::string& log);

// A built-in program: a failure is logged as the renderer's own fault, and the pass that
// needs the program then draws nothing.
GLuint builtInProgram(Engine& engine, const char* what, const char* vertex, const char* fragment);

// Uniform locations of a built-in program, looked up once after linking (-1: not declared).
struct Uniforms {
    GLint viewProj = -1, sunDir = -1, sunColor = -1, ambient = -1, lightCount = -1, lightPos = -1, lightDir = -1,
          lightColor = -1, cameraPos = -1, fogColor = -1, fog = -1, invViewProj = -1, top = -1, horizon = -1,
          towardSun = -1, cloudTurn = -1, clouds = -1, face = -1, sky = -1, right = -1, up = -1, screen = -1, texture = -1,
          time = -1, rect = -1, level = -1, deep = -1, shallow = -1;
    explicit Uniforms(GLuint program = 0);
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
    const Slot* slot(std::string_view name) const;
    void locate();
};

// ---------------------------------------------------------------- render targets

// A colour texture with a depth buffer, as the RenderImage that passes read and fill.
struct Target {
    RenderImage image{0, 0};
    GLuint depth = 0;
};
// Makes `t` w×h (at least 1×1), cleared to black; nothing when it already is that size.
void ensureTarget(Target& t, int w, int h, RenderBackend* backend);
void destroyTarget(Target& t);

// ---------------------------------------------------------------- meshes

// One drawn copy of a mesh, as the lit program's per-instance attributes 3 to 8 read it.
struct Instance {
    mat4 model;
    vec4 color;
    float unlit;
};

// How a mesh's coarser form is chosen: by its bounding sphere, or by the girth of a primitive
// round about its y axis (cylinder, cone) or every way (sphere, capsule).
enum class Roundness { Bounds, AroundY, AllWays };

constexpr int kCoarserForms = 3;

struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    vec3 halfExtent{0.5f};
    vec3 boundsCentre{0};  // a sphere holding the mesh, in its own space
    float boundsRadius = 0.87f;
    std::vector<MeshChunk> chunks;  // terrain patches
    // This camera's instances of the mesh, filled and drawn per camera (storage kept), by the
    // detail of the sun's shadow their program reads: [0] none (beyond the map), [1] one tap
    // (far off), [2] four (near). The shadow map's own pass fills [0] with its casters.
    std::vector<Instance> batches[3];
    bool translucent = false;
    // Coarser forms, for when the mesh covers few pixels (null: none), and the widths in
    // pixels below which each is drawn.
    Mesh* coarser[kCoarserForms] = {};
    float formPixels[kCoarserForms] = {};
    Roundness round = Roundness::Bounds;
};
// Uploads vertices (position, normal, colour: attributes 0 to 2) and indices; with an
// `instanceBuffer`, attributes 3 to 8 read Instances from it, one per drawn copy.
void uploadMesh(Mesh& mesh, const MeshData& data, GLuint instanceBuffer);
void destroyMesh(Mesh& mesh);

// ---------------------------------------------------------------- culling and counting

// The six planes of a camera's view volume, from its view-projection matrix (pointing in).
struct Frustum {
    vec4 planes[6];
    explicit Frustum(const mat4& m);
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

// The frame's figures. Every draw call goes through draw(), so they are counted in one place.
struct DrawCounter {
    RenderStats stats;  // of the frame being drawn; the engine keeps the last finished one
    int drawCalls = 0;  // full-screen passes and water included, for the budget the benchmarks watch
    void draw(GLsizei vertices, GLsizei instances = 1) {
        ++drawCalls;
        ++stats.draws;
        stats.triangles += long(vertices / 3) * long(instances);
        stats.instances += instances;
    }
    void reset() { stats = {}, drawCalls = 0; }
};

// The enabled components of a class the renderer resolved once (none when it is not registered).
template <class T>
EnabledList<T> enabledOf(const Engine& engine, const ClassInfo* info) {
    static const std::vector<Component*> none;
    return EnabledList<T>(info ? engine.enabledComponents(*info) : none);
}

}  // namespace ws::gl
