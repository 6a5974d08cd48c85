// A GLES 3 context without a window, for tests, `furrow sim --render` and benchmarks.
//
// Tries an EGL surfaceless display (Mesa), then the default EGL display with a 1×1 pbuffer.
// The context is current on the creating thread after Create() succeeds; the renderer draws into
// its own framebuffers, so the surface size does not matter.
#pragma once
#include <string>

namespace furrow {

class OffscreenContext {
public:
    OffscreenContext() = default;
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // False (with Error() saying why) when no GLES 3 context can be made here.
    bool Create();
    bool MakeCurrent();
    bool IsValid() const { return context_ != nullptr; }
    const std::string& Error() const { return error_; }
    // "OpenGL ES 3.2 Mesa ... | llvmpipe ..." once current.
    std::string Description() const;

private:
    void* display_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
    std::string error_;
};

}  // namespace furrow
