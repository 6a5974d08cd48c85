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

class FontAtlas {
public:
    static constexpr int kFirstChar = 32;
    static constexpr int kCharCount = 224;  // Latin-1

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

private:
    float pixelHeight_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    int size_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<GlyphQuad> glyphs_;
};

// Next code point of UTF-8 text at `i` (advanced); malformed bytes read as '?'.
uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace furrow
