// EGL's surfaceless platform: display, contexts and offscreen framebuffers
// (see surfaceless.h).  Depends on EGL and OpenGL.
#include "platform/egl/surfaceless.h"

#include <EGL/eglext.h>
#include <GL/glext.h>

namespace plat::egl {

namespace {

// Looks up an EGL or GL entry point by name and casts it to the function-pointer type F; a name
// EGL cannot resolve gives a null pointer, which callers test before use.
template <class F>
F proc(const char* name) {
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// The framebuffer-object entry points (OpenGL 3.0 / ARB_framebuffer_object),
// looked up once.
struct FramebufferProcs {
    // Each pointer is resolved while the struct is built, so the lookups all happen together and
    // any null one makes complete() false.
    PFNGLGENFRAMEBUFFERSPROC gen_fb = proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    PFNGLBINDFRAMEBUFFERPROC bind_fb = proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    PFNGLGENRENDERBUFFERSPROC gen_rb = proc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    PFNGLBINDRENDERBUFFERPROC bind_rb = proc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    PFNGLRENDERBUFFERSTORAGEPROC storage =
        proc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    PFNGLFRAMEBUFFERRENDERBUFFERPROC attach =
        proc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    // True only when all six entry points were found; fit_framebuffer does nothing and returns
    // false otherwise.
    bool complete() const { return gen_fb && bind_fb && gen_rb && bind_rb && storage && attach; }
};

const FramebufferProcs& framebuffer_procs() {
    // A function-local static is built once, on first call, and shared afterwards, so every later
    // caller reuses the same resolved pointers.
    static const FramebufferProcs p;
    return p;
}

}  // namespace

bool have_framebuffer_objects() { return framebuffer_procs().complete(); }

EGLDisplay open_surfaceless_display() {
    // The platform-display function is an extension, so it is fetched by name; without it the
    // surfaceless platform cannot be requested at all.
    auto get_display = proc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (get_display == nullptr) return EGL_NO_DISPLAY;
    const EGLDisplay dpy = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) return EGL_NO_DISPLAY;
    // eglBindAPI is per-thread state: contexts created afterwards on this thread are desktop
    // OpenGL rather than OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) return EGL_NO_DISPLAY;
    return dpy;
}

EGLContext create_surfaceless_context(EGLDisplay dpy) {
    if (dpy == EGL_NO_DISPLAY) return EGL_NO_CONTEXT;
    // First try a context with no config; when the display allows this, it is returned without
    // choosing any config.
    EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (ctx != EGL_NO_CONTEXT) return ctx;
    // Fallback attributes: any config that can render OpenGL, with the surface type left open
    // because no surface is ever made.
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE,
                            EGL_NONE};
    EGLConfig cfg = nullptr;
    EGLint n = 0;
    // Only the first matching config is used; a failed call or zero matches yields no context.
    if (!eglChooseConfig(dpy, attrs, &cfg, 1, &n) || n < 1) return EGL_NO_CONTEXT;
    return eglCreateContext(dpy, cfg, EGL_NO_CONTEXT, nullptr);
}

bool fit_framebuffer(OffscreenFramebuffer& fb, GLsizei width, GLsizei height) {
    const FramebufferProcs& gl = framebuffer_procs();
    if (!gl.complete()) return false;
    // An fbo name of 0 means the framebuffer was never fitted, so its three names are generated in
    // whichever context is current now.
    if (fb.fbo == 0) {
        gl.gen_fb(1, &fb.fbo);
        gl.gen_rb(1, &fb.color);
        gl.gen_rb(1, &fb.depth);
    }
    // Storage is reallocated only on a size change, which also discards the old contents; the
    // first fit goes from 0x0 to, say, 640x480, and later fits at 640x480 skip this block.
    if (width != fb.width || height != fb.height) {
        gl.bind_rb(GL_RENDERBUFFER, fb.color);
        gl.storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl.bind_rb(GL_RENDERBUFFER, fb.depth);
        gl.storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl.bind_fb(GL_FRAMEBUFFER, fb.fbo);
        gl.attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fb.color);
        gl.attach(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fb.depth);
        fb.width = width;
        fb.height = height;
    }
    // Bound on every call, not just after a resize, because make_current relies on this to bind
    // the context's framebuffer each time.
    gl.bind_fb(GL_FRAMEBUFFER, fb.fbo);
    // Drawing and reading both go to the colour attachment of the bound framebuffer, so
    // glReadPixels reads what was rendered.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return true;
}

}  // namespace plat::egl
