// Internal: DejaVu Sans glyphs baked by stb_truetype into one-channel atlases, and text layout.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

struct GlyphQuad {
    float x0, y0, x1, y1;  // pixels, y up, relative to the pen on the baseline
    float u0, v0, u1, v1;
    float advance;
};

// A run of code points baked into the atlas.
struct CodepointRange {
    uint32_t first;
    uint32_t count;
};

class FontAtlas {
public:
    // What the game's texts use: Latin-1, then the dashes, quotes, bullet and ellipsis, the
    // euro sign, arrows, the minus sign, stars and check marks. A character outside these shows
    // as '?'.
    static constexpr CodepointRange kRanges[] = {
        {0x20, 0xE0},   {0x2010, 0x18}, {0x2030, 0x01}, {0x2032, 0x02},
        {0x2039, 0x02}, {0x20AC, 0x01}, {0x2122, 0x01}, {0x2190, 0x04},
        {0x2212, 0x01}, {0x2605, 0x02}, {0x2713, 0x02},
    };
    static constexpr const char* kRegularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // Bakes the font file at pixelHeight into a size × size atlas; false when the file is missing.
    bool Bake(const std::string& fontPath, float pixelHeight, int atlasSize);
    bool IsValid() const { return !pixels_.empty(); }
    float PixelHeight() const { return pixelHeight_; }
    float Ascent() const { return ascent_; }
    float Descent() const { return descent_; }
    float LineGap() const { return lineGap_; }
    int AtlasSize() const { return size_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    // Unknown code points read as '?'.
    const GlyphQuad& Glyph(uint32_t codepoint) const;
    // True when the code point is drawn with its own glyph (in kRanges and in the font file).
    bool Covers(uint32_t codepoint) const;

private:
    float pixelHeight_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    int size_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<GlyphQuad> glyphs_;  // kRanges in order
    std::vector<bool> inFont_;       // beside glyphs_: the font file has this glyph
};

// Next code point of UTF-8 text at `i` (advanced); malformed bytes read as '?'.
uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace furrow
