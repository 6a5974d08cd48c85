/*
 * Lays a line of text out in font units, scales it to the texture and blends it in pixel by pixel
 * on the CPU. A first pass over the text sums the advances, which fixes the scale and the starting
 * pen. A second pass maps each glyph's box to pixels and looks up its coverage in a shared font
 * atlas. That coverage is the weight with which ink replaces what the texture already holds.
 */
#include "engine/render/text_texture.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "engine/ui/font_atlas_internal.h"

namespace furrow {
namespace {

// Baked once, large, so that plates of any size sample it smoothly.
const FontAtlas* PlateFont() {
    // Both statics outlive the call, so the atlas is baked once and a failed bake is neither
    // repeated nor logged again. The side doubles from 1024 to 4096 until the glyphs fit.
    static FontAtlas atlas;
    static bool tried = false;
    if (!tried) {
        tried = true;
        bool baked = false;
        for (int size = 1024; size <= 4096 && !baked; size *= 2)
            baked = atlas.Bake(FontAtlas::kBoldFile, 64.0f, size);
        if (!baked)
            Log::Warning(std::string("text texture: cannot load font ") + FontAtlas::kBoldFile);
    }
    return atlas.IsValid() ? &atlas : nullptr;
}

// Bilinear coverage in 0..1. Texel centres lie at half steps, hence the 0.5: with n = 1024, u =
// 0.5 gives x = 511.5, an equal blend of texels 511 and 512.
float Sample(const FontAtlas& f, float u, float v) {
    const int n = f.AtlasSize();
    const float x = std::clamp(u * n - 0.5f, 0.0f, n - 1.0f);
    const float y = std::clamp(v * n - 0.5f, 0.0f, n - 1.0f);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, n - 1), y1 = std::min(y0 + 1, n - 1);
    const float fx = x - x0, fy = y - y0;
    const auto at = [&](int px, int py) {
        return f.Pixels()[static_cast<size_t>(py) * n + px] / 255.0f;
    };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
           (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

uint8_t Mix(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(std::lround(a + (b - a) * t));
}

}  // namespace

bool DrawTextIntoTexture(Texture2D& texture, std::string_view text, Color32 ink, Color32 paper,
                         int margin) {
    texture.Fill(paper);
    texture.Apply();
    const FontAtlas* font = PlateFont();
    if (!font) return false;
    const int w = texture.Width(), h = texture.Height();

    float advance = 0;
    for (size_t i = 0; i < text.size();) advance += font->Glyph(NextCodepoint(text, i)).advance;
    const float lineHeight = font->Ascent() - font->Descent();
    // Empty text ends here as a success, before its zero advance would divide the scale.
    if (advance <= 0 || lineHeight <= 0) return true;
    const float roomW = static_cast<float>(std::max(w - 2 * margin, 1));
    const float roomH = static_cast<float>(std::max(h - 2 * margin, 1));
    // The tighter direction wins: room 248 × 56 with advance 400 and line height 80 gives
    // min(0.62, 0.7) = 0.62.
    const float scale = std::min(roomW / advance, roomH / lineHeight);
    float pen = (w - advance * scale) * 0.5f;
    // Descent is negative and y points up: height 64, ascent 48, descent -16 and scale 1 put the
    // baseline at 16, so the line fills 0 to 64.
    const float baseline = (h - (font->Ascent() + font->Descent()) * scale) * 0.5f;

    for (size_t i = 0; i < text.size();) {
        const GlyphQuad& g = font->Glyph(NextCodepoint(text, i));
        const float left = pen + g.x0 * scale, right = pen + g.x1 * scale;
        const float bottom = baseline + g.y0 * scale, top = baseline + g.y1 * scale;
        // The pen moves before the skip below, so a glyph with an empty box, such as a space,
        // still takes its width.
        pen += g.advance * scale;
        if (right <= left || top <= bottom) continue;
        const int px0 = std::max(static_cast<int>(std::floor(left)), 0);
        const int px1 = std::min(static_cast<int>(std::ceil(right)), w);
        const int py0 = std::max(static_cast<int>(std::floor(bottom)), 0);
        const int py1 = std::min(static_cast<int>(std::ceil(top)), h);
        for (int y = py0; y < py1; ++y) {
            // Tested at the pixel's centre, since the rounded-out bounds include pixels the box
            // barely touches.
            const float ty = (y + 0.5f - bottom) / (top - bottom);
            if (ty < 0 || ty > 1) continue;
            for (int x = px0; x < px1; ++x) {
                const float tx = (x + 0.5f - left) / (right - left);
                if (tx < 0 || tx > 1) continue;
                const float cover =
                    Sample(*font, g.u0 + tx * (g.u1 - g.u0), g.v0 + ty * (g.v1 - g.v0));
                if (cover <= 0) continue;
                Color32 c = texture.GetPixel(x, y);
                c = {Mix(c.r, ink.r, cover), Mix(c.g, ink.g, cover), Mix(c.b, ink.b, cover),
                     Mix(c.a, ink.a, cover)};
                texture.SetPixel(x, y, c);
            }
        }
    }
    return true;
}

}  // namespace furrow
