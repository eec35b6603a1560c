// Fonts for labels: a TrueType face baked once into an alpha atlas with stb_truetype, and the
// glyph quads of a line of text. DejaVu Sans is looked for at run time, not shipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/platform.h"  // findFontFile

namespace ws {

class FontAtlas {
public:
    static constexpr int kSize = 2048;        // atlas pixels per side
    static constexpr float kBakedPixels = 48;  // glyph height the atlas is baked at
    // What the shipped languages write: ASCII and Latin-1, Latin Extended-A (œ, ł, ő ...), the
    // typographic punctuation (’ “ ” – … €), arrows, and the box that stands for any other letter.
    struct Range {
        std::uint32_t first, last;
    };
    static constexpr Range kRanges[] = {{32, 255}, {0x100, 0x17F}, {0x2010, 0x203A}, {0x20AC, 0x20AC}, {0x2190, 0x2193}, {0x25A1, 0x25A1}};
    static constexpr std::uint32_t kMissingBox = 0x25A1;

    // False, with `error` saying what and where, when the file cannot be read or parsed.
    bool load(const std::filesystem::path& file, std::string& error);
    bool loaded() const { return !alpha_.empty(); }
    const std::vector<std::uint8_t>& alpha() const { return alpha_; }

    struct Quad {
        float x0, y0, x1, y1;  // screen pixels, y up
        float u0, v0, u1, v1;
    };
    // Glyph quads of one line whose baseline starts at (x, baseline), at `pixelHeight`.
    void layout(std::string_view utf8, float x, float baseline, float pixelHeight, std::vector<Quad>& out) const;
    float width(std::string_view utf8, float pixelHeight) const;
    float ascent(float pixelHeight) const { return ascent_ * pixelHeight / kBakedPixels; }
    float descent(float pixelHeight) const { return descent_ * pixelHeight / kBakedPixels; }
    // Whether the atlas has the letter; one it lacks is drawn as a box.
    bool covers(std::uint32_t codepoint) const;
    // The letters drawn as boxes since the last call (each once), for the log.
    std::vector<std::uint32_t> takeMissing() const;

private:
    struct Glyph {
        float x0, y0, x1, y1;  // offsets from the pen at baked size, y down
        float u0, v0, u1, v1;
        float advance;
    };
    const Glyph* glyph(std::uint32_t codepoint) const;
    std::vector<std::uint8_t> alpha_;
    std::vector<Glyph> glyphs_;  // the ranges' glyphs one after another
    float ascent_ = 0, descent_ = 0;
    mutable std::vector<std::uint32_t> missing_, reported_;
};

// The height to draw a label's `text` (lines split at '\n') at: `wanted`, or less where its
// widest line or its lines would leave a `roomWidth` x `roomHeight` rectangle (kept 3 pixels
// clear of each side), but never below `least`. A larger text size grows labels only where they
// have the room, so it never runs a caption out of its button.
float fittedTextPixels(const FontAtlas& font, std::string_view text, float wanted, float least, float roomWidth, float roomHeight);

// Decodes one UTF-8 code point at `i`, advancing it; U+FFFD for malformed bytes.
std::uint32_t nextCodepoint(std::string_view text, std::size_t& i);

}  // namespace ws
