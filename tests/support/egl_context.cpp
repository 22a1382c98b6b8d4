// The tests' headless context, started as the "egl" backend starts its
// contexts (platform/egl/surfaceless.h).
#include "tests/support/egl_context.h"

#include <cstdio>

#include "platform/egl/surfaceless.h"

namespace testgl {
namespace {
EGLDisplay g_dpy = EGL_NO_DISPLAY;
EGLContext g_ctx = EGL_NO_CONTEXT;
plat::egl::OffscreenFramebuffer g_fb;

// Success is judged by the context alone, so a display that could not be opened also shows up as
// no context; g_ctx then stays EGL_NO_CONTEXT and the next make_current tries again.
bool init() {
    g_dpy = plat::egl::open_surfaceless_display();
    g_ctx = plat::egl::create_surfaceless_context(g_dpy);
    return g_ctx != EGL_NO_CONTEXT;
}
}  // namespace

bool make_current(int width, int height) {
    if (g_ctx == EGL_NO_CONTEXT && !init()) {
        std::fprintf(stderr, "testgl: no EGL surfaceless OpenGL context\n");
        return false;
    }
    if (!eglMakeCurrent(g_dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, g_ctx)) return false;
    // fbo 0 means no framebuffer has been made yet; one of the same size is reused, any other size
    // is refitted.
    if (g_fb.fbo != 0 && g_fb.width == width && g_fb.height == height) return true;
    return plat::egl::fit_framebuffer(g_fb, width, height);
}

}  // namespace testgl
