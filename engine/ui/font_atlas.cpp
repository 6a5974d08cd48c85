/*
 * Renders fixed ranges of code points from a font file into one square, single-channel atlas and
 * looks up their quads. The glyph arrays share one order, range after range as in kRanges, and
 * GlyphIndex turns a code point into that position. Bake has to succeed before Glyph or Covers is
 * used; NextCodepoint decodes UTF-8 text into the code points they take.
 */
#include "engine/ui/font_atlas_internal.h"

#include <cstdio>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include "stb_rect_pack.h"
#include "stb_truetype.h"

namespace furrow {
namespace {

constexpr size_t kRangeCount = std::size(FontAtlas::kRanges);

constexpr size_t GlyphCount() {
    size_t n = 0;
    for (const CodepointRange& r : FontAtlas::kRanges) n += r.count;
    return n;
}

// Where a code point sits among the baked glyphs; -1 when it is not baked.
int GlyphIndex(uint32_t cp) {
    // With ranges of 95 from 32 and 96 from 160, say, code point 161 gives 95 + 1 = 96.
    int base = 0;
    for (const CodepointRange& r : FontAtlas::kRanges) {
        if (cp >= r.first && cp < r.first + r.count) return base + static_cast<int>(cp - r.first);
        base += static_cast<int>(r.count);
    }
    return -1;
}

}  // namespace

// Members are written only after packing succeeded, so a failed bake keeps the previous atlas.
bool FontAtlas::Bake(const std::string& fontPath, float pixelHeight, int atlasSize) {
    FILE* f = std::fopen(fontPath.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    stbtt_fontinfo info;
    // `info` points into `data` and does not copy it.
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return false;

    std::vector<uint8_t> pixels(static_cast<size_t>(atlasSize) * atlasSize);
    std::vector<stbtt_packedchar> packed(GlyphCount());
    stbtt_pack_range ranges[kRangeCount];
    size_t offset = 0;
    for (size_t r = 0; r < kRangeCount; ++r) {
        ranges[r] = {};
        ranges[r].font_size = pixelHeight;
        ranges[r].first_unicode_codepoint_in_range = static_cast<int>(kRanges[r].first);
        ranges[r].num_chars = static_cast<int>(kRanges[r].count);
        // Consecutive slices of one array, matching GlyphIndex.
        ranges[r].chardata_for_range = packed.data() + offset;
        offset += kRanges[r].count;
    }
    stbtt_pack_context pack;
    // Two pixels of padding keep neighbouring glyphs out of filtered samples.
    if (!stbtt_PackBegin(&pack, pixels.data(), atlasSize, atlasSize, 0, 2, nullptr)) return false;
    stbtt_PackSetOversampling(&pack, 2, 2);
    bool ok = stbtt_PackFontRanges(&pack, data.data(), 0, ranges, kRangeCount) != 0;
    stbtt_PackEnd(&pack);
    if (!ok) return false;

    // Font units to pixels: ascent 1500 and descent -500 at height 40 scale by 0.02 to 30 and -10.
    float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    ascent_ = ascent * scale;
    descent_ = descent * scale;
    lineGap_ = lineGap * scale;
    pixelHeight_ = pixelHeight;
    size_ = atlasSize;

    glyphs_.resize(packed.size());
    inFont_.assign(packed.size(), false);
    int c = 0;
    for (const CodepointRange& r : kRanges) {
        for (uint32_t cp = r.first; cp < r.first + r.count; ++cp, ++c) {
            // Reset for each glyph, since stb advances x; quads stay relative to the pen.
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(packed.data(), atlasSize, atlasSize, c, &x, &y, &q, 0);
            // stb lays glyphs out with y down and atlas row 0 at the top; the atlas is uploaded as
            // is, so v stays as stb gives it while the pixel y flips to point up.
            glyphs_[c] = {q.x0, -q.y1, q.x1, -q.y0, q.s0, q.t1, q.s1, q.t0, packed[c].xadvance};
            // Glyph 0 is the font's missing-glyph shape.
            inFont_[c] = stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) != 0;
        }
    }
    pixels_ = std::move(pixels);
    return true;
}

const GlyphQuad& FontAtlas::Glyph(uint32_t cp) const {
    int index = GlyphIndex(cp);
    // The ranges must include '?', whose index is not checked.
    if (index < 0 || !inFont_[index]) index = GlyphIndex('?');
    return glyphs_[index];
}

bool FontAtlas::Covers(uint32_t cp) const {
    int index = GlyphIndex(cp);
    return index >= 0 && inFont_[index];
}

// Needs i < s.size() and moves past at least one byte. E2 82 AC gives 2, then 0x82, then 0x20AC.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed: C3 41 yields '?' and then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace furrow
