/*
 * Draws one image over the whole of another, either as a plain copy or through a material's
 * fragment shader. blit chooses the program, sets the uniforms common to all, then uploads the
 * material's own values through a table of slots. Programs are kept by shader address and tables
 * by material address, so linking and name lookup are not repeated at each blit.
 */
#include "engine/render/builtin_shaders.h"
#include "engine/render/gl_passes.h"

namespace ws::gl {

namespace {

// The shader may declare a vector parameter as vec2, vec3 or vec4; upload the matching width.
void setVectorUniform(const PassProgram::Slot& s, vec4 v) {
    // GL rejects a glUniform call whose width differs from the declared type and leaves the
    // uniform unchanged, hence the choice by type.
    if (s.type == GL_FLOAT_VEC2) glUniform2f(s.location, v.x, v.y);
    else if (s.type == GL_FLOAT_VEC3) glUniform3f(s.location, v.x, v.y, v.z);
    else if (s.type == GL_FLOAT) glUniform1f(s.location, v.x);
    else glUniform4f(s.location, v.x, v.y, v.z, v.w);
}

}  // namespace

ImagePass::ImagePass(Engine& engine, DrawCounter& counter) : engine_(engine), counter_(counter) {
    glGenVertexArrays(1, &emptyVao_);
    copy_.program = builtInProgram(engine, "copy", glsl::fullscreen_vert, glsl::copy_frag);
    copy_.locate();
}

ImagePass::~ImagePass() {
    for (auto& [shader, pass] : programs_)
        if (pass.program) glDeleteProgram(pass.program);
    if (copy_.program) glDeleteProgram(copy_.program);
    glDeleteVertexArrays(1, &emptyVao_);
}

// Linked and its uniforms listed the first time a material uses the shader.
const PassProgram& ImagePass::programFor(const Shader& shader) {
    auto it = programs_.find(&shader);
    if (it != programs_.end()) return it->second;
    std::string log;
    // The entry is made before linking, so a shader that fails is kept with program 0: it is
    // logged once, and blit falls back to the copy.
    PassProgram& pass = programs_[&shader];
    pass.program = linkProgram(glsl::fullscreen_vert, shader.source(), log);
    if (!pass.program) engine_.log().line("shader '" + shader.name() + "': does not compile: " + log);
    pass.locate();
    return pass;
}

void ImagePass::blit(RenderImage& src, RenderImage& dst, Material* m) {
    // Sampling a texture while drawing into it is undefined in GL, so an image is not blitted onto
    // itself.
    if (!dst.framebuffer || !src.texture || &src == &dst) return;
    const PassProgram* pass = &copy_;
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
    glUniform1f(pass->time, engine_.time());
    glUniform4f(pass->screenParams, float(dst.width()), float(dst.height()), 0, 0);
    if (m && pass != &copy_) {
        const MaterialSlots& slots = slotsOf(*m, *pass);
        // Slot i belongs to the material's float i; it is null where the program has no such
        // parameter.
        for (std::size_t i = 0; i < slots.floats.size(); ++i)
            if (const PassProgram::Slot* s = slots.floats[i]) glUniform1f(s->location, m->floats()[i].second);
        for (std::size_t i = 0; i < slots.vectors.size(); ++i)
            if (const PassProgram::Slot* s = slots.vectors[i]) setVectorUniform(*s, m->vectors()[i].second);
    }
    // No vertex buffer is read: the vertex shader must place the three corners itself.
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    counter_.draw(3);
}

const ImagePass::MaterialSlots& ImagePass::slotsOf(const Material& m, const PassProgram& pass) {
    MaterialSlots& slots = slots_[&m];
    // Only names are cached here. Values are read from the material at each blit, so changing one
    // needs no rebuild.
    if (slots.layout == m.layout() && slots.pass == &pass) return slots;
    slots.layout = m.layout();
    slots.pass = &pass;
    slots.floats.clear();
    slots.vectors.clear();
    for (auto& [name, value] : m.floats()) slots.floats.push_back(pass.slot(name));
    for (auto& [name, v] : m.vectors()) slots.vectors.push_back(pass.slot(name));
    return slots;
}

}  // namespace ws::gl
