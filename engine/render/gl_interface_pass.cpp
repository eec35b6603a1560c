/*
 * Paints a list of interface items over a target as blended triangles. draw walks the items in
 * order while quad and text append vertices to one shared list, which flush sends as a single draw
 * call. A change of texture flushes first, so neighbouring items with the same texture share a
 * call. With the depth test off, later items cover earlier ones. Font atlases are loaded when text
 * first needs them.
 */
#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "engine/render/builtin_shaders.h"
#include "engine/render/gl_passes.h"

namespace ws::gl {

InterfacePass::InterfacePass(Engine& engine, DrawCounter& counter) : counter_(counter) {
    program_ = builtInProgram(engine, "interface", glsl::ui_vert, glsl::ui_frag);
    u_ = Uniforms(program_);
    glGenVertexArrays(1, &mesh_.vao);
    glGenBuffers(1, &mesh_.vbo);
    glBindVertexArray(mesh_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_.vbo);
    // Offsets and sizes go by attribute location, 0 to 4, so both arrays must keep the order of
    // the vertex shader's inputs and agree with Vertex.
    const std::size_t offsets[] = {offsetof(Vertex, position), offsetof(Vertex, uv), offsetof(Vertex, color),
                                   offsetof(Vertex, shape), offsetof(Vertex, style)};
    const int sizes[] = {2, 2, 4, 4, 3};
    for (int i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(GLuint(i));
        glVertexAttribPointer(GLuint(i), sizes[i], GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsets[i]);
    }
    glBindVertexArray(0);

    // Bound by flush when no texture is set, so that the sampler always has a complete texture to
    // read.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

InterfacePass::~InterfacePass() {
    destroyMesh(mesh_);
    if (program_) glDeleteProgram(program_);
    // GL ignores the name 0, so a font that was never loaded needs no check.
    glDeleteTextures(2, fontTextures_);
    glDeleteTextures(1, &whiteTexture_);
}

// Index 0 is the regular face and 1 the bold. The tried flag is set before any work, so a missing
// or broken font costs one attempt and its text is then skipped.
bool InterfacePass::ensureFont(RenderSystem& system, bool bold) {
    int i = bold ? 1 : 0;
    if (fontTextures_[i]) return true;
    if (fontTried_[i]) return false;
    fontTried_[i] = true;
    std::filesystem::path file = findFontFile(bold);
    std::string error;
    if (file.empty()) {
        system.logOnce("text: no font found (looked for DejaVuSans under /usr/share/fonts/truetype/dejavu/; install fonts-dejavu-core)");
        return false;
    }
    if (!fonts_[i].load(file, error)) {
        system.logOnce("text: " + error);
        return false;
    }
    glGenTextures(1, &fontTextures_[i]);
    glBindTexture(GL_TEXTURE_2D, fontTextures_[i]);
    // The atlas has one byte a texel and its rows are tightly packed; 4 is GL's default, put back
    // for later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, fonts_[i].alpha().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// `mode`: 0 a flat colour, 2 the bound RGBA texture, 3 + t an outline t pixels wide; the
// fragment shader cuts the shape (corner radius, circle, star) and the fill from the left.
void InterfacePass::quad(const ScreenRect& r, Color color, float radius, float mode, float fill) {
    vec2 centre = r.center(), half = r.size() * 0.5f;
    if (half.x <= 0 || half.y <= 0 || color.a <= 0) return;
    // The fill edge is measured from the centre, like the shape position: with a half width of 50
    // and a fill of 0.25 it lies at -50 + 100 * 0.25 = -25.
    float clip = -half.x + 2 * half.x * std::clamp(fill, 0.0f, 1.0f);
    vec4 c = color.clamped().vec();
    auto v = [&](float fx, float fy) {
        vec2 p(glm::mix(r.min.x, r.max.x, fx), glm::mix(r.min.y, r.max.y, fy));
        vertices_.push_back({p, vec2(fx, fy), c, vec4(p - centre, half), vec3(radius, mode, clip)});
    };
    v(0, 0), v(1, 0), v(1, 1), v(0, 0), v(1, 1), v(0, 1);
}

void InterfacePass::useTexture(GLuint texture) {
    if (texture == texture_) return;
    // The waiting vertices belong to the old texture, so they must be drawn before it is replaced.
    flush();
    texture_ = texture;
}

void InterfacePass::flush() {
    if (vertices_.empty()) return;
    glBindTexture(GL_TEXTURE_2D, texture_ ? texture_ : whiteTexture_);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_.vbo);
    // Giving the buffer new storage at each flush lets GL keep the old contents for draws still in
    // progress.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    glBindVertexArray(mesh_.vao);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
    counter_.draw(GLsizei(vertices_.size()));
    vertices_.clear();
}

void InterfacePass::draw(RenderSystem& system, const std::vector<InterfaceItem>& items, const Target& into,
                         const NamedTargets& pictures) {
    if (items.empty() || !program_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, into.image.framebuffer);
    glViewport(0, 0, into.image.width(), into.image.height());
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(u_.screen, float(into.image.width()), float(into.image.height()));
    glUniform1i(u_.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    // The previous draw ended with a flush, so nothing is waiting and the texture can be reset
    // directly.
    texture_ = 0;
    for (const InterfaceItem& item : items) {
        switch (item.kind) {
        case InterfaceItem::Kind::Quad:
            useTexture(0);
            quad(item.rect, item.color, item.corner, item.outline > 0 ? 3 + item.outline : 0, item.fill);
            break;
        case InterfaceItem::Kind::Picture:
            // A picture whose name is unknown, or whose target has no texture yet, is left out.
            if (auto it = pictures.find(*item.picture); it != pictures.end() && it->second->image.texture) {
                useTexture(it->second->image.texture);
                quad(item.rect, item.color, item.corner, 2, 1);
            }
            break;
        case InterfaceItem::Kind::Text: text(system, item); break;
        }
    }
    for (const FontAtlas& font : fonts_)
        for (std::uint32_t cp : font.takeMissing())
            system.logOnce(fmt::format("text: the font has no letter U+{:04X}; it is drawn as a box", cp));
    flush();
    glDisable(GL_BLEND);
}

void InterfacePass::text(RenderSystem& system, const InterfaceItem& item) {
    if (!ensureFont(system, item.bold)) return;
    const FontAtlas& font = fonts_[item.bold ? 1 : 0];
    // Must come before any glyph is appended, as it may flush what earlier items left.
    useTexture(fontTextures_[item.bold ? 1 : 0]);
    const ScreenRect& r = item.rect;
    const float px = fittedTextPixels(font, item.text, item.pixels, item.leastPixels, item.room.x, item.room.y);
    float lineHeight = (font.ascent(px) + font.descent(px)) * 1.12f;
    std::string_view all = item.text;
    // Each newline adds a line, even a trailing one, and empty text counts as one; the block is
    // centred on this count.
    int lines = 1 + int(std::count(all.begin(), all.end(), '\n'));
    float top = r.center().y + lineHeight * float(lines) * 0.5f;
    // A faint drop shadow keeps labels readable over sky and grass alike.
    Color shadow(0, 0, 0, 0.35f * item.color.a);
    // One pixel up to a text size of 20, then a twentieth of the size: 40 gives 2.
    float drop = std::max(1.0f, px * 0.05f);
    std::size_t start = 0;
    for (int line = 0; line < lines; ++line) {
        std::size_t end = all.find('\n', start);
        std::string_view s = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? all.size() : end + 1;
        float width = font.width(s, px);
        float x = item.align == InterfaceItem::Align::Left    ? r.min.x
                  : item.align == InterfaceItem::Align::Right ? r.max.x - width
                                                              : r.center().x - width * 0.5f;
        // y grows upwards, so lines step down from the top. The extra 12% is split above and below
        // the letters: with ascent 16 and descent 4 a line is 22.4 high, and the first baseline
        // lies 1.2 + 16 = 17.2 below the top.
        float baseline = top - lineHeight * float(line) - (lineHeight - (font.ascent(px) + font.descent(px))) * 0.5f - font.ascent(px);
        glyphs_.clear();
        // Centring can give a half pixel, such as 100 - 33 * 0.5 = 83.5; rounding starts the line
        // on a whole one, which keeps linear filtering from softening it.
        font.layout(s, std::round(x), std::round(baseline), px, glyphs_);
        // The whole line's shadow goes in before its letters, so no shadow falls on a neighbouring
        // letter.
        for (int pass = 0; pass < 2; ++pass)
            for (const FontAtlas::Quad& q : glyphs_) {
                vec2 off = pass == 0 ? vec2(drop, -drop) : vec2(0);
                ScreenRect g{{q.x0 + off.x, q.y0 + off.y}, {q.x1 + off.x, q.y1 + off.y}};
                // Position 0 in a huge half size keeps every pixel far inside the shape, and the
                // equally large clip below leaves the glyph unclipped.
                vec4 shape(0, 0, 1e4f, 1e4f);
                vec4 c = (pass == 0 ? shadow : item.color).clamped().vec();
                auto v = [&](float fx, float fy) {
                    vec2 p(glm::mix(g.min.x, g.max.x, fx), glm::mix(g.min.y, g.max.y, fy));
                    vertices_.push_back({p, vec2(glm::mix(q.u0, q.u1, fx), glm::mix(q.v0, q.v1, fy)), c, shape, vec3(0, 1, 1e4f)});
                };
                v(0, 0), v(1, 0), v(1, 1), v(0, 0), v(1, 1), v(0, 1);
            }
    }
}

}  // namespace ws::gl
