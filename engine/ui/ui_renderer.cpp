/*
 * Turns the active scene's canvases into one list of coloured quads per frame and draws them over
 * what the framebuffer already holds. Draw gathers the canvases, sorts them and walks their
 * children; DrawObject emits faces, control parts and text through FilledRect, Label and Quad,
 * which fill verts_ and batches_; Submit then uploads and draws these. Paint order is simply the
 * order of the Quad calls, since depth testing is off. Init must have succeeded before Draw.
 * Coordinates are pixels with y up, origin at the bottom left.
 */
#include "engine/ui/ui_renderer_internal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/engine.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "engine/render/gl_resource_cache_internal.h"
#include "engine/render/gl_shaders_internal.h"

namespace furrow {

namespace {

// The four corners of a quad carry the same aShape, so interpolation leaves it constant across the
// quad. Pixel positions map to clip space here: on an 800 wide target x = 200 gives -0.5.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;   // kind, radial fill, width and height in pixels
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
out vec4 vShape;
void main() {
    vUV = aUV;
    vColor = aColor;
    vShape = aShape;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shape edges come from a signed distance d in pixels, negative inside; 0.5 - d gives an edge one
// pixel wide with half coverage on the outline. A kind of 5 or more is a shape plus a texture: 7
// is the rounded shape (2) with its texture sampled. The corner radius is 0.3 of the shorter side,
// at most 22: 12 for a 40 pixel side, 22 for 100. The kind numbers must match the Shape enum. In
// the radial fill, 0.25 keeps the top right quarter.
const char* const kUiFragment = R"(
precision highp float;
in vec2 vUV;
in vec4 vColor;
in vec4 vShape;
uniform sampler2D uFont;
out vec4 fragColor;

float Star5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

void main() {
    int kind = int(vShape.x + 0.5);
    bool textured = kind >= 5;
    if (textured) kind -= 5;
    vec2 size = vShape.zw;
    vec2 p = (vUV - 0.5) * size;
    float alpha = 1.0;
    if (kind == 1) {
        alpha = texture(uFont, vUV).r;
    } else if (kind == 2) {
        float r = min(min(size.x, size.y) * 0.3, 22.0);
        vec2 q = abs(p) - (size * 0.5 - r);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        alpha = clamp(0.5 - d, 0.0, 1.0);
    } else if (kind == 3) {
        float m = min(size.x, size.y) * 0.5;
        float d = (length(p / (size * 0.5)) - 1.0) * m;
        alpha = clamp(0.5 - d, 0.0, 1.0);
    } else if (kind == 4) {
        float d = Star5(p, min(size.x, size.y) * 0.5, 0.45);
        alpha = clamp(0.5 - d, 0.0, 1.0);
    }
    if (vShape.y < 1.0) {
        // Radial fill, clockwise from the top.
        float a = atan(p.x, p.y);
        if (a < 0.0) a += 6.28318530718;
        if (a > vShape.y * 6.28318530718) alpha = 0.0;
    }
    vec4 base = textured ? texture(uFont, vUV) * vColor : vColor;
    fragColor = vec4(base.rgb, base.a * alpha);
    if (fragColor.a <= 0.0) discard;
}
)";

// Indexes the second dimension of fonts_ and fontTex_. Size 30 still uses the 24 pixel bake,
// enlarged 1.25 times; anything above 30 shrinks or enlarges the 64 pixel one.
int FontIndexFor(float pixelSize) {
    return pixelSize > 30 ? 1 : 0;
}

Color32 ToC32(Color c) {
    return ToColor32(c);
}

// The result multiplies the control's colours. The unusable test comes first, so a disabled
// control stays grey and see-through even if it also reports a press; a press darkens but keeps
// opacity.
Color ControlTint(const Selectable& s) {
    if (!s.IsUsable()) return {0.62f, 0.62f, 0.62f, 0.65f};
    if (s.IsPressed()) return {0.68f, 0.68f, 0.68f, 1};
    return Color::White();
}

// A hovered control's face: a quarter of the way to opaque white, so dark and see-through
// buttons light up as well as bright ones.
Color Lifted(Color c) {
    // Works on alpha too: 0 becomes 0.25, so a fully transparent button does show a face under the
    // pointer, while 1 stays 1.
    auto up = [](float v) { return v + (1 - v) * 0.25f; };
    return {up(c.r), up(c.g), up(c.b), up(c.a)};
}

// Colour and opacity scale separately. The clamp comes before the cast because converting a float
// outside 0 to 255 to uint8_t is undefined. With alpha 0.65, an opacity of 230 becomes 149.
Color32 ScaleColor(Color32 c, float s, float alpha = 1) {
    auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * s, 0.0f, 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), static_cast<uint8_t>(std::clamp(c.a * alpha, 0.0f, 255.0f))};
}

}  // namespace

// Only a shader that does not build makes this fail; a font that cannot be baked costs just its
// own text.
bool UiRenderer::Init(std::string& error) {
    program_ = gl::BuildProgram(kUiVertex, kUiFragment, "", error);
    if (!program_) return false;
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uFont_ = glGetUniformLocation(program_, "uFont");
    // UI geometry
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The index buffer binding is stored in the vertex array, so it must be bound while vao_ is.
    // Submit relies on this: it binds vao_ and then fills GL_ELEMENT_ARRAY_BUFFER without naming
    // ibo_.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised, so bytes 0 to 255 reach the shader as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, c)));
    glEnableVertexAttribArray(3);
    // Reads kind, fill, w and h as one vec4, so these four floats must stay adjacent and in this
    // order in Vertex.
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, kind)));
    glBindVertexArray(0);

    // Fonts: a small and a large bake of each weight; text picks the nearest above.
    const char* files[2] = {FontAtlas::kRegularFile, FontAtlas::kBoldFile};
    for (int b = 0; b < 2; ++b) {
        for (int large = 0; large < 2; ++large) {
            FontAtlas& f = fonts_[b][large];
            bool baked = false;
            // A bake that fails is tried again at twice the atlas side, up to 4096: the small size
            // tries 512, 1024, 2048 and 4096.
            for (int size = large ? 1024 : 512; size <= 4096 && !baked; size *= 2)
                baked = f.Bake(files[b], large ? 64.0f : 24.0f, size);
            if (!baked) {
                Log::Warning(std::string("renderer: cannot load font ") + files[b] +
                             "; text is not drawn");
                // Leaves this fontTex_ entry at 0, which Label checks before it draws.
                continue;
            }
            glGenTextures(1, &fontTex_[b][large]);
            glBindTexture(GL_TEXTURE_2D, fontTex_[b][large]);
            // Atlas rows are single bytes without padding; the default of 4 is put back after the
            // upload for other texture uploads.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.AtlasSize(), f.AtlasSize(), 0, GL_RED,
                         GL_UNSIGNED_BYTE, f.Pixels().data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // The mipmapped minifying filter below needs the full chain, without which the texture
            // would be incomplete. It serves text smaller than its bake, such as 32 pixel text
            // from the 64 pixel atlas.
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    // Room for 1024 quads, the same as the smallest index buffer Submit builds. Clearing a vector
    // keeps its capacity, so later frames reuse this memory.
    verts_.reserve(4096);
    batches_.reserve(64);
    lines_.reserve(64);
    return true;
}

// Names are set to zero after deletion, so a second call deletes nothing. The GL context must
// still be current.
void UiRenderer::Release() {
    if (program_) glDeleteProgram(program_);
    for (auto& row : fontTex_)
        for (GLuint& t : row) {
            if (t) glDeleteTextures(1, &t);
            t = 0;
        }
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    program_ = vao_ = vbo_ = ibo_ = 0;
}

// The sprite name selects only an outline; any name not listed gives the rounded one. The picture
// itself comes from the Image's texture.
UiRenderer::Shape UiRenderer::ShapeOf(const std::string& sprite) {
    if (sprite.empty()) return kShapePlain;
    if (sprite == "circle" || sprite == "knob") return kShapeCircle;
    if (sprite == "star") return kShapeStar;
    return kShapeRounded;
}

// Corners go round the quad, p0 to p3, because Submit's indices split it into triangles 0-1-2 and
// 0-2-3. w and h are the size the shader measures the shape in, which may exceed the area covered.
void UiRenderer::Quad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Vec2 uv0, Vec2 uv1, Vec2 uv2, Vec2 uv3,
                      Color32 c, Shape kind, float fill, float w, float h, GLuint texture) {
    // Shapes ignore the bound texture, so only a change of glyph atlas starts a new batch.
    int quad = static_cast<int>(verts_.size() / 4);
    // Zero means the quad does not care what is bound. Glyphs and textured image shapes keep their
    // texture.
    GLuint tex = kind == kShapeText || kind >= kShapeTextured ? texture : 0;
    if (batches_.empty()) {
        batches_.push_back({tex, quad, 0});
    } else if (tex) {
        // A batch that has held only plain shapes takes on the first texture that arrives. For
        // example rect, glyph of atlas A, rect, glyph of atlas B makes two batches: the first
        // three quads with A, then the last with B.
        Batch& b = batches_.back();
        if (b.texture == 0)
            b.texture = tex;
        else if (b.texture != tex)
            batches_.push_back({tex, quad, 0});
    }
    auto push = [&](Vec2 p, Vec2 uv) {
        verts_.push_back(
            {p.x, p.y, uv.x, uv.y, {c.r, c.g, c.b, c.a}, static_cast<float>(kind), fill, w, h});
    };
    push(p0, uv0);
    push(p1, uv1);
    push(p2, uv2);
    push(p3, uv3);
    ++batches_.back().quadCount;
}

// uMax and vMax cut the quad and its uv together while the full width and height still go to the
// shader. A 200 pixel bar at uMax 0.5 therefore shows the left half of the same rounded shape,
// with a straight right edge, rather than a squeezed one.
void UiRenderer::FilledRect(const Rect& r, Color32 c, Shape kind, float uMax, float vMax,
                            float radial, GLuint texture) {
    if (texture) kind = static_cast<Shape>(kind + kShapeTextured);
    if (c.a == 0 || r.width <= 0 || r.height <= 0) return;
    float x0 = r.x, y0 = r.y, x1 = r.x + r.width * uMax, y1 = r.y + r.height * vMax;
    Quad({x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {0, 0}, {0, vMax}, {uMax, vMax}, {uMax, 0}, c,
         kind, radial, r.width, r.height, texture);
}

// Works in two passes: the first splits the text into lines_ with their widths, the second places
// each line and emits one quad per glyph. Both must decode and advance alike, or alignment would
// drift from what is drawn.
void UiRenderer::Label(std::string_view text, const Rect& r, float pixelSize, Color32 color,
                       TextAlignment align, bool bold, bool wrap) {
    if (text.empty() || pixelSize < 1 || color.a == 0) return;
    int large = FontIndexFor(pixelSize);
    const FontAtlas& font = fonts_[bold][large];
    GLuint tex = fontTex_[bold][large];
    if (!font.IsValid() || !tex) return;
    float s = pixelSize / font.PixelHeight();
    // Descent is negative below the baseline, so subtracting it adds to the height.
    float lineHeight = (font.Ascent() - font.Descent() + font.LineGap()) * s;
    float maxW = wrap ? r.width : 1e30f;
    float spaceAdv = font.Glyph(' ').advance * s;
    lines_.clear();
    size_t i = 0, lineStart = 0, lastBreak = std::string_view::npos;
    float w = 0, wAtBreak = 0;
    while (i < text.size()) {
        size_t at = i;
        uint32_t cp = NextCodepoint(text, i);
        // A line feed ends the span before itself and is never drawn. Text ending in one gets a
        // last empty line, which counts towards the height.
        if (cp == '\n') {
            lines_.push_back({lineStart, at, w});
            lineStart = i;
            w = 0;
            lastBreak = std::string_view::npos;
            continue;
        }
        float adv = font.Glyph(cp).advance * s;
        if (cp == ' ') {
            // Remembers the latest space and the width before it. A space never causes a wrap
            // itself, so it may hang past the right edge.
            lastBreak = at;
            wAtBreak = w;
        } else if (w + adv > maxW && at > lineStart) {
            // Breaks at the remembered space and carries the started word over. With maxW 100,
            // letters of 15 and a space of 10, "aaaa bbbb" reaches 100 before the third b of the
            // second word; the first line gets width 60 and w becomes 100 - 60 - 10 = 30, the two
            // letters carried down.
            if (lastBreak != std::string_view::npos && lastBreak > lineStart) {
                lines_.push_back({lineStart, lastBreak, wAtBreak});
                lineStart = lastBreak + 1;
                w = w - wAtBreak - spaceAdv;
            } else {
                // A word wider than the rect is split before this character. The at > lineStart
                // test leaves at least one character on each such line, however narrow the rect.
                lines_.push_back({lineStart, at, w});
                lineStart = at;
                w = 0;
            }
            // That space now lies on a finished line and must not be used for the next break.
            lastBreak = std::string_view::npos;
        }
        w += adv;
    }
    lines_.push_back({lineStart, text.size(), w});
    // Depends on TextAlignment being numbered row by row: left, centre, right within top, middle,
    // bottom.
    int a = static_cast<int>(align);
    int col = a % 3, row = a / 3;
    // The gap counts between lines only, so the last one is taken off. For a middle row in a rect
    // of height 100 at y 0 with total 40, top is 70 and the text spans 30 to 70.
    float total = lines_.size() * lineHeight - font.LineGap() * s;
    float top = row == 0   ? r.y + r.height
                : row == 1 ? r.y + (r.height + total) * 0.5f
                           : r.y + total;
    for (size_t l = 0; l < lines_.size(); ++l) {
        const LineSpan& span = lines_[l];
        float lw = span.width;
        // Trailing spaces do not count for alignment.
        for (size_t k = span.end; k > span.begin && text[k - 1] == ' '; --k) lw -= spaceAdv;
        float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - lw) * 0.5f : r.x + r.width - lw;
        // Baseline and line start are rounded to whole pixels; glyphs after the first keep
        // fractional advances.
        float baseline = std::round(top - font.Ascent() * s - l * lineHeight);
        x = std::round(x);
        size_t k = span.begin;
        while (k < span.end) {
            uint32_t cp = NextCodepoint(text, k);
            const GlyphQuad& g = font.Glyph(cp);
            if (cp != ' ') {
                float gx0 = x + g.x0 * s, gx1 = x + g.x1 * s, gy0 = baseline + g.y0 * s,
                      gy1 = baseline + g.y1 * s;
                Quad({gx0, gy0}, {gx0, gy1}, {gx1, gy1}, {gx1, gy0}, {g.u0, g.v0}, {g.u0, g.v1},
                     {g.u1, g.v1}, {g.u1, g.v0}, color, kShapeText, 1, gx1 - gx0, gy1 - gy0, tex);
            }
            x += g.advance * s;
        }
    }
}

// Draws face, control parts, own text and then children, so later ones cover earlier ones. An
// inactive object hides its whole subtree. scale is the canvas factor and is applied to the font
// size only; the rect comes from ui::ScreenRect.
void UiRenderer::DrawObject(SceneObject& o, float scale) {
    if (!o.IsActiveInHierarchy()) return;
    Rect r = ui::ScreenRect(o);
    const Selectable* selectable = o.GetComponent<Selectable>();
    Color tint = selectable ? ControlTint(*selectable) : Color::White();
    if (const Image* img = o.GetComponent<Image>(); img && img->IsEnabled()) {
        Color c = img->color * tint;
        // Lifting follows the tint, so a white button that is both hovered and pressed shows 0.76
        // instead of 0.68.
        if (selectable && selectable->IsHovered()) c = Lifted(c);
        float fill = Mathf::Clamp01(img->fillAmount);
        Shape shape = ShapeOf(img->sprite);
        const GLuint tex = img->texture ? resources_->TextureId(img->texture.get(), 0) : 0;
        // The method decides which argument carries the fill: horizontal grows from the left,
        // vertical from the bottom, and radial keeps the full quad and lets the shader cut the
        // sector.
        switch (img->fillMethod) {
            case FillMethod::None:
                FilledRect(r, ToC32(c), shape, 1, 1, 1, tex);
                break;
            case FillMethod::Horizontal:
                FilledRect(r, ToC32(c), shape, fill, 1, 1, tex);
                break;
            case FillMethod::Vertical:
                FilledRect(r, ToC32(c), shape, 1, fill, 1, tex);
                break;
            case FillMethod::Radial360:
                FilledRect(r, ToC32(c), shape, 1, 1, fill, tex);
                break;
        }
    }
    if (auto* s = dynamic_cast<const Slider*>(selectable); s && s->IsEnabled()) {
        float t = s->NormalizedValue();
        // Track and handle sizes follow the rect's height: at height 20 the track is 6 and the
        // handle 18. The handle is centred on the value, so at either end half of it reaches
        // beyond the rect.
        float th = std::max(4.0f, r.height * 0.3f);
        Rect track{r.x, r.y + (r.height - th) * 0.5f, r.width, th};
        FilledRect(track, ScaleColor({70, 74, 82, 230}, 1, tint.a), kShapeRounded);
        Rect fill{track.x, track.y, track.width * t, track.height};
        if (fill.width >= 1)
            FilledRect(fill, ToC32(Color{0.27f, 0.62f, 0.96f, 1} * tint), kShapeRounded);
        float hs = std::max(th * 1.8f, r.height * 0.9f);
        Rect handle{r.x + r.width * t - hs * 0.5f, r.y + (r.height - hs) * 0.5f, hs, hs};
        FilledRect(handle, ToC32(Color{0.96f, 0.96f, 0.97f, 1} * tint), kShapeCircle);
    } else if (auto* tg = dynamic_cast<const Toggle*>(selectable); tg && tg->IsEnabled()) {
        float box = std::min(r.height, r.width);
        Rect outer{r.x, r.y + (r.height - box) * 0.5f, box, box};
        FilledRect(outer, ToC32(Color{0.95f, 0.95f, 0.95f, 1} * tint), kShapeRounded);
        if (tg->isOn) {
            // A fifth of the box on each side: a 30 pixel box has a margin of 6 and a mark of 18.
            float m = box * 0.2f;
            Rect inner{outer.x + m, outer.y + m, box - 2 * m, box - 2 * m};
            FilledRect(inner, ToC32(Color{0.2f, 0.65f, 0.3f, 1} * tint), kShapeRounded);
        }
    } else if (auto* d = dynamic_cast<const Dropdown*>(selectable); d && d->IsEnabled()) {
        // An Image component, even a disabled one, replaces this default face.
        if (!o.GetComponent<Image>())
            FilledRect(r, ToC32(Color{0.93f, 0.93f, 0.95f, 1} * tint), kShapeRounded);
        float a = std::min(r.height * 0.3f, r.width * 0.2f);
        float cx = r.x + r.width - r.height * 0.5f, cy = r.y + r.height * 0.5f;
        Color32 ac = ToC32(Color{0.2f, 0.2f, 0.22f, 1} * tint);
        // The tip is given twice, which makes the second triangle empty and leaves one triangle
        // pointing down.
        Quad({cx - a, cy + a * 0.5f}, {cx + a, cy + a * 0.5f}, {cx, cy - a * 0.5f},
             {cx, cy - a * 0.5f}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, ac, kShapePlain, 1, 1, 1, 0);
        // A caption Text, when set, shows the choice itself. The range test also covers an empty
        // option list.
        if (!d->captionText && d->value >= 0 && d->value < static_cast<int>(d->options.size())) {
            // Keeps 0.3 of the height free on the left and one full height on the right for the
            // arrow.
            Rect cr{r.x + r.height * 0.3f, r.y, r.width - r.height * 1.3f, r.height};
            Label(d->options[d->value], cr, r.height * 0.5f, ac, TextAlignment::MiddleLeft, false,
                  false);
        }
    }
    if (const Text* t = o.GetComponent<Text>(); t && t->IsEnabled()) {
        Color c = t->color;
        if (selectable) c = c * tint;
        // Popups animate by scale: text follows the rect.
        float s = std::max(0.0f, o.GetTransform().LossyScale().y);
        Label(t->text, r, t->fontSize * scale * s, ToC32(c), t->alignment, t->bold);
    }
    for (Transform* child : o.GetTransform().Children()) {
        SceneObject& co = child->Object();
        if (co.GetComponent<Canvas>()) continue;  // nested canvases_ draw in their own turn
        DrawObject(co, scale);
    }
}

// Visits parents before children, which sets the order of canvases with equal sortOrder. A
// disabled canvas is left out, but the walk goes on to canvases nested in it.
void UiRenderer::CollectCanvases(Transform& t) {
    SceneObject& o = t.Object();
    if (!o.IsActiveInHierarchy()) return;
    if (Canvas* c = o.GetComponent<Canvas>(); c && c->IsEnabled()) canvases_.push_back(c);
    for (Transform* child : t.Children()) CollectCanvases(*child);
}

int UiRenderer::Draw(Engine& engine, GLuint fbo, int width, int height,
                     GlResourceCache& resources) {
    resources_ = &resources;
    const GLuint whiteTex = resources.White();
    canvases_.clear();
    for (Transform* root : engine.ActiveScene().Roots()) CollectCanvases(*root);
    if (canvases_.empty()) return 0;
    // Insertion sort keeps hierarchy order among equal sort orders and allocates nothing.
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && canvases_[j - 1]->sortOrder > canvases_[j]->sortOrder; --j)
            std::swap(canvases_[j - 1], canvases_[j]);
    verts_.clear();
    batches_.clear();
    for (Canvas* c : canvases_) {
        float scale = c->ScaleFactor();
        SceneObject& o = c->Object();
        // Starts at the children, so an Image or Text on the canvas object itself is not drawn.
        for (Transform* child : o.GetTransform().Children()) {
            if (child->Object().GetComponent<Canvas>()) continue;
            DrawObject(child->Object(), scale);
        }
    }
    if (verts_.empty()) return 0;
    return Submit(fbo, width, height, whiteTex);
}

// Uploads the frame's vertices, sets the blending state and issues one draw call per batch.
// Requires at least one quad in verts_.
int UiRenderer::Submit(GLuint fbo, int width, int height, GLuint whiteTex) {
    size_t quads = verts_.size() / 4;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = verts_.size() * sizeof(Vertex);
    if (bytes > vboCapacity_) {
        // At least doubles, so steady growth does not reallocate each frame. The null upload only
        // reserves storage; the data follows below.
        vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts_.data());
    if (quads > quadCapacity_) {
        // Room to spare from the first frame: a label that gains a glyph later (a speed going
        // from 9 to 10 km/h) must not rebuild the index buffer mid-level.
        quadCapacity_ = std::max({quads, quadCapacity_ * 2, size_t{1024}});
        std::vector<uint32_t> idx(quadCapacity_ * 6);
        // The index pattern does not depend on the frame, so it is built only when capacity grows.
        // Quad 1 gets 4, 5, 6, 4, 6, 7.
        for (size_t q = 0; q < quadCapacity_; ++q) {
            uint32_t b = static_cast<uint32_t>(q * 4);
            uint32_t* p = &idx[q * 6];
            p[0] = b;
            p[1] = b + 1;
            p[2] = b + 2;
            p[3] = b;
            p[4] = b + 2;
            p[5] = b + 3;
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // FilledRect's corners run clockwise, which GL takes for back faces by default, so culling
    // would remove them.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 over 0.5 gives 0.75,
    // where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uFont_, 0);
    glActiveTexture(GL_TEXTURE0);
    int drawCalls = 0;
    for (const Batch& b : batches_) {
        if (!b.quadCount) continue;
        // Plain batches still get a bound texture, since the program's sampler reads unit 0.
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTex);
        // The last argument is a byte offset into the index buffer: firstQuad 10 starts at 10 * 6
        // * 4 = 240.
        glDrawElements(
            GL_TRIANGLES, b.quadCount * 6, GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<size_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
        ++drawCalls;
    }
    glDisable(GL_BLEND);
    // Depth writes must come back on, because the mask also blocks clearing the depth buffer.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    return drawCalls;
}

}  // namespace furrow
