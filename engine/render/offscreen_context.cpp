/*
 * Sets up and tears down an EGL display, a context and an optional pbuffer. Create() runs
 * TryDisplay on up to two displays and stores the handles of the first that works; an attempt that
 * fails after initialising its display cleans up after itself and adds its reason to the error
 * text. MakeCurrent, Description and the destructor all check context_, which stays null until
 * Create() succeeds.
 */
#include "engine/render/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>

namespace furrow {

namespace {
std::string Hex(EGLint code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04x", code);
    return buf;
}

// The out parameters are written only on success. `pbuffer` chooses between a 1 × 1 surface and a
// context bound with no surface.
bool TryDisplay(EGLDisplay display, bool pbuffer, EGLDisplay& outDisplay, EGLSurface& outSurface,
                EGLContext& outContext, std::string& error) {
    if (display == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        // eglGetError reports on the thread's latest EGL call, so it is read before any cleanup
        // call.
        error += " eglInitialize " + Hex(eglGetError()) + ";";
        return false;
    }
    // eglCreateContext makes a context for whichever API the thread has bound, so this must come
    // first.
    eglBindAPI(EGL_OPENGL_ES_API);
    // A surface type of 0 drops EGL's default demand for window support, which a surfaceless
    // display may not offer.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES3_BIT,
                                    EGL_SURFACE_TYPE,
                                    pbuffer ? EGL_PBUFFER_BIT : 0,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(display, configAttribs, &config, 1, &count);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                     EGL_NONE};
    // Without a matching config this asks for a context with none, which works only where EGL
    // supports that; otherwise the failure is reported below.
    EGLContext context =
        eglCreateContext(display, count > 0 ? config : nullptr, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        error += " eglCreateContext " + Hex(eglGetError()) + ";";
        eglTerminate(display);
        return false;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    if (pbuffer && count > 0) {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
    }
    // When no surface was made, this relies on the driver accepting a context without one.
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error += " eglMakeCurrent " + Hex(eglGetError()) + ";";
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    outDisplay = display;
    outSurface = surface;
    outContext = context;
    return true;
}
}  // namespace

OffscreenContext::~OffscreenContext() {
    if (!context_) return;
    EGLDisplay d = static_cast<EGLDisplay>(display_);
    // EGL only marks a context for deletion while it is current, so it is released before being
    // destroyed.
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(d, static_cast<EGLSurface>(surface_));
    eglDestroyContext(d, static_cast<EGLContext>(context_));
    eglTerminate(d);
}

bool OffscreenContext::Create() {
    // A repeated call keeps the existing context and just makes it current again.
    if (context_) return MakeCurrent();
    error_.clear();
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    bool ok = false;
    // Looked up at run time since the extension may be absent; then only the default display is
    // tried.
    if (getPlatformDisplay) {
        ok = TryDisplay(
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), false,
            display, surface, context, error_);
    }
    if (!ok)
        ok =
            TryDisplay(eglGetDisplay(EGL_DEFAULT_DISPLAY), true, display, surface, context, error_);
    if (!ok) {
        // TryDisplay's entries start with a space and end with a semicolon, so the reasons of both
        // attempts read as one line.
        error_ = "no offscreen GLES 3 context:" + error_;
        return false;
    }
    display_ = display;
    surface_ = surface == EGL_NO_SURFACE ? nullptr : surface;
    context_ = context;
    return true;
}

bool OffscreenContext::MakeCurrent() {
    if (!context_) return false;
    EGLSurface s = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    return eglMakeCurrent(static_cast<EGLDisplay>(display_), s, s,
                          static_cast<EGLContext>(context_));
}

std::string OffscreenContext::Description() const {
    if (!context_) return "";
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_VERSION) + " | " + str(GL_RENDERER);
}

}  // namespace furrow
