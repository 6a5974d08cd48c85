// Internal to the GL renderer: the frame every camera without a target texture and the UI draw
// into, at the render resolution, multisampled when asked and the driver can; and the optional
// present step that scales it into another framebuffer (the window's).
//
// Needs the renderer's context current. Ensure() rebuilds the target when the size or sample
// count changes (cleared to black); the GL names stay valid until the next rebuild or Free().
#pragma once
#include <GLES3/gl3.h>

namespace furrow {

class GlFrameTarget {
public:
    // The highest sample count the driver offers; asked once at set-up.
    void Init();
    void Free();
    // `antiAliasing` is the quality level's sample count (under 2: none).
    void Ensure(int width, int height, int antiAliasing);
    // Where drawing goes: the multisampled buffer when there is one, else the frame itself.
    GLuint DrawFbo() const { return msaaFbo_ ? msaaFbo_ : fbo_; }
    // The multisampled buffer into the frame (nothing without multisampling).
    void Resolve();
    // A size of 0 × 0 stops presenting.
    void SetPresentTarget(int width, int height, GLuint framebuffer);
    void Present();

    GLuint Fbo() const { return fbo_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // 0 when not multisampled.
    int Samples() const { return samples_; }

private:
    int width_ = 0, height_ = 0, samples_ = 0;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    int maxSamples_ = 0;
    int presentW_ = 0, presentH_ = 0;
    GLuint presentFbo_ = 0;
};

}  // namespace furrow
