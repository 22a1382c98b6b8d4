// OpenGL on the Wayland backend: EGL on the compositor's connection, pixel
// formats listed from the EGL configs (the core chooses among them), a
// window's format given as a wl_egl_window and EGL window surface on its own
// wl_surface, sized in device pixels with the output's buffer scale,
// compatibility-profile contexts, making them current and swapping.
// Depends on wayland/internal.h (EGL, wayland-egl) and OpenGL.
#include "platform/wayland/internal.h"

#include <GL/gl.h>

#include <cstring>

namespace plat::wl {

namespace {

EGLint attrib(EGLDisplay dpy, EGLConfig c, EGLint a) {
    EGLint v = 0;
    if (!eglGetConfigAttrib(dpy, c, a, &v)) return 0;
    return v;
}

BYTE byte(EGLint v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

bool WaylandBackend::load_egl() {
    if (egl_tried_) return egl_ != EGL_NO_DISPLAY;
    egl_tried_ = true;
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    create_window_surface_ = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    EGLDisplay dpy = get_display != nullptr
                         ? get_display(EGL_PLATFORM_WAYLAND_EXT, display, nullptr)
                         : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
    check_connection();
    if (dpy == EGL_NO_DISPLAY) return false;
    if (!eglInitialize(dpy, nullptr, nullptr)) {
        check_connection();
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(dpy);
        return false;
    }
    egl_ = dpy;
    return true;
}

void WaylandBackend::load_formats() {
    if (formats_loaded_) return;
    formats_loaded_ = true;
    if (!load_egl()) return;
    EGLint n = 0;
    if (!eglGetConfigs(egl_, nullptr, 0, &n) || n <= 0) return;
    std::vector<EGLConfig> all(static_cast<std::size_t>(n));
    if (!eglGetConfigs(egl_, all.data(), n, &n)) return;
    all.resize(static_cast<std::size_t>(n));
    for (EGLConfig c : all) {
        if ((attrib(egl_, c, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) == 0) continue;
        if ((attrib(egl_, c, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) == 0) continue;
        if (attrib(egl_, c, EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER) continue;
        // Listed as the window system shows them, like the X11 backend's
        // visuals of the screen's depth: 8 bits a channel at most (deeper
        // buffers are converted down for an 8-bit desktop), and no alpha
        // channel, since a buffer with alpha is blended with what lies
        // behind the window wherever the program leaves alpha below 1 (EGL
        // here cannot present such a buffer as opaque).  Multisampled
        // configs are left out: a pixel format cannot describe them.
        if (attrib(egl_, c, EGL_RED_SIZE) > 8 || attrib(egl_, c, EGL_GREEN_SIZE) > 8 ||
            attrib(egl_, c, EGL_BLUE_SIZE) > 8)
            continue;
        if (attrib(egl_, c, EGL_ALPHA_SIZE) != 0) continue;
        if (attrib(egl_, c, EGL_SAMPLES) > 0 || attrib(egl_, c, EGL_SAMPLE_BUFFERS) > 0) continue;
        formats_.push_back(c);
    }
}

std::int32_t WaylandBackend::pixel_format_count() {
    load_formats();
    return static_cast<std::int32_t>(formats_.size());
}

bool WaylandBackend::describe_pixel_format(std::int32_t format, PIXELFORMATDESCRIPTOR& out) {
    load_formats();
    if (format < 1 || static_cast<std::size_t>(format) > formats_.size()) return false;
    EGLConfig c = formats_[static_cast<std::size_t>(format - 1)];
    out = PIXELFORMATDESCRIPTOR{};
    out.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    out.nVersion = 1;
    // EGL window surfaces are double buffered.
    out.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    if (attrib(egl_, c, EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG) out.dwFlags |= PFD_GENERIC_FORMAT;
    out.iPixelType = PFD_TYPE_RGBA;
    const EGLint r = attrib(egl_, c, EGL_RED_SIZE), g = attrib(egl_, c, EGL_GREEN_SIZE),
                 b = attrib(egl_, c, EGL_BLUE_SIZE), a = attrib(egl_, c, EGL_ALPHA_SIZE);
    out.cColorBits = byte(r + g + b);
    out.cRedBits = byte(r);
    out.cGreenBits = byte(g);
    out.cBlueBits = byte(b);
    out.cAlphaBits = byte(a);
    // Wayland's pixel formats put blue lowest, then green, red and alpha.
    out.cBlueShift = 0;
    out.cGreenShift = byte(b);
    out.cRedShift = byte(b + g);
    out.cAlphaShift = byte(a > 0 ? r + g + b : 0);
    out.cDepthBits = byte(attrib(egl_, c, EGL_DEPTH_SIZE));
    out.cStencilBits = byte(attrib(egl_, c, EGL_STENCIL_SIZE));
    out.iLayerType = PFD_MAIN_PLANE;
    return true;
}

bool WaylandBackend::set_pixel_format(HWND hwnd, std::int32_t format) {
    load_formats();
    NativeWin* w = find(hwnd);
    if (w == nullptr || w->surface == nullptr || format < 1 ||
        static_cast<std::size_t>(format) > formats_.size())
        return false;
    if (w->format != 0) return w->format == format;  // a window's format is set once
    EGLConfig c = formats_[static_cast<std::size_t>(format - 1)];
    // GL draws into the window's own surface, in device pixels (the
    // logical size times the buffer scale).
    wl_egl_window* win = wl_egl_window_create(w->surface, w->buffer_w(), w->buffer_h());
    if (win == nullptr) return false;
    EGLSurface s = create_window_surface_ != nullptr
                       ? create_window_surface_(egl_, c, win, nullptr)
                       : eglCreateWindowSurface(egl_, c, reinterpret_cast<EGLNativeWindowType>(win),
                                                nullptr);
    check_connection();
    if (s == EGL_NO_SURFACE) {
        wl_egl_window_destroy(win);
        return false;
    }
    w->egl_window = win;
    w->egl_surface = s;
    w->format = format;
    w->scale_sent = false;
    return true;
}

void WaylandBackend::destroy_gl(NativeWin& w) {
    if (w.egl_surface != EGL_NO_SURFACE) {
        // A surface still current would outlive its native window: the
        // context stays current without it.
        if (eglGetCurrentSurface(EGL_DRAW) == w.egl_surface)
            eglMakeCurrent(egl_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglGetCurrentContext());
        eglDestroySurface(egl_, w.egl_surface);
        w.egl_surface = EGL_NO_SURFACE;
    }
    if (w.egl_window != nullptr) {
        wl_egl_window_destroy(w.egl_window);
        w.egl_window = nullptr;
    }
}

void* WaylandBackend::create_context(HWND hwnd) {
    NativeWin* w = find(hwnd);
    if (w == nullptr || w->format == 0) return nullptr;
    EGLConfig c = formats_[static_cast<std::size_t>(w->format - 1)];
    // A legacy context: the compatibility profile, at the highest version
    // the driver gives.
    const EGLint compat[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                             EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext ctx = eglCreateContext(egl_, c, EGL_NO_CONTEXT, compat);
    if (ctx == EGL_NO_CONTEXT) ctx = eglCreateContext(egl_, c, EGL_NO_CONTEXT, nullptr);
    check_connection();
    if (ctx == EGL_NO_CONTEXT) return nullptr;
    contexts_.insert(ctx);
    return ctx;
}

bool WaylandBackend::make_current(HWND hwnd, void* ctx) {
    if (ctx == nullptr) {
        current_ = EGL_NO_CONTEXT;
        if (egl_ == EGL_NO_DISPLAY) return true;
        return eglMakeCurrent(egl_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    }
    EGLContext c = static_cast<EGLContext>(ctx);
    if (contexts_.count(c) == 0) return false;
    NativeWin* w = find(hwnd);
    if (w == nullptr || w->egl_surface == EGL_NO_SURFACE) return false;
    // A context of another config is refused (EGL_BAD_MATCH).
    if (!eglMakeCurrent(egl_, w->egl_surface, w->egl_surface, c)) return false;
    current_ = c;
    // Swaps do not wait for the compositor's frame callbacks: a hidden or
    // covered window gets none, and the frame loop must keep pumping events.
    eglSwapInterval(egl_, 0);
    return true;
}

void WaylandBackend::delete_context(void* ctx) {
    EGLContext c = static_cast<EGLContext>(ctx);
    if (c == EGL_NO_CONTEXT || contexts_.count(c) == 0) return;
    if (eglGetCurrentContext() == c) eglMakeCurrent(egl_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (current_ == c) current_ = EGL_NO_CONTEXT;
    eglDestroyContext(egl_, c);
    contexts_.erase(c);
}

bool WaylandBackend::swap_buffers(HWND hwnd) {
    NativeWin* w = find(hwnd);
    if (w == nullptr || w->egl_surface == EGL_NO_SURFACE) return false;
    if (!w->shown || !w->configured) {
        // Not mapped (hidden, or the compositor has not configured it yet):
        // nothing may be attached; the frame is finished and dropped.
        if (eglGetCurrentSurface(EGL_DRAW) == w->egl_surface) glFlush();
        return true;
    }
    free_look_frame(hwnd);
    if (!w->scale_sent && compositor_version >= 3) {
        // Applies with the commit the swap makes, with the buffer of the new size.
        wl_surface_set_buffer_scale(w->surface, w->scale);
        w->scale_sent = true;
    }
    const EGLBoolean ok = eglSwapBuffers(egl_, w->egl_surface);
    // The GL picture replaced the one shown until the first frame.
    if (ok == EGL_TRUE) w->picture.reset();
    // A lost compositor does not make the swap fail: the connection tells.
    check_connection();
    return ok == EGL_TRUE;
}

}  // namespace plat::wl
