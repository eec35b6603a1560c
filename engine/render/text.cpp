#include "engine/render/text.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

namespace ws {

// Decodes the character at `i` and moves `i` past it; `i` must be below text.size(). Malformed
// input gives U+FFFD, and a byte that fails to continue a sequence is not consumed, so it is read
// next as a start of its own. At least one byte is always used, so loops over a string end.
std::uint32_t nextCodepoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return std::uint8_t(text[k]); };
    std::uint8_t b = byte(i++);
    if (b < 0x80) return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte. For C3 A9, extra is 1 and the mask 0x1F, leaving 3;
    // then 3 << 6 | 0x29 gives 0xE9, é.
    std::uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

// The members are written only after every step that can fail, so a failed load leaves an earlier
// font usable.
bool FontAtlas::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open font " + file.string();
        return false;
    }
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        error = "not a TrueType font: " + file.string();
        return false;
    }
    std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize);
    std::size_t count = 0;
    for (const Range& r : kRanges) count += r.last - r.first + 1;
    std::vector<stbtt_packedchar> packed(count);
    std::vector<stbtt_pack_range> ranges;
    std::size_t at = 0;
    for (const Range& r : kRanges) {
        stbtt_pack_range range{};
        range.font_size = kBakedPixels;
        range.first_unicode_codepoint_in_range = int(r.first);
        range.num_chars = int(r.last - r.first + 1);
        // The ranges share one array, back to back in kRanges order. glyph() relies on this order
        // to turn a code point into an index.
        range.chardata_for_range = packed.data() + at;
        at += std::size_t(range.num_chars);
        ranges.push_back(range);
    }
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, pixels.data(), kSize, kSize, 0, 2, nullptr)) {
        error = "cannot pack font " + file.string();
        return false;
    }
    // Oversampling keeps small labels sharp when drawn below the baked size.
    stbtt_PackSetOversampling(&pack, 2, 1);
    int ok = stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges.data(), int(ranges.size()));
    stbtt_PackEnd(&pack);
    if (!ok) {
        error = "font does not fit its atlas: " + file.string();
        return false;
    }
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    float scale = stbtt_ScaleForPixelHeight(&info, kBakedPixels);
    ascent_ = float(ascent) * scale;
    // The font gives descent as a negative number; it is stored as a positive distance below the
    // baseline.
    descent_ = float(-descent) * scale;
    glyphs_.clear();
    for (std::size_t i = 0; i < packed.size(); ++i) {
        // With the pen at 0, 0 the quad holds offsets from the pen, which layout() scales and
        // moves.
        float x = 0, y = 0;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(packed.data(), kSize, kSize, int(i), &x, &y, &q, 0);
        glyphs_.push_back({q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, packed[i].xadvance});
    }
    alpha_ = std::move(pixels);
    return true;
}

// Null only before a font is loaded. `at` counts the glyphs of the ranges passed so far, so a hit
// is `at` plus the offset in its range. The box's index is picked up on the way, since an
// uncovered code point visits every range.
const FontAtlas::Glyph* FontAtlas::glyph(std::uint32_t cp) const {
    if (glyphs_.empty()) return nullptr;
    std::size_t at = 0, box = 0;
    for (const Range& r : kRanges) {
        if (cp >= r.first && cp <= r.last) return &glyphs_[at + (cp - r.first)];
        if (kMissingBox >= r.first && kMissingBox <= r.last) box = at + (kMissingBox - r.first);
        at += r.last - r.first + 1;
    }
    if (std::find(missing_.begin(), missing_.end(), cp) == missing_.end() &&
        std::find(reported_.begin(), reported_.end(), cp) == reported_.end())
        missing_.push_back(cp);
    return &glyphs_[box];
}

bool FontAtlas::covers(std::uint32_t cp) const {
    for (const Range& r : kRanges)
        if (cp >= r.first && cp <= r.last) return cp != kMissingBox;
    return false;
}

std::vector<std::uint32_t> FontAtlas::takeMissing() const {
    std::vector<std::uint32_t> out;
    out.swap(missing_);
    // Remembered so that glyph() does not queue the same code point again.
    reported_.insert(reported_.end(), out.begin(), out.end());
    return out;
}

void FontAtlas::layout(std::string_view utf8, float x, float baseline, float pixelHeight, std::vector<Quad>& out) const {
    float s = pixelHeight / kBakedPixels;
    for (std::size_t i = 0; i < utf8.size();) {
        const Glyph* g = glyph(nextCodepoint(utf8, i));
        if (!g) return;
        // Glyphs without width, such as a space, add no quad but still advance.
        if (g->x1 > g->x0)
            out.push_back({x + g->x0 * s, baseline - g->y1 * s, x + g->x1 * s, baseline - g->y0 * s, g->u0, g->v1, g->u1, g->v0});
        x += g->advance * s;
    }
}

float FontAtlas::width(std::string_view utf8, float pixelHeight) const {
    float w = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const Glyph* g = glyph(nextCodepoint(utf8, i));
        if (!g) break;
        w += g->advance;
    }
    return w * pixelHeight / kBakedPixels;
}

// Returns the size that fits the room, never above `wanted`. Width scales linearly with size, so
// one measurement is enough: a widest line of 200 in a room of 106 gives 100 / 200, so 20 pixels
// become 10. `least` wins over fitting, so the text may then overflow.
float fittedTextPixels(const FontAtlas& font, std::string_view text, float wanted, float least, float roomWidth, float roomHeight) {
    if (wanted <= least) return wanted;
    float widest = 0;
    int lines = 1;
    // The <= lets an empty text or one ending in a newline have its last, empty line: "ab\n"
    // counts as two lines.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        widest = std::max(widest, font.width(text.substr(start, end - start), wanted));
        if (end < text.size()) ++lines;
        start = end + 1;
    }
    // Ink height: every line's full height but the last, which ends at its letters.
    const float lineHeight = (font.ascent(wanted) + font.descent(wanted)) * 1.12f;
    const float height = lineHeight * float(lines - 1) + wanted;
    float share = 1;
    // A pixel's slack on each side keeps a fitted label off its room's edges after rounding.
    if (widest > 0) share = std::min(share, (roomWidth - 6) / widest);
    if (height > 0) share = std::min(share, (roomHeight - 2) / height);
    return std::max(least, wanted * share);
}

}  // namespace ws
