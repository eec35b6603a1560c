/*
 * Collects once a frame what the scene shows, then draws it for each camera. `gather` fills the
 * lists of things and lights, then works out the shadow map, blob shadows and sky from them, so it
 * must run before `draw`, which reads the pointers and results it leaves. `draw` sorts the meshes
 * into batches and goes from opaque things to the sky and then to what blends. The batches live in
 * the shared meshes: the shadow map borrows them first, and each camera fills and empties them
 * again.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/world/mesh_renderer.h"
#include "engine/world/water.h"
#include "engine/fx/particles.h"
#include "engine/render/builtin_shaders.h"
#include "engine/render/gl_passes.h"

namespace ws::gl {

namespace {

// Takes position and rotation only, so a scaled camera object does not stretch the picture. For an
// unrotated camera at the origin, a point at z = 5 comes out at z = -5, in front of GL's eye.
mat4 viewOf(const Camera& cam) {
    mat4 world = glm::translate(mat4(1), cam.transform().position()) * glm::mat4_cast(cam.transform().rotation());
    // Our world is left-handed (+Z forward); GL's view space looks down -Z.
    return glm::scale(mat4(1), vec3(1, 1, -1)) * glm::inverse(world);
}

// Instanced per mesh: the visible drawables_ of one mesh in one draw, whatever their number.
// Smaller on the target than this many pixels across, a mesh is left out: a pebble under
// the map camera, a tuft at the far end of the level.
constexpr float kMinPixels = 1.5f;

}  // namespace

// Builds the programs and fixed buffers, so a GL context must be current. A program that fails to
// build has id 0, which the drawing methods test for, so that the rest of the picture still
// appears.
WorldPass::WorldPass(Engine& engine, MeshCache& meshes, DrawCounter& counter)
    : engine_(engine), meshes_(meshes), counter_(counter), cover_(engine, counter) {
    // For draws that read no vertex arrays, such as the sky's triangle and the water. Made first
    // because bakeClouds, called below, already draws with it.
    glGenVertexArrays(1, &emptyVao_);
    static const char* const kNames[3][2] = {{"lit", "lit ground"},
                                             {"lit with shadows", "lit ground with shadows"},
                                             {"lit with soft shadows", "lit ground with soft shadows"}};
    // Six variants of one fragment shader. The soft one needs both shadow defines, since
    // SOFT_SHADOWS comes on top of SUN_SHADOWS; the ground variants add GROUND_DETAIL to whichever
    // they are.
    for (int shadow = kNoShadow; shadow <= kSoftShadow; ++shadow)
        for (int ground = 0; ground < 2; ++ground) {
            std::string source = glsl::lit_frag;
            if (shadow != kNoShadow) source = withDefine(source.c_str(), "SUN_SHADOWS");
            if (shadow == kSoftShadow) source = withDefine(source.c_str(), "SOFT_SHADOWS");
            if (ground) source = withDefine(source.c_str(), "GROUND_DETAIL");
            LitProgram& p = lit_[shadow][ground];
            p.id = builtInProgram(engine, kNames[shadow][ground], glsl::lit_vert, source.c_str());
            p.u = Uniforms(p.id);
            if (shadow != kNoShadow && p.id) p.shadow = ShadowUniforms(p.id);
        }
    skyProgram_ = builtInProgram(engine, "sky", glsl::sky_vert, glsl::sky_frag);
    skyPerPixelProgram_ = builtInProgram(engine, "night sky", glsl::sky_vert, withDefine(glsl::sky_frag, "PER_PIXEL").c_str());
    skyPerPixelU_ = Uniforms(skyPerPixelProgram_);
    skyBakeProgram_ = builtInProgram(engine, "sky cube", glsl::fullscreen_vert, withDefine(glsl::sky_bake_frag, "DAY_SKY").c_str());
    blobProgram_ = builtInProgram(engine, "shadow", glsl::blob_vert, glsl::blob_frag);
    particleProgram_ = builtInProgram(engine, "particle", glsl::particle_vert, glsl::particle_frag);
    waterProgram_ = builtInProgram(engine, "water", glsl::water_vert, glsl::water_frag);
    waterShoreProgram_ = builtInProgram(engine, "water with its shore", glsl::water_vert, withDefine(glsl::water_frag, "SHORE").c_str());
    waterShoreU_ = Uniforms(waterShoreProgram_);
    skyU_ = Uniforms(skyProgram_), blobU_ = Uniforms(blobProgram_);
    skyBakeU_ = Uniforms(skyBakeProgram_);
    particleU_ = Uniforms(particleProgram_), waterU_ = Uniforms(waterProgram_);
    glGenBuffers(1, &particleInstances_);
    bakeClouds();

    // Blob shadows: position + shade, rebuilt per camera.
    glGenVertexArrays(1, &blobMesh_.vao);
    glGenBuffers(1, &blobMesh_.vbo);
    glBindVertexArray(blobMesh_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, blobMesh_.vbo);
    glEnableVertexAttribArray(0);
    // Six floats a vertex, as drawBlobs writes them: the position, then the place within the blob
    // from -1 to 1 in two directions, and the strength.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (void*)(3 * sizeof(float)));

    // Particles: one quad, instanced.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &particleQuad_.vao);
    glGenBuffers(1, &particleQuad_.vbo);
    glBindVertexArray(particleQuad_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, particleQuad_.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // A vertex array remembers the buffer bound when glVertexAttribPointer is called, so the
    // instance buffer must be bound before the loop; the corners keep the quad's own buffer.
    glBindBuffer(GL_ARRAY_BUFFER, particleInstances_);
    // Eight floats a particle in two attributes: position with size, then colour. The divisor of 1
    // moves them on once per particle instead of once per corner.
    for (int i = 0; i < 2; ++i) {
        glEnableVertexAttribArray(GLuint(1 + i));
        glVertexAttribPointer(GLuint(1 + i), 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), (void*)(std::size_t(i) * 4 * sizeof(float)));
        glVertexAttribDivisor(GLuint(1 + i), 1);
    }
    glBindVertexArray(0);
}

// The sky's clouds do not change: their cover is drawn once, here, instead of per pixel and
// frame. Mipmapped, as the cloud plane shrinks to a line at the horizon.
void WorldPass::bakeClouds() {
    GLuint program = builtInProgram(engine_, "clouds", glsl::fullscreen_vert, glsl::clouds_frag);
    glGenTextures(1, &cloudTexture_);
    glBindTexture(GL_TEXTURE_2D, cloudTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kCloudTextureSize, kCloudTextureSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!program) return;  // no clouds: the texture stays clear
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cloudTexture_, 0);
    glViewport(0, 0, kCloudTextureSize, kCloudTextureSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(program);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Framebuffer and program serve this one draw; only the texture is kept.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteProgram(program);
    // Must come after the draw, as the smaller levels are made from level 0. It works on the
    // texture bound at the top of the method.
    glGenerateMipmap(GL_TEXTURE_2D);
}

// The context must still be current. The sky's cubes and framebuffer are made on first need, so
// they may still be 0; the shadow map deletes its own objects in its destructor.
WorldPass::~WorldPass() {
    glDeleteTextures(1, &cloudTexture_);
    for (GLuint cube : skyCubes_)
        if (cube) glDeleteTextures(1, &cube);
    if (skyFramebuffer_) glDeleteFramebuffers(1, &skyFramebuffer_);
    destroyMesh(blobMesh_);
    destroyMesh(particleQuad_);
    for (auto& byGround : lit_)
        for (LitProgram& p : byGround)
            if (p.id) glDeleteProgram(p.id);
    for (GLuint p : {skyProgram_, skyPerPixelProgram_, skyBakeProgram_, blobProgram_, particleProgram_, waterProgram_, waterShoreProgram_})
        if (p) glDeleteProgram(p);
    glDeleteBuffers(1, &particleInstances_);
    glDeleteVertexArrays(1, &emptyVao_);
}

// Starts the lists afresh and keeps plain pointers to the components, the system and the look;
// they must stay alive until the frame's cameras have drawn.
void WorldPass::gather(RenderSystem& system, SceneLook& look, const QualityLevel& quality) {
    groundDetail_ = quality.groundDetail;
    const bool shadows = quality.shadows;
    system_ = &system;
    look_ = &look;
    // The class lookups are done together and kept; the mesh renderer's stands for all four.
    if (!classes_.meshRenderer) {
        const Registry& r = engine_.registry();
        classes_.meshRenderer = r.find(typeid(MeshRenderer)), classes_.terrain = r.find(typeid(Terrain));
        classes_.particles = r.find(typeid(ParticleSystem)), classes_.water = r.find(typeid(Water));
    }
    drawables_.clear();
    terrains_.clear();
    waters_.clear();
    particles_.clear();
    // The look's sun is the default, put in before the lights are read so that a directional light
    // can replace it.
    lights_.sunDirection = look_->sunDirection;
    lights_.sunColor = vec3(look_->sunColor.r, look_->sunColor.g, look_->sunColor.b);
    lights_.count = 0;
    for (MeshRenderer* mr : enabledOf<MeshRenderer>(engine_, classes_.meshRenderer)) {
        if (mr->mesh == "terrain") continue;  // drawn from its Terrain
        Mesh* mesh = meshes_.meshOf(mr->mesh, *mr);
        if (!mesh) continue;
        mat4 world = mr->transform().localToWorld();
        // The lengths of the matrix's columns are the object's world scale along each axis.
        const vec3 axes(glm::length(vec3(world[0])), glm::length(vec3(world[1])), glm::length(vec3(world[2])));
        // The largest axis keeps the bounding sphere round the mesh under uneven scale: a bounds
        // radius of 0.5 scaled by (1, 3, 1) becomes 1.5.
        const float scale = std::max({axes.x, axes.y, axes.z});
        const float radius = mesh->boundsRadius * scale;
        // What a form's sides must round: a rail or a trunk is as thin as its girth.
        float girth = radius;
        // A trunk scaled by (0.4, 6, 0.4) gets a girth of 0.2, however tall it is, so batchMeshes
        // can give it a coarser form much sooner than its bounding sphere would allow.
        if (mesh->round == Roundness::AroundY) girth = 0.5f * std::min(axes.x, axes.z);
        else if (mesh->round == Roundness::AllWays) girth = 0.5f * std::min({axes.x, axes.y, axes.z});
        drawables_.push_back({mr, mesh, world, vec3(world * vec4(mesh->boundsCentre, 1)), radius, girth, mr->object().layer()});
    }
    for (Water* w : enabledOf<Water>(engine_, classes_.water)) waters_.push_back(w);
    for (Terrain* t : enabledOf<Terrain>(engine_, classes_.terrain)) terrains_.push_back(t);
    for (ParticleSystem* ps : enabledOf<ParticleSystem>(engine_, classes_.particles))
        if (ps->particleCount() > 0) particles_.push_back(ps);
    // From here the order matters: the shadow map needs the drawables, terrains and final sun
    // direction; the blobs ask the map which places it covers; and the sky compares the final sun
    // with the one it was last baked for.
    for (Light* light : system_->lights()) addLight(*light);
    cover_.gather(terrains_, waters_, quality.groundCover);
    drawShadowMap(quality);
    sunShadows_ = shadow_.active;
    blobs_.clear();
    if (shadows) gatherBlobs();
    refreshSky();
}

void WorldPass::addLight(const Light& light) {
    vec3 color = vec3(light.color.r, light.color.g, light.color.b) * light.intensity;
    // A directional light takes no slot in the light arrays: it replaces the sun, and with several
    // of them the last one read wins.
    if (light.type == "directional") {
        lights_.sunDirection = light.transform().forward();
        lights_.sunColor = color;
        return;
    }
    if (light.type != "spot" && light.type != "point") {
        system_->logOnce("Light on '" + light.object().path() + "': unknown type '" + light.type + "' (directional, spot or point)");
        return;
    }
    // The arrays are full: further spot and point lights are left out, in the order the system
    // lists them.
    if (lights_.count == kMaxLights) return;
    int i = lights_.count++;
    lights_.position[i] = vec4(light.transform().position(), std::max(light.range, 1e-3f));
    // The cosine of half the cone's angle: a 60 degree spot gives cos 30 = 0.87. A point light
    // gets -2, lower than any cosine, so a comparison with it leaves out no direction.
    float cosine = light.type == "spot" ? std::cos(glm::radians(std::clamp(light.spotAngle, 1.0f, 179.0f) * 0.5f)) : -2.0f;
    lights_.direction[i] = vec4(light.transform().forward(), cosine);
    lights_.color[i] = color;
}

// One soft blob per body: the parts of a rig share their shadow with the top-most
// ancestor close to them (a far-away ancestor is a folder, not a body).
void WorldPass::gatherBlobs() {
    // The blobs take their height from the first terrain, so without one there are none.
    if (terrains_.empty()) return;
    const Terrain& ground = *terrains_.front();
    bodies_.clear();
    for (const Drawable& d : drawables_) {
        if (!d.renderer->castShadows || d.renderer->unlit) continue;
        vec3 p(d.world[3]);
        // Half the size along each axis in world scale, without the rotation.
        vec3 half = d.mesh->halfExtent * vec3(glm::length(vec3(d.world[0])), glm::length(vec3(d.world[1])), glm::length(vec3(d.world[2])));
        if (half.y < 0.02f) continue;  // flat things lie on the ground
        const GameObject* key = &d.renderer->object();
        // The walk goes on past a far ancestor to the root, so the last one within 4 m wins: a
        // hand 1 m from its torso and 2 m from the rig's root gets the root as its key.
        for (const GameObject* a = key->parent(); a; a = a->parent())
            if (glm::distance(a->transform.position(), p) < 4.0f) key = a;
        // The last value is the drawable's index, which settles the order of parts with the same
        // key.
        bodies_.push_back({key, vec2(p.x - half.x, p.z - half.z), vec2(p.x + half.x, p.z + half.z), p.y - half.y, d.layer,
                          std::size_t(&d - drawables_.data())});
    }
    // Parts of one body side by side (by slot: the same order run after run), then merged.
    std::sort(bodies_.begin(), bodies_.end(), [](const Body& a, const Body& b) {
        // Two different objects with equal slots fall back to their addresses; otherwise their
        // parts could mix, and the merge below, which only looks at neighbours, would split a
        // body.
        if (a.key != b.key) return a.key->slot() != b.key->slot() ? a.key->slot() < b.key->slot() : a.key < b.key;
        return a.order < b.order;
    });
    // Merges in place: `merged` never passes `i`, so no unread part is overwritten. A body keeps
    // the layer of its first part and grows its footprint and lowest point over the others.
    std::size_t merged = 0;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        if (merged > 0 && bodies_[merged - 1].key == bodies_[i].key) {
            Body& into = bodies_[merged - 1];
            into.lo = glm::min(into.lo, bodies_[i].lo);
            into.hi = glm::max(into.hi, bodies_[i].hi);
            into.bottom = std::min(into.bottom, bodies_[i].bottom);
        } else {
            bodies_[merged++] = bodies_[i];
        }
    }
    bodies_.resize(merged);
    for (const Body& b : bodies_) {
        vec2 c = (b.lo + b.hi) * 0.5f;
        float groundY = ground.heightAt(c.x, c.y);
        if (shadow_.covers(vec3(c.x, groundY, c.y))) continue;  // the shadow map draws it
        float above = b.bottom - groundY;
        if (above < -0.5f) continue;  // buried or under the terrain
        // A footprint of 1 by 1 m has a diagonal of 1.41 m, which gives a radius of 0.59 m; small
        // things get at least 0.15 m.
        float radius = std::max(0.15f, glm::length(b.hi - b.lo) * 0.42f);
        // Full strength, 0.55, on the ground, fading as the body rises. With a radius of 0.59 m
        // the fade ends at 0.59 * 4 + 1.5 = 3.9 m, and half way up, at about 1.9 m, the strength
        // is 0.275.
        float strength = 0.55f * (1 - glm::smoothstep(0.0f, radius * 4 + 1.5f, std::max(above, 0.0f)));
        if (strength > 0.01f) blobs_.push_back({vec3(c.x, groundY, c.y), radius, strength, b.layer});
    }
}

// Writes to the program in use, so glUseProgram must come first. The fog's third value is its
// switch.
void WorldPass::setFog(const Uniforms& u, vec3 cameraPos) {
    glUniform3fv(u.cameraPos, 1, &cameraPos.x);
    glUniform3f(u.fogColor, look_->fogColor.r, look_->fogColor.g, look_->fogColor.b);
    glUniform3f(u.fog, look_->fogStart, look_->fogEnd, look_->fog ? 1.0f : 0.0f);
}


// Uniform values belong to a program, so a change of variant means handing over the view, sun,
// lights and fog again. The program stays in use for the draws that follow.
const WorldPass::LitProgram& WorldPass::useLit(int shadow, bool ground, const mat4& viewProj, vec3 eye) {
    const LitProgram& p = lit_[shadow][ground];
    const Uniforms& u = p.u;
    glUseProgram(p.id);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(u.sunDir, 1, &lights_.sunDirection.x);
    glUniform3fv(u.sunColor, 1, &lights_.sunColor.x);
    glUniform3f(u.ambient, look_->ambient.r, look_->ambient.g, look_->ambient.b);
    glUniform1i(u.lightCount, lights_.count);
    if (lights_.count) {
        glUniform4fv(u.lightPos, lights_.count, &lights_.position[0].x);
        glUniform4fv(u.lightDir, lights_.count, &lights_.direction[0].x);
        glUniform3fv(u.lightColor, lights_.count, &lights_.color[0].x);
    }
    setFog(u, eye);
    if (shadow != kNoShadow) p.shadow.set(shadow_);
    return p;
}

// `distance` runs to the nearest part of the thing, so a large one gets the detail its closest
// side needs. On a target 1080 pixels high with a 60 degree view, pixelsPerRadius is about 935;
// with texels of 0.049 m, the soft lookup then reaches 2 * 0.049 * 935, about 91 m.
int WorldPass::shadowDetail(vec3 centre, float radius, float distance, float pixelsPerRadius) const {
    if (!sunShadows_) return kNoShadow;
    if (!shadow_.reaches(centre, radius)) return kNoShadow;
    // The four taps soften an edge over about a texel: finer than half a pixel, one does.
    if (shadow_.taps < 4 || distance > 2 * shadow_.texel * pixelsPerRadius) return kOneTap;
    return kSoftShadow;
}

// Draws one camera's view of what `gather` collected. The steps share GL state: each one that
// blends or stops depth writes sets that back before the next.
void WorldPass::draw(Camera& cam, Target& into, float renderScale) {
    RenderImage& img = into.image;
    glBindFramebuffer(GL_FRAMEBUFFER, img.framebuffer);
    glViewport(0, 0, img.width(), img.height());
    // glClear leaves the depth alone while depth writes are off, so they are turned on first.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    float aspect = float(img.width()) / float(std::max(img.height(), 1));
    // A perspective matrix needs a near plane above zero and a far plane beyond it; the limits
    // here and on the field of view keep odd camera settings from giving infinities.
    float nearPlane = std::max(cam.nearClipPlane, 1e-3f);
    float farPlane = std::max(cam.farClipPlane, nearPlane * 1.01f);
    mat4 proj = glm::perspective(glm::radians(std::clamp(cam.fieldOfView, 0.1f, 179.0f)), aspect, nearPlane, farPlane);
    mat4 viewProj = proj * viewOf(cam);
    vec3 eye = cam.transform().position();
    const Frustum frustum(viewProj);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Without the plain lit program no batches are filled and no terrain is drawn, but the sky,
    // blobs, water and particles still are.
    const bool lit = lit_[kNoShadow][0].id != 0;
    if (lit) {
        // Near to far, roughly: the meshes and the ground cover before the terrain they stand
        // on, so that the depth test spares the ground's pixels they hide (the picture is the same).
        // Pixels per metre at one metre away: what a sphere's radius covers on this target.
        float pixelsPerRadius = float(img.height()) / (2 * std::tan(glm::radians(std::clamp(cam.fieldOfView, 0.1f, 179.0f)) * 0.5f));
        // Forms are chosen at the screen's own size: the graphics quality's render scale
        // changes the picture's sharpness, not its shapes.
        batchMeshes(cam, frustum, eye, pixelsPerRadius, pixelsPerRadius / std::max(renderScale, 0.1f));
        // Draws and empties the opaque meshes only; those with a see-through instance keep their
        // batches until after the sky.
        drawBatches(false, viewProj, eye);
        const CoverLight light{lights_.sunDirection, lights_.sunColor, vec3(look_->ambient.r, look_->ambient.g, look_->ambient.b),
                               vec3(look_->fogColor.r, look_->fogColor.g, look_->fogColor.b),
                               vec3(look_->fogStart, look_->fogEnd, look_->fog ? 1.0f : 0.0f), &shadow_};
        cover_.draw(cam, viewProj, eye, light);
        drawTerrains(cam, frustum, viewProj, pixelsPerRadius);
    }
    // After the opaque things and before those that blend, which need the sky already in the
    // picture behind them.
    if (cam.clearSky) drawSky(viewProj, eye);
    if (lit) drawBatches(true, viewProj, eye);  // see-through meshes over the sky
    // Blobs lie on the ground, so they come before the water and the particles that may blend over
    // them. None of the three writes depth.
    drawBlobs(cam, viewProj, frustum, eye);
    drawWater(cam, viewProj, eye);
    drawParticles(cam, viewProj);
    glDisable(GL_DEPTH_TEST);
}

// Uses the cube when refreshSky found one that fits this frame; otherwise the sky is worked out
// for each pixel from the same look.
void WorldPass::drawSky(const mat4& viewProj, vec3 eye) {
    const bool fromCube = skyFromCube_;
    const GLuint program = fromCube ? skyProgram_ : skyPerPixelProgram_;
    if (!program) return;
    const Uniforms& u = fromCube ? skyU_ : skyPerPixelU_;
    glDepthMask(GL_FALSE);
    glUseProgram(program);
    // Leads from a point on the screen back into the world, which gives the direction each pixel
    // looks in.
    mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(u.invViewProj, 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(u.cameraPos, 1, &eye.x);
    if (fromCube) {
        glUniform1i(u.sky, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, skyCubes_[frontCube_]);
    } else {
        setSkyUniforms(u, skyLook_);
        glUniform1i(u.clouds, 1);
        // The clouds go on unit 1 here, as the sampler above was told. Unit 0 is made active again
        // afterwards, because refreshSky and others bind without choosing a unit.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, cloudTexture_);
        glActiveTexture(GL_TEXTURE0);
    }
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    counter_.draw(3);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glDepthMask(GL_TRUE);
}

// Shared by the per-pixel sky and the cube's bake, so that both work from the same values and a
// change from one to the other does not show.
void WorldPass::setSkyUniforms(const Uniforms& u, const SkyLook& look) {
    glUniform3fv(u.top, 1, &look.top.x);
    glUniform3fv(u.horizon, 1, &look.horizon.x);
    glUniform3fv(u.fogColor, 1, &look.fog.x);
    glUniform3fv(u.towardSun, 1, &look.towardSun.x);
    glUniform3fv(u.sunColor, 1, &look.sunColor.x);
    const float turn = glm::radians(look.rotation);
    // Column by column, as GL reads it. At 90 degrees it takes (1, 0) to (0, -1), so the lookup
    // turns against the angle.
    const float cloudTurn[4] = {std::cos(turn), -std::sin(turn), std::sin(turn), std::cos(turn)};
    glUniformMatrix2fv(u.cloudTurn, 1, GL_FALSE, cloudTurn);
}

// Leaves out the turn, which has its own tolerance, and the night flag, which follows from the
// colours. The comparison is exact: a sun that moves each frame starts the bake over each time, so
// the sky stays per pixel until it rests.
bool WorldPass::sameLight(const SkyLook& a, const SkyLook& b) {
    return a.top == b.top && a.horizon == b.horizon && a.fog == b.fog && a.towardSun == b.towardSun && a.sunColor == b.sunColor;
}

// The sky depends on the scene's look, the sun and the clouds' turn, not on the camera: it is
// drawn into a cube only when one of them changed (the menu's slow turn: every quarter of a
// degree), one face a frame into the cube not shown, so that no frame pays for all six; the
// two change places when the sixth is done. Until then the shown cube stays while only the
// turn moved on (a quarter degree, for a few frames); a new sky (the first frames of a scene)
// is worked out per pixel meanwhile, as it looks the same.
void WorldPass::refreshSky() {
    // Decides once a frame, for all cameras, where the sky comes from, and bakes at most one face.
    SkyLook now;
    now.top = vec3(look_->skyTop.r, look_->skyTop.g, look_->skyTop.b);
    now.horizon = vec3(look_->skyHorizon.r, look_->skyHorizon.g, look_->skyHorizon.b);
    now.fog = vec3(look_->fogColor.r, look_->fogColor.g, look_->fogColor.b);
    now.towardSun = -lights_.sunDirection;
    now.sunColor = lights_.sunColor;
    now.rotation = look_->skyMaterial ? look_->skyMaterial->getFloat("_Rotation") : 0.0f;
    // As sky.glsl tells night from day: a dark top and horizon.
    auto brightest = [](vec3 c) { return std::max({c.r, c.g, c.b}); };
    now.night = brightest(now.top) + brightest(now.horizon) < 0.3f;
    skyLook_ = now;
    // The per-pixel sky is the default; only a cube with the right light turns this on below.
    skyFromCube_ = false;
    if (now.night || !skyBakeProgram_ || !skyProgram_) {  // worked out per pixel
        // Drops a bake under way. The bake program is the DAY_SKY variant, so a night does not go
        // through the cube.
        nextSkyFace_ = -1;
        return;
    }
    const bool shownLight = shownSkyValid_ && sameLight(now, shownSky_);
    // The shown cube is near enough: no work this frame, and a half-finished bake is given up,
    // since its result is not needed.
    if (shownLight && std::abs(now.rotation - shownSky_.rotation) < kSkyTurnStep) {
        nextSkyFace_ = -1;
        skyFromCube_ = true;
        return;
    }
    // Both cubes are made the first time a day sky needs baking, so a scene with only night skies
    // never pays for them.
    if (!skyCubes_[0]) {
        glGenTextures(2, skyCubes_);
        for (GLuint cube : skyCubes_) {
            glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
            for (int face = 0; face < 6; ++face)
                glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA8, kSkyCubeSize, kSkyCubeSize, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr);
            // Only level 0 is given, so the filter must not ask for mipmaps, as the default one
            // would.
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glGenFramebuffers(1, &skyFramebuffer_);
    }
    // A new light starts the cube over; a turn alone lets the one begun finish first.
    if (nextSkyFace_ < 0 || !sameLight(now, bakingSky_)) {
        // The look is held for all six faces. The turn may move on during those frames, and faces
        // baked at different turns would not meet at their edges.
        bakingSky_ = now;
        nextSkyFace_ = 0;
    }
    // With cube 0 shown, faces 0 to 5 go into cube 1 over six frames; the counter then stands at 6
    // and the cubes change places.
    bakeSkyFace(skyCubes_[1 - frontCube_], nextSkyFace_++, bakingSky_);
    if (nextSkyFace_ == 6) {
        frontCube_ = 1 - frontCube_;
        shownSky_ = bakingSky_;
        shownSkyValid_ = true;
        nextSkyFace_ = -1;
    }
    // Asks about the light alone, so a cube whose turn has fallen behind still shows while its
    // successor is baked.
    skyFromCube_ = shownSkyValid_ && sameLight(now, shownSky_);
}

// Draws one face with a full-screen triangle. The framebuffer is shared by both cubes, so the face
// is attached anew on each call.
void WorldPass::bakeSkyFace(GLuint cube, int face, const SkyLook& look) {
    // A face's texel (s, t) in -1..1 looks along uFace * (s, t, 1), in the faces' order
    // +X, -X, +Y, -Y, +Z, -Z (columns: s, t, the face's own axis).
    static const float kFaces[6][9] = {
        {0, 0, -1, 0, -1, 0, 1, 0, 0}, {0, 0, 1, 0, -1, 0, -1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 1, 0},
        {1, 0, 0, 0, 0, -1, 0, -1, 0}, {1, 0, 0, 0, -1, 0, 0, 0, 1}, {-1, 0, 0, 0, -1, 0, 0, 0, -1},
    };
    const Uniforms& u = skyBakeU_;
    glBindFramebuffer(GL_FRAMEBUFFER, skyFramebuffer_);
    glViewport(0, 0, kSkyCubeSize, kSkyCubeSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glUseProgram(skyBakeProgram_);
    setSkyUniforms(u, look);
    // The clouds sit on unit 0 here, unlike in drawSky; no cube is sampled while one is being
    // drawn.
    glUniform1i(u.clouds, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cloudTexture_);
    glBindVertexArray(emptyVao_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), cube, 0);
    // For face 4, +Z, the texel (1, 1) gives (1, -1, 1): right, down and ahead, as a cube map's t
    // runs downward.
    glUniformMatrix3fv(u.face, 1, GL_FALSE, kFaces[face]);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Culls each terrain by chunks, sorts the visible ones by shadow detail and draws each detail with
// its own program, so the costlier lookups run only where they can be seen.
void WorldPass::drawTerrains(const Camera& cam, const Frustum& frustum, const mat4& viewProj, float pixelsPerRadius) {
    const bool ground = groundDetail_;
    const vec3 eye = cam.transform().position();
    for (Terrain* t : terrains_) {
        if (!cam.drawsLayer(t->object().layer())) continue;
        const Mesh& mesh = meshes_.terrainMesh(*t);
        mat4 m = t->transform().localToWorld();
        auto place = [&] {
            // The terrain is not instanced, so the values a mesh gets from its Instance are set as
            // constants here: the matrix in attributes 3 to 6, white in 7 and "not unlit" in 8.
            for (int i = 0; i < 4; ++i) glVertexAttrib4fv(GLuint(3 + i), &m[i][0]);
            glVertexAttrib4f(7, 1, 1, 1, 1);
            glVertexAttrib1f(8, 0);
            glBindVertexArray(mesh.vao);
        };
        // A mesh without chunks is drawn whole, with the most detailed shadow lookup the map
        // allows and no culling.
        if (mesh.chunks.empty()) {
            useLit(sunShadows_ ? (shadow_.taps < 4 ? kOneTap : kSoftShadow) : kNoShadow, ground, viewProj, eye);
            place();
            glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
            counter_.draw(mesh.indexCount);
            continue;
        }
        glm::mat3 axes(m);
        // With absolute values, the box round a turned chunk still holds it: half sizes of 10 by
        // 10 m turned by 45 degrees become 7.07 + 7.07 = 14.1 m.
        glm::mat3 spread(glm::abs(axes[0]), glm::abs(axes[1]), glm::abs(axes[2]));
        // -1 marks a chunk out of view. It matches no shadow detail, so the loops below pass over
        // it.
        chunkDetail_.assign(mesh.chunks.size(), -1);
        for (std::size_t i = 0; i < mesh.chunks.size(); ++i) {
            const MeshChunk& c = mesh.chunks[i];
            vec3 centre = vec3(m * vec4((c.lo + c.hi) * 0.5f, 1)), extent = spread * ((c.hi - c.lo) * 0.5f);
            if (!frustum.seesBox(centre - extent, centre + extent)) {
                ++counter_.stats.culled;
                continue;
            }
            // Clamping the eye to the box gives the box's nearest point. From inside the box the
            // distance is 0, which asks for the finest detail.
            const float distance = glm::distance(glm::clamp(eye, centre - extent, centre + extent), eye);
            chunkDetail_[i] = shadowDetail(centre, glm::length(extent), distance, pixelsPerRadius);
        }
        for (int detail = kNoShadow; detail <= kSoftShadow; ++detail) {
            if (std::find(chunkDetail_.begin(), chunkDetail_.end(), detail) == chunkDetail_.end()) continue;
            if (!lit_[detail][ground].id) continue;
            useLit(detail, ground, viewProj, eye);
            place();
            // Neighbours in the index buffer go out as one draw. With chunks of 600 indices
            // starting at 0, 600 and 1200, one draw covers 1800; if the middle one is culled,
            // there are two draws of 600.
            std::uint32_t runStart = 0, runCount = 0;
            auto flush = [&] {
                if (!runCount) return;
                // With an index buffer bound, the last argument is an offset in bytes, not a
                // pointer or an index.
                glDrawElements(GL_TRIANGLES, GLsizei(runCount), GL_UNSIGNED_INT, (const void*)(std::size_t(runStart) * sizeof(std::uint32_t)));
                counter_.draw(GLsizei(runCount));
                runCount = 0;
            };
            for (std::size_t i = 0; i < mesh.chunks.size(); ++i) {
                const MeshChunk& c = mesh.chunks[i];
                if (chunkDetail_[i] != detail) {
                    flush();
                    continue;
                }
                // A gap between the index ranges ends the run, even when both chunks have the same
                // detail.
                if (runCount && runStart + runCount != c.firstIndex) flush();
                if (!runCount) runStart = c.firstIndex;
                runCount += c.indexCount;
            }
            // The last run has no chunk after it to end it.
            flush();
        }
    }
}

// Puts each drawable this camera can see into the batch of its mesh and shadow detail. It expects
// empty batches, which the shadow map and the two drawBatches calls of the camera before leave
// behind.
void WorldPass::batchMeshes(const Camera& cam, const Frustum& frustum, vec3 eye, float pixelsPerRadius, float formPixelsPerRadius) {
    for (Drawable& d : drawables_) {
        if (!cam.drawsLayer(d.layer)) continue;
        vec3 away = d.centre - eye;
        // Comparing squares spares a square root for each drawable. With pixelsPerRadius at 935, a
        // pebble of 0.1 m radius is 187 / distance pixels wide, so it is left out beyond about 125
        // m.
        float far = 2 * d.radius * pixelsPerRadius;  // over the distance: its width in pixels
        if (!frustum.seesSphere(d.centre, d.radius) || glm::dot(away, away) * kMinPixels * kMinPixels > far * far) {
            ++counter_.stats.culled;
            continue;
        }
        // Far off, the full mesh's facets fall within a pixel or two: a coarser form does.
        Mesh* mesh = d.mesh;
        const float d2 = glm::dot(away, away);
        // Goes from the coarsest form to the finest and takes the first whose limit lies above the
        // width on screen. With limits of, say, 40 and 12 pixels, a width of 10 takes the
        // coarsest, 20 the one before it, and 60 keeps the full mesh.
        if (mesh->coarser[0]) {
            const float width = 2 * d.girth * formPixelsPerRadius;
            const float width2 = width * width;  // its width in pixels, squared, times the distance squared
            int last = 0;
            while (last + 1 < kCoarserForms && mesh->coarser[last + 1]) ++last;
            for (int i = last; i >= 0; --i)
                if (width2 < mesh->formPixels[i] * mesh->formPixels[i] * d2) {
                    mesh = mesh->coarser[i];
                    break;
                }
        }
        Color c = d.renderer->color.clamped();
        // One see-through instance moves this form's whole batch, opaque instances included, to
        // the pass after the sky. The flag lasts for this camera only; drawBatches clears it.
        mesh->translucent |= c.a < 0.999f;
        // The distance is to the sphere's near side. Below zero, with the eye inside, it counts as
        // near. Unlit things skip the lookup.
        const int detail = d.renderer->unlit ? kNoShadow : shadowDetail(d.centre, d.radius, std::sqrt(d2) - d.radius, pixelsPerRadius);
        mesh->batches[detail].push_back({d.world, c.vec(), d.renderer->unlit ? 1.0f : 0.0f});
    }
}

// The batches of the opaque meshes, or of those with a see-through instance, a program for
// each shadow detail.
void WorldPass::drawBatches(bool translucent, const mat4& viewProj, vec3 eye) {
    // Called twice a camera, first for the opaque meshes and then for the others. Each mesh goes
    // out in one instanced draw per shadow detail, however many copies there are.
    for (int detail = kNoShadow; detail <= kSoftShadow; ++detail) {
        bool bound = false;
        for (Mesh* meshp : meshes_.meshes()) {
            Mesh& mesh = *meshp;
            std::vector<Instance>& batch = mesh.batches[detail];
            if (batch.empty() || mesh.translucent != translucent) continue;
            // The program is set up at the first batch that needs it, so a detail no mesh uses
            // costs no change of program.
            if (!bound) {
                if (!lit_[detail][0].id) break;
                useLit(detail, false, viewProj, eye);
                // Stands in for attribute 2 in meshes whose vertex array does not supply it.
                glVertexAttrib4f(2, 1, 1, 1, 1);
                glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
                bound = true;
            }
            if (mesh.translucent) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            // Refills the one instance buffer for each mesh. New storage each time lets the driver
            // keep the old data until the draws that read it are done.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.size() * sizeof(Instance)), batch.data(), GL_STREAM_DRAW);
            glBindVertexArray(mesh.vao);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(batch.size()));
            counter_.draw(mesh.indexCount, GLsizei(batch.size()));
            if (mesh.translucent) glDisable(GL_BLEND);
        }
    }
    // Empties only the meshes of this pass, so the opaque call leaves the see-through ones for the
    // second. Without that second call, their instances would carry over into the next camera's
    // picture.
    for (Mesh* mesh : meshes_.meshes())
        if (mesh->translucent == translucent) {
            for (std::vector<Instance>& batch : mesh->batches) batch.clear();
            mesh->translucent = false;
        }
}

void WorldPass::drawBlobs(const Camera& cam, const mat4& viewProj, const Frustum& frustum, vec3 eye) {
    if (blobs_.empty() || !blobProgram_) return;
    // There is a terrain whenever there are blobs, as gatherBlobs stops early without one.
    const Terrain& ground = *terrains_.front();
    constexpr int kGrid = 6;  // follows the slope instead of cutting into it
    // Shared with drawParticles as a scratch buffer; each clears it before use and uploads it
    // before the other runs.
    scratchFloats_.clear();
    for (const Blob& b : blobs_) {
        if (!cam.drawsLayer(b.layer)) continue;
        // The patch is square, so its corners lie 1.41 radii from the centre; 1.5 takes them in.
        if (!frustum.seesSphere(b.centre, b.radius * 1.5f)) {
            ++counter_.stats.culled;
            continue;
        }
        auto vertex = [&](int gx, int gz) {
            // Grid steps 0 to 6 become -1 to 1, with step 3 in the middle. The shader gets this
            // place to shape the round blob.
            vec2 o(float(gx) / kGrid * 2 - 1, float(gz) / kGrid * 2 - 1);
            float x = b.centre.x + o.x * b.radius, z = b.centre.z + o.y * b.radius;
            float y = ground.heightAt(x, z) + 0.04f;
            scratchFloats_.insert(scratchFloats_.end(), {x, y, z, o.x, o.y, b.strength});
        };
        for (int gz = 0; gz < kGrid; ++gz)
            for (int gx = 0; gx < kGrid; ++gx) {
                // Two triangles a cell, so a blob takes 6 * 6 * 6 = 216 vertices. Neighbouring
                // cells work out shared corners in the same way, so no cracks open between them.
                vertex(gx, gz), vertex(gx + 1, gz), vertex(gx + 1, gz + 1);
                vertex(gx, gz), vertex(gx + 1, gz + 1), vertex(gx, gz + 1);
            }
    }
    if (scratchFloats_.empty()) return;
    glUseProgram(blobProgram_);
    glUniformMatrix4fv(blobU_.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    setFog(blobU_, eye);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // A negative offset pulls the patch toward the eye. With the 4 cm lift it keeps the ground
    // from showing through where the two surfaces nearly meet.
    glPolygonOffset(-1, -2);
    glBindVertexArray(blobMesh_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, blobMesh_.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratchFloats_.size() * sizeof(float)), scratchFloats_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(scratchFloats_.size() / 6));
    counter_.draw(GLsizei(scratchFloats_.size() / 6));
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void WorldPass::drawWater(const Camera& cam, const mat4& viewProj, vec3 eye) {
    if (waters_.empty() || !waterProgram_) return;
    // The shore needs the ground detail setting, its own program and the ground data from the
    // cover; if one is lacking, the plain water is drawn.
    const bool shore = groundDetail_ && waterShoreProgram_ && cover_.waterGround();
    const GLuint program = shore ? waterShoreProgram_ : waterProgram_;
    const Uniforms& u = shore ? waterShoreU_ : waterU_;
    glUseProgram(program);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3f(u.top, look_->skyTop.r, look_->skyTop.g, look_->skyTop.b);
    glUniform3f(u.horizon, look_->skyHorizon.r, look_->skyHorizon.g, look_->skyHorizon.b);
    glUniform3fv(u.sunDir, 1, &lights_.sunDirection.x);
    glUniform3fv(u.sunColor, 1, &lights_.sunColor.x);
    glUniform3f(u.ambient, look_->ambient.r, look_->ambient.g, look_->ambient.b);
    // Wrapped while still a double. As a float, a time of 100,000 s moves in steps of about 0.008
    // s, and the waves would begin to stutter.
    glUniform1f(u.time, float(std::fmod(engine_.unscaledTime(), 1000.0)));
    setFog(u, eye);
    if (shore) cover_.bindWaterBed(program);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_);
    for (const Water* w : waters_) {
        if (!cam.drawsLayer(w->object().layer())) continue;
        vec3 c = w->transform().position();
        // Centre and half size in the level plane. Only the object's position counts; its rotation
        // and scale do not enter.
        glUniform4f(u.rect, c.x, c.z, w->size.x * 0.5f, w->size.y * 0.5f);
        glUniform1f(u.level, c.y);
        glUniform3f(u.deep, w->color.r, w->color.g, w->color.b);
        glUniform3f(u.shallow, w->shallowColor.r, w->shallowColor.g, w->shallowColor.b);
        // Two triangles without vertex arrays: the rectangle's place comes from the uniforms.
        glDrawArrays(GL_TRIANGLES, 0, 6);
        ++counter_.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Puts the particles of the systems this camera sees into one buffer and draws them in one
// instanced call.
void WorldPass::drawParticles(const Camera& cam, const mat4& viewProj) {
    if (particles_.empty() || !particleProgram_) return;
    scratchFloats_.clear();
    for (ParticleSystem* ps : particles_) {
        if (!cam.drawsLayer(ps->object().layer())) continue;
        for (const Particle& p : ps->particles()) {
            Color c = ps->colorOf(p).clamped();
            // The order must match the two instance attributes set up in the constructor: position
            // and size, then colour.
            scratchFloats_.insert(scratchFloats_.end(), {p.position.x, p.position.y, p.position.z, ps->sizeOf(p), c.r, c.g, c.b, c.a});
        }
    }
    if (scratchFloats_.empty()) return;
    glUseProgram(particleProgram_);
    glUniformMatrix4fv(particleU_.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    // The camera's own axes span the quads, so each particle faces the picture whichever way the
    // camera turns.
    vec3 right = cam.transform().right(), up = cam.transform().up();
    glUniform3fv(particleU_.right, 1, &right.x);
    glUniform3fv(particleU_.up, 1, &up.x);
    setFog(particleU_, cam.transform().position());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Particles are still hidden by what stands before them, but do not write depth, so the clear
    // edges of one quad do not cut holes in those drawn after it.
    glDepthMask(GL_FALSE);
    glBindBuffer(GL_ARRAY_BUFFER, particleInstances_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratchFloats_.size() * sizeof(float)), scratchFloats_.data(), GL_STREAM_DRAW);
    glBindVertexArray(particleQuad_.vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(scratchFloats_.size() / 8));
    counter_.draw(6, GLsizei(scratchFloats_.size() / 8));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace ws::gl
