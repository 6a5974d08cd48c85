// Internal to the GL renderer: draws every enabled canvas of the active scene on top of the
// cameras (step 8 of the frame), from the UI control model of core/ui.h.
//
// Controls are batched quads in one program: shapes (plain, rounded, circle, star, radial fill)
// are drawn by the fragment shader, text from DejaVu Sans atlases baked at set-up. A control
// shows greyed when not usable and darkened while the model reports it pressed
// (Selectable::IsPressed); nothing here reads raw input. Needs the renderer's context current;
// steady-state frames allocate nothing.
#pragma once
#include <GLES3/gl3.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"
#include "core/ui.h"
#include "engine/ui/font_atlas_internal.h"

namespace furrow {

class Engine;
class GlResourceCache;
class Transform;

class UiRenderer {
public:
    // Builds the program and buffers and bakes the fonts (a missing font file is logged and
    // its text is not drawn); false and `error` when the program does not build.
    bool Init(std::string& error);
    void Release();
    // Draws into `fbo` of width × height pixels; `whiteTex` stands in for shapes. Returns the
    // draw calls made.
    // An Image's texture is looked up in `resources`.
    int Draw(Engine& engine, GLuint fbo, int width, int height, GlResourceCache& resources);

private:
    enum Shape {
        kShapePlain = 0,
        kShapeText = 1,
        kShapeRounded = 2,
        kShapeCircle = 3,
        kShapeStar = 4,
        // Added to a shape: the quad samples its texture inside the shape.
        kShapeTextured = 5
    };
    struct Vertex {
        float x, y, u, v;
        uint8_t c[4];
        float kind, fill, w, h;
    };
    struct Batch {
        GLuint texture;
        int firstQuad, quadCount;
    };
    struct LineSpan {
        size_t begin, end;
        float width;
    };

    void Quad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Vec2 uv0, Vec2 uv1, Vec2 uv2, Vec2 uv3, Color32 c,
              Shape kind, float fill, float w, float h, GLuint texture);
    void FilledRect(const Rect& r, Color32 c, Shape kind, float uMax = 1, float vMax = 1,
                    float radial = 1, GLuint texture = 0);
    void Label(std::string_view text, const Rect& r, float pixelSize, Color32 color,
               TextAlignment align, bool bold, bool wrap = true);
    void DrawObject(SceneObject& o, float scale);
    void CollectCanvases(Transform& t);
    int Submit(GLuint fbo, int width, int height, GLuint whiteTex);
    static Shape ShapeOf(const std::string& sprite);

    GlResourceCache* resources_ = nullptr;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLint uScreen_ = -1, uFont_ = -1;
    size_t vboCapacity_ = 0, quadCapacity_ = 0;
    FontAtlas fonts_[2][2];  // [bold][large]
    GLuint fontTex_[2][2] = {};
    std::vector<Vertex> verts_;
    std::vector<Batch> batches_;
    std::vector<Canvas*> canvases_;
    std::vector<LineSpan> lines_;
};

}  // namespace furrow
