/*
 * Keeps one off-screen frame for drawing, with an optional multisampled twin, and passes the
 * finished pixels on. Ensure() builds the buffers, drawing goes to DrawFbo(), Resolve() copies the
 * multisampled colour into fbo_, and Present() scales fbo_ into the present framebuffer. Present()
 * reads only fbo_, so Resolve() has to come first when msaaFbo_ exists.
 */
#include "engine/render/gl_frame_target_internal.h"

#include <algorithm>

#include "engine/render/gl_resource_cache_internal.h"

namespace furrow {

void GlFrameTarget::Init() {
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
}

void GlFrameTarget::Free() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
    if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
    if (msaaDepth_) glDeleteRenderbuffers(1, &msaaDepth_);
    // Zeroed names leave a second Free() nothing to delete and, through the fbo_ test in Ensure(),
    // force a rebuild even at the same size.
    fbo_ = color_ = depth_ = msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
    width_ = height_ = 0;
}

void GlFrameTarget::Ensure(int w, int h, int antiAliasing) {
    // With a maximum of 4, a request for 8 gives 4; a request for 1 gives 0, which means no
    // multisampled buffers.
    int samples = std::min(antiAliasing, maxSamples_);
    if (samples < 2) samples = 0;
    // An unchanged target returns here with its bindings and contents untouched; only a rebuild
    // reaches the clear at the end.
    if (w == width_ && h == height_ && samples == samples_ && fbo_) return;
    Free();
    width_ = w;
    height_ = h;
    samples_ = samples;
    color_ = gl::MakeTexture(w, h, nullptr, true);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (samples) {
        glGenRenderbuffers(1, &msaaColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &msaaDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &msaaFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  msaaColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // No multisampling here after all: draw straight into the frame.
            glDeleteFramebuffers(1, &msaaFbo_);
            glDeleteRenderbuffers(1, &msaaColor_);
            glDeleteRenderbuffers(1, &msaaDepth_);
            msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
            // With both counts at 0, the next Ensure() clamps the request to 0, matches samples_
            // and returns early instead of retrying every frame.
            samples_ = 0;
            maxSamples_ = 0;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFbo());
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlFrameTarget::Resolve() {
    if (!msaaFbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    // Both rectangles match because a multisampled blit cannot scale in GLES 3.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlFrameTarget::Present() {
    if (presentW_ <= 0 || presentH_ <= 0 || !fbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, presentFbo_);
    // Only colour is copied, since GL_LINEAR is not allowed for depth. A 1280 × 720 frame shown at
    // 1920 × 1080 is filtered; equal sizes copy pixel for pixel.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, presentW_, presentH_, GL_COLOR_BUFFER_BIT,
                      width_ == presentW_ && height_ == presentH_ ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, presentFbo_);
}

void GlFrameTarget::SetPresentTarget(int width, int height, GLuint framebuffer) {
    presentW_ = width;
    presentH_ = height;
    presentFbo_ = framebuffer;
}

}  // namespace furrow
