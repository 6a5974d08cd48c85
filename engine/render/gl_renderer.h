// GlRenderer: the GLES 3 render backend (step 8 of the frame), the UI included.
//
// Construct it with a GLES 3 context current on this thread; it must stay current whenever the
// renderer is used or destroyed. Each Render() draws into the renderer's own frame target at the
// engine's render resolution (Engine::ScreenWidth × ScreenHeight, multisampled when the quality
// level asks and the driver can), then, if a present target is set, scales the frame into that
// framebuffer (the window's). Per frame: enabled cameras by depth (each culls by layer mask
// and bounds, sends OnWillRender to what it will draw, draws the sun's shadow map, sky, opaque,
// then transparent back to front, and the immediate draws of Graphics), then every Canvas on top
// in sort order. Steady-state frames allocate nothing.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/math.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"

namespace furrow {

struct RenderStats {
    int drawCalls = 0;  // every draw call of the frame (shadow, scene, sky, UI)
    int shadowDrawCalls = 0;
    int uiDrawCalls = 0;
    int triangles = 0;
    int camerasRendered = 0;
    int staticBatchDraws = 0;  // draws of merged static scenery (each stands for many renderers)
    int instancedDraws = 0;    // instanced draws of repeated props (each stands for many renderers)
    int objectsCulled = 0;
};

// Pixels with the origin at the bottom left (as ui::ScreenRect), row-major.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;
    Color32 At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool Empty() const { return pixels.empty(); }
};

class GlRenderer : public RenderBackend, public CameraRenderer {
public:
    explicit GlRenderer(Engine& engine);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // False when the context lacks what the renderer needs (then Render draws nothing).
    bool IsReady() const;
    const std::string& Error() const;

    void Render() override;
    // Camera::Render(): one camera into its target, now (inside or outside a frame).
    void RenderCamera(Camera& camera) override;

    // After each frame, scale the frame into `framebuffer` (0: the window's) of this size; a
    // size of 0 × 0 stops presenting.
    void SetPresentTarget(int width, int height, unsigned framebuffer = 0);

    // The last frame as a PNG (rows top-down as images are), at the render resolution.
    bool Screenshot(const std::string& path) const;
    PixelImage ReadFrame() const;
    PixelImage ReadTexture(const RenderTexture& texture) const;
    // Blocks until the GL has finished every command so far (for timing).
    void Finish() const;
    // Samples of the frame target (1 when not multisampled).
    int FrameSamples() const;

    const RenderStats& Stats() const;
    // Merging of static scenery per material (on by default); off draws every renderer alone.
    void SetStaticBatching(bool on);
    // Instanced draws of renderers sharing a mesh, material and colour (on by default); off
    // draws each alone.
    void SetInstancing(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes an image as PNG (top row first); false on I/O failure.
bool WritePng(const std::string& path, const PixelImage& image);

}  // namespace furrow
