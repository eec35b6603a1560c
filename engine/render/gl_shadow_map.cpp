/*
 * Draws the casters near the player from the sun into a depth texture, and hands the lit programs
 * what they need to look it up. WorldPass::drawShadowMap does this once a frame, after the
 * drawables, terrains and lights are gathered and before a camera draws. It leaves its matrices
 * and sizes in ShadowMap, and ShadowUniforms passes them to the program in use. The `active` flag
 * ties the parts together: it is set only when the map was drawn, and without it the map covers
 * and reaches nothing.
 */
#include "engine/render/gl_shadow_map.h"

#include <algorithm>
#include <cmath>

#include "engine/render/builtin_shaders.h"
#include "engine/render/gl_passes.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/terrain.h"

namespace ws::gl {

// GLSL wants #version before other code, so the define goes in below the first line. Called again
// on its own result, it puts the newer define above the older one. A source without a line break
// gets it at the end.
std::string withDefine(const char* source, const char* name) {
    std::string s = source;
    const std::size_t line = s.find('\n');
    s.insert(line == std::string::npos ? s.size() : line + 1, std::string("#define ") + name + "\n");
    return s;
}

ShadowMap::~ShadowMap() {
    if (texture) glDeleteTextures(1, &texture);
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (program) glDeleteProgram(program);
}

// The framebuffer marks the first call, so a program that failed to build is not tried again each
// frame. The texture's storage is made anew only when the side length changes.
void ShadowMap::ensure(Engine& engine, int texels) {
    if (!framebuffer) {
        program = builtInProgram(engine, "shadow map", glsl::shadow_vert, glsl::shadow_frag);
        if (program) viewProj = glGetUniformLocation(program, "uViewProj");
        glGenTextures(1, &texture);
        glGenFramebuffers(1, &framebuffer);
    }
    if (size == texels) return;
    size = texels;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // ES 3.0 lets a depth texture like this be filtered linearly only while comparison is on;
    // without it the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // A framebuffer with depth alone: no colour is written or read.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    // Cleared to the far depth, a map nothing was drawn into shadows nothing.
    glClear(GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Left bound on its own unit; unit 0 is made active again because other code binds textures
    // without choosing a unit.
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
}

bool ShadowMap::reaches(vec3 centre, float radius) const {
    if (!active) return false;
    // Its square in the light's view (x and y of an orthographic projection), with the normal
    // offset the lookup adds; its depth is left to the lookup.
    const vec4 p = lightViewProj * vec4(centre, 1);
    // One unit of clip space is the map's radius in metres. A sphere of 2 m on a 50 m map gives (2
    // + 0.1) / 50 = 0.042, so its centre may lie out to 1.042.
    const float margin = (radius + 0.1f) / this->radius;
    return std::abs(p.x) < 1 + margin && std::abs(p.y) < 1 + margin;
}

bool ShadowMap::covers(vec3 world) const {
    if (!active) return false;
    vec4 p = matrix * vec4(world, 1);
    // From 0..1 back to -1..1 round the middle. Within 0.75 counts as covered: 18 m to a side on a
    // 24 m map, which leaves a border where blobs remain.
    return std::max(std::abs(p.x * 2 - 1), std::abs(p.y * 2 - 1)) < 0.75f;
}

ShadowUniforms::ShadowUniforms(GLuint program)
    : map(glGetUniformLocation(program, "uShadowMap")),
      matrix(glGetUniformLocation(program, "uShadowMatrix")),
      params(glGetUniformLocation(program, "uShadow")) {}

void ShadowUniforms::set(const ShadowMap& shadow) const {
    glUniform1i(map, kShadowUnit);
    glUniformMatrix4fv(matrix, 1, GL_FALSE, &shadow.matrix[0][0]);
    // The second value is three quarters of a texel in map coordinates, about 0.00037 at 2048. The
    // maximum avoids a division by zero before the map has a size.
    glUniform4f(params, shadow.active ? 1.0f : 0.0f, 0.75f / float(std::max(shadow.size, 1)), 0.0f, 0.0f);
}

// The map covers a square round a point ahead of the screen's camera (where the hunter looks),
// turned to the sun and snapped to whole texels so its shadows do not crawl as he moves.
void WorldPass::drawShadowMap(const QualityLevel& quality) {
    // Cleared first, so that each early return below leaves the frame without a map.
    shadow_.active = false;
    if (!quality.shadows || quality.shadowMap <= 0 || terrains_.empty()) return;
    shadow_.ensure(engine_, quality.shadowMap);
    const vec3 toward = glm::normalize(lights_.sunDirection);
    if (!shadow_.program || !lit_[1][0].id || toward.y > -0.08f) return;  // a sun at the horizon casts no shadows worth the map
    const Camera* eye = nullptr;
    // Of the cameras that draw to the screen, the one with the greatest depth; on a tie the later
    // one wins.
    for (Camera* c : system_->cameras())
        if (c->targetTexture.empty() && (!eye || c->depth >= eye->depth)) eye = c;
    if (!eye) return;
    // Both radii give texels of about 5 cm: 100 m / 2048 and, for a 1024 map, 48 m / 1024.
    shadow_.radius = quality.shadowMap >= 2048 ? 50.0f : 24.0f;
    shadow_.taps = quality.shadowMap >= 2048 ? 4 : 1;
    shadow_.texel = 2 * shadow_.radius / float(std::max(quality.shadowMap, 1));
    const float r = shadow_.radius;
    vec3 ahead = eye->transform().forward();
    ahead.y = 0;
    // A camera looking straight down has no level direction, and normalising a zero vector would
    // give NaN; the square then stays centred under it.
    ahead = glm::dot(ahead, ahead) > 1e-6f ? glm::normalize(ahead) * (r * 0.45f) : vec3(0);
    vec3 centre = eye->transform().position() + ahead;
    centre.y = terrains_.front()->heightAt(centre.x, centre.z);
    // lookAt breaks down when up runs along the view direction, as under a sun overhead.
    const vec3 up = std::abs(toward.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0);
    mat4 view = glm::lookAt(centre - toward * 300.0f, centre, up);
    const float texel = 2 * r / float(shadow_.size);
    const vec4 c = view * vec4(centre, 1);
    view = glm::translate(mat4(1), vec3(c.x - std::floor(c.x / texel) * texel, c.y - std::floor(c.y / texel) * texel, 0) * -1.0f) * view;
    shadow_.lightViewProj = glm::ortho(-r, r, -r, r, 1.0f, 700.0f) * view;
    // Halved, then shifted: clip space -1..1 becomes 0..1, in depth too.
    const mat4 toMap = glm::translate(mat4(1), vec3(0.5f)) * glm::scale(mat4(1), vec3(0.5f));
    shadow_.matrix = toMap * shadow_.lightViewProj;

    // The casters whose shadows may fall on the square, in the coarsest form: a shadow
    // keeps an outline, not facets.
    bool any = false;
    for (const Drawable& d : drawables_) {
        if (!d.renderer->castShadows || d.renderer->unlit || d.renderer->color.a < 0.5f || !eye->drawsLayer(d.layer)) continue;
        // Only the sideways distance counts, so a tall thing far up toward the sun still casts.
        const vec4 p = view * vec4(d.centre, 1);
        if (std::abs(p.x) > r + d.radius || std::abs(p.y) > r + d.radius) continue;
        Mesh* mesh = d.mesh;
        for (int i = kCoarserForms - 1; i >= 0; --i)
            if (mesh->coarser[i]) {
                mesh = mesh->coarser[i];
                break;
            }
        // Borrows the batches the cameras fill later; the loop below empties them again, or the
        // casters would show up in a camera's picture.
        mesh->batches[0].push_back({d.world, vec4(1), 0.0f});
        any = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_.framebuffer);
    glViewport(0, 0, shadow_.size, shadow_.size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Active even without casters: the cleared map then gives full sun.
    shadow_.active = true;
    if (any) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth away from the sun, so that lit surfaces do not shadow
        // themselves.
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(shadow_.program);
        glUniformMatrix4fv(shadow_.viewProj, 1, GL_FALSE, &shadow_.lightViewProj[0][0]);
        glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
        for (Mesh* mesh : meshes_.meshes()) {
            if (mesh->batches[0].empty()) continue;
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->batches[0].size() * sizeof(Instance)), mesh->batches[0].data(), GL_STREAM_DRAW);
            glBindVertexArray(mesh->vao);
            glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(mesh->batches[0].size()));
            counter_.draw(mesh->indexCount, GLsizei(mesh->batches[0].size()));
            mesh->batches[0].clear();
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_DEPTH_TEST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace ws::gl
