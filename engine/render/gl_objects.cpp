/*
 * Turns shader source, sizes and mesh data into OpenGL objects, frees them again, and derives
 * culling planes from a matrix. Programs go from source through compiling and linking to a plain
 * id, and uniform locations are then looked up from that id. Targets and meshes keep their GL
 * names in the caller's struct, where 0 means not made, so destroying one clears its names and can
 * be repeated. All of it needs a current GL context, except the plane arithmetic and the search by
 * uniform name.
 */
#include "engine/render/gl_objects.h"

#include <algorithm>
#include <cstddef>

#include "engine/render/backend.h"

namespace ws::gl {

namespace {

// Returns 0 on failure with the shader object already deleted. The driver's message is cut to 2047
// characters, and `log` is left as it was on success.
GLuint compileShader(GLenum type, const std::string& source, std::string& log) {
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

}  // namespace

// Stops at the first stage that fails, so `log` holds one stage's message: a broken fragment
// shader is not reported while the vertex shader is broken too.
GLuint linkProgram(const std::string& vertex, const std::string& fragment, std::string& log) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vertex, log);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fragment, log);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Both shaders are still attached, so GL only marks them here and frees them when the program
    // itself is deleted.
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

GLuint builtInProgram(Engine& engine, const char* what, const char* vertex, const char* fragment) {
    std::string log;
    GLuint p = linkProgram(vertex, fragment, log);
    if (!p) engine.log().line(std::string("renderer: built-in ") + what + " shader does not compile: " + log);
    return p;
}

// For program 0 every location stays -1, which glUniform calls silently ignore.
Uniforms::Uniforms(GLuint p) {
    if (!p) return;
    auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    viewProj = at("uViewProj"), sunDir = at("uSunDir"), sunColor = at("uSunColor"), ambient = at("uAmbient");
    lightCount = at("uLightCount"), lightPos = at("uLightPos"), lightDir = at("uLightDir"), lightColor = at("uLightColor");
    cameraPos = at("uCameraPos"), fogColor = at("uFogColor"), fog = at("uFog"), invViewProj = at("uInvViewProj");
    top = at("uTop"), horizon = at("uHorizon"), towardSun = at("uTowardSun"), cloudTurn = at("uCloudTurn"), clouds = at("uClouds");
    face = at("uFace"), sky = at("uSky");
    right = at("uRight"), up = at("uUp"), screen = at("uScreen"), texture = at("uTexture"), time = at("uTime");
    rect = at("uRect"), level = at("uLevel"), deep = at("uDeep"), shallow = at("uShallow");
}

// The pointer leads into `slots`, so it holds only until that vector grows or goes.
const PassProgram::Slot* PassProgram::slot(std::string_view name) const {
    for (const Slot& s : slots)
        if (s.name == name) return &s;
    return nullptr;
}

// Needs a linked program, and appends to `slots` without clearing it: call it once per program.
void PassProgram::locate() {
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
        // Members of a uniform block are active too but have no location, so they are left out. An
        // array is listed under its first element's name, with "[0]" at the end.
        if (location >= 0) slots.push_back({buffer, location, type});
    }
}

void ensureTarget(Target& t, int w, int h, RenderBackend* backend) {
    w = std::max(w, 1), h = std::max(h, 1);
    // Set before the early return, so a target that is kept also gets the current backend.
    t.image.backend = backend;
    if (t.image.framebuffer && t.image.width() == w && t.image.height() == h) return;
    destroyTarget(t);
    t.image.resize(w, h);
    glGenTextures(1, &t.image.texture);
    glBindTexture(GL_TEXTURE_2D, t.image.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists. The default minifying filter reads mipmaps, and with it the texture
    // would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &t.image.framebuffer);
    // The new framebuffer stays bound on return, whereas the early return above leaves the binding
    // alone, so callers must bind the one they want.
    glBindFramebuffer(GL_FRAMEBUFFER, t.image.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.image.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void destroyTarget(Target& t) {
    if (t.image.framebuffer) glDeleteFramebuffers(1, &t.image.framebuffer);
    if (t.image.texture) glDeleteTextures(1, &t.image.texture);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t.image.framebuffer = t.image.texture = t.depth = 0;
}

// Makes new GL names without freeing old ones, so `gpu` must be fresh or destroyed. Bounds, chunks
// and coarser forms are the caller's to fill.
void uploadMesh(Mesh& gpu, const MeshData& data, GLuint instanceBuffer) {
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
    // The vertex array records this binding, so it must be bound by now. The array buffer is
    // instead captured by each glVertexAttribPointer call, which is why binding the instance
    // buffer below leaves attributes 0 to 2 on the mesh's own vertices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(), GL_STATIC_DRAW);
    gpu.indexCount = GLsizei(data.indices.size());
    if (instanceBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // A mat4 attribute takes four locations, one per column: column 2 goes to location 5, 32
        // bytes into `model`. Divisor 1 steps it per instance instead of per vertex.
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

// The shared instance buffer and the coarser forms are not owned by the mesh and stay; the
// pointers to those forms are dropped.
void destroyMesh(Mesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    m = {};
}

// glm stores columns, so each row is gathered across them. A point is inside when -w <= x <= w,
// and likewise for y and z, which gives the planes w + x >= 0 and w - x >= 0. With the identity
// matrix the first plane is (1, 0, 0, 1): x = -1 gives 0, on the edge, and x = -2 gives -1,
// outside.
Frustum::Frustum(const mat4& m) {
    vec4 row[4];
    for (int i = 0; i < 4; ++i) row[i] = vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    for (int i = 0; i < 3; ++i) {
        planes[2 * i] = row[3] + row[i];
        planes[2 * i + 1] = row[3] - row[i];
    }
    // Dividing by the normal's length makes the plane equation a true distance, which seesSphere
    // compares with a radius. The floor avoids dividing by zero when a plane has no normal.
    for (vec4& p : planes) p /= std::max(glm::length(vec3(p)), 1e-12f);
}

}  // namespace ws::gl
