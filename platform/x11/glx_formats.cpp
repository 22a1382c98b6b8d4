// OpenGL on the X11 backend: pixel formats numbered from the GLX framebuffer
// configurations of the screen's own depth and described as descriptors (the
// core chooses among them), the GL child window that gives a window its
// format, legacy contexts, making them current and swapping buffers.
// Depends on x11_internal.h (GLX, Xlib).
#include <cstdlib>
#include <unordered_set>

#include "platform/x11/internal.h"

namespace plat::x11 {

namespace {

int attrib(Display* dpy, GLXFBConfig c, int a) {
    int v = 0;
    if (glXGetFBConfigAttrib(dpy, c, a, &v) != Success) return 0;
    return v;
}

int bits_in(unsigned long mask) {
    int n = 0;
    for (; mask != 0; mask >>= 1) n += static_cast<int>(mask & 1u);
    return n;
}

int shift_of(unsigned long mask) {
    if (mask == 0) return 0;
    int s = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// The descriptor of one configuration; vi is its visual.
PIXELFORMATDESCRIPTOR describe(Display* dpy, GLXFBConfig c, const XVisualInfo& vi) {
    PIXELFORMATDESCRIPTOR out{};
    out.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    out.nVersion = 1;
    out.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (attrib(dpy, c, GLX_DOUBLEBUFFER)) out.dwFlags |= PFD_DOUBLEBUFFER;
    if (attrib(dpy, c, GLX_STEREO)) out.dwFlags |= PFD_STEREO;
    // A slow configuration is what the descriptor calls a generic format
    // without acceleration.
    if (attrib(dpy, c, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG) out.dwFlags |= PFD_GENERIC_FORMAT;
    out.iPixelType = PFD_TYPE_RGBA;
    auto byte = [](int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    const int r = attrib(dpy, c, GLX_RED_SIZE), g = attrib(dpy, c, GLX_GREEN_SIZE),
              b = attrib(dpy, c, GLX_BLUE_SIZE), a = attrib(dpy, c, GLX_ALPHA_SIZE);
    out.cColorBits = byte(r + g + b);
    out.cRedBits = byte(r);
    out.cGreenBits = byte(g);
    out.cBlueBits = byte(b);
    out.cAlphaBits = byte(a);
    out.cRedShift = byte(shift_of(vi.red_mask));
    out.cGreenShift = byte(shift_of(vi.green_mask));
    out.cBlueShift = byte(shift_of(vi.blue_mask));
    const int used = bits_in(vi.red_mask | vi.green_mask | vi.blue_mask);
    out.cAlphaShift = byte(a > 0 ? used : 0);
    const int ar = attrib(dpy, c, GLX_ACCUM_RED_SIZE), ag = attrib(dpy, c, GLX_ACCUM_GREEN_SIZE),
              ab = attrib(dpy, c, GLX_ACCUM_BLUE_SIZE), aa = attrib(dpy, c, GLX_ACCUM_ALPHA_SIZE);
    out.cAccumBits = byte(ar + ag + ab + aa);
    out.cAccumRedBits = byte(ar);
    out.cAccumGreenBits = byte(ag);
    out.cAccumBlueBits = byte(ab);
    out.cAccumAlphaBits = byte(aa);
    out.cDepthBits = byte(attrib(dpy, c, GLX_DEPTH_SIZE));
    out.cStencilBits = byte(attrib(dpy, c, GLX_STENCIL_SIZE));
    out.cAuxBuffers = byte(attrib(dpy, c, GLX_AUX_BUFFERS));
    out.iLayerType = PFD_MAIN_PLANE;
    return out;
}

}  // namespace

// The configurations are read once, with their visuals and descriptors.
// Reading an attribute is slow with many configurations (each query first
// looks the configuration up in the driver's whole list), so the driver
// picks the candidates (RGBA, drawable to a window, an X visual of the main
// plane that is TrueColor), and the formats keep the order of the full list.
void X11Backend::load_formats() {
    if (formats_loaded_) return;
    formats_loaded_ = true;
    int n = 0;
    GLXFBConfig* all = glXGetFBConfigs(dpy, screen, &n);
    if (all == nullptr) return;
    constexpr int kAny = static_cast<int>(GLX_DONT_CARE);
    const int want[] = {GLX_RENDER_TYPE,     GLX_RGBA_BIT,   GLX_DRAWABLE_TYPE,  GLX_WINDOW_BIT,
                        GLX_X_RENDERABLE,    True,           GLX_LEVEL,          0,
                        GLX_X_VISUAL_TYPE,   GLX_TRUE_COLOR, GLX_DOUBLEBUFFER,   kAny,
                        GLX_STEREO,          kAny,           GLX_CONFIG_CAVEAT,  kAny,
                        GLX_TRANSPARENT_TYPE, kAny,         None};
    int k = 0;
    GLXFBConfig* picked = glXChooseFBConfig(dpy, screen, want, &k);
    std::unordered_set<GLXFBConfig> candidates;
    for (int i = 0; i < k; ++i) candidates.insert(picked[i]);
    if (picked != nullptr) XFree(picked);
    for (int i = 0; i < n; ++i) {
        GLXFBConfig c = all[i];
        if (candidates.count(c) == 0) continue;
        XVisualInfo* vi = glXGetVisualFromFBConfig(dpy, c);
        if (vi == nullptr) continue;
        // The root depth only: a 32-bit ARGB visual would let a compositor show
        // through wherever the program clears with alpha 0.
        if (vi->depth == depth && vi->c_class == TrueColor)
            formats_.push_back({c, vi->visual, vi->depth, describe(dpy, c, *vi)});
        XFree(vi);
    }
    XFree(all);
}

std::int32_t X11Backend::pixel_format_count() {
    load_formats();
    return static_cast<std::int32_t>(formats_.size());
}

bool X11Backend::describe_pixel_format(std::int32_t format, PIXELFORMATDESCRIPTOR& out) {
    load_formats();
    if (format < 1 || static_cast<std::size_t>(format) > formats_.size()) return false;
    out = formats_[static_cast<std::size_t>(format - 1)].descriptor;
    return true;
}

bool X11Backend::set_pixel_format(HWND hwnd, std::int32_t format) {
    load_formats();
    NativeWin* w = find_alive(hwnd);
    if (w == nullptr || format < 1 || static_cast<std::size_t>(format) > formats_.size())
        return false;
    if (w->format != 0) return w->format == format;  // a window's format is set once
    const Format& f = formats_[static_cast<std::size_t>(format - 1)];
    // The client window's visual is fixed: GL renders into a child window of
    // the format's visual that fills the client area.
    ::Window r = 0;
    int gx = 0, gy = 0;
    unsigned cw = 1, ch = 1, gb = 0, gd = 0;
    if (XGetGeometry(dpy, w->win, &r, &gx, &gy, &cw, &ch, &gb, &gd)) {
        w->client_w = static_cast<std::int32_t>(cw);
        w->client_h = static_cast<std::int32_t>(ch);
    }
    const Colormap cmap = XCreateColormap(dpy, w->win, f.visual, AllocNone);
    XSetWindowAttributes a{};
    a.colormap = cmap;
    a.border_pixel = 0;
    a.background_pixmap = 0;  // None: GL draws every pixel
    a.event_mask = ExposureMask;  // pointer and key events pass up to the owner
    a.bit_gravity = NorthWestGravity;
    const ::Window gl =
        XCreateWindow(dpy, w->win, 0, 0, static_cast<unsigned>(w->client_w),
                      static_cast<unsigned>(w->client_h), 0, f.depth, InputOutput, f.visual,
                      CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask | CWBitGravity, &a);
    if (gl == 0) {
        XFreeColormap(dpy, cmap);
        return false;
    }
    XLowerWindow(dpy, gl);  // below the status bar and other children
    XMapWindow(dpy, gl);
    w->gl = gl;
    w->gl_cmap = cmap;
    w->format = format;
    by_xid_[gl] = hwnd;
    // GLX talks to the server on this connection, after these requests.
    XFlush(dpy);
    return true;
}

void* X11Backend::create_context(HWND hwnd) {
    NativeWin* w = find_alive(hwnd);
    if (w == nullptr || w->format == 0) return nullptr;
    GLXFBConfig c = formats_[static_cast<std::size_t>(w->format - 1)].config;
    GLXContext ctx = glXCreateNewContext(dpy, c, GLX_RGBA_TYPE, nullptr, True);
    if (ctx == nullptr) ctx = glXCreateNewContext(dpy, c, GLX_RGBA_TYPE, nullptr, False);
    if (ctx == nullptr) return nullptr;
    contexts_.insert(ctx);
    return ctx;
}

bool X11Backend::make_current(HWND hwnd, void* ctx) {
    if (ctx == nullptr) return glXMakeCurrent(dpy, 0, nullptr) != 0;
    GLXContext c = static_cast<GLXContext>(ctx);
    if (contexts_.count(c) == 0) return false;
    NativeWin* w = find_alive(hwnd);
    if (w == nullptr || w->gl == 0) return false;
    ErrorTrap trap(dpy);  // a context of another format is refused with BadMatch
    const Bool ok = glXMakeCurrent(dpy, w->gl, c);
    return ok && trap.sync_error() == 0;
}

void X11Backend::delete_context(void* ctx) {
    GLXContext c = static_cast<GLXContext>(ctx);
    if (c == nullptr || contexts_.count(c) == 0) return;
    if (glXGetCurrentContext() == c) glXMakeCurrent(dpy, 0, nullptr);
    glXDestroyContext(dpy, c);
    contexts_.erase(c);
}

bool X11Backend::swap_buffers(HWND hwnd) {
    NativeWin* w = find_alive(hwnd);
    if (w == nullptr || w->gl == 0) return false;
    glXSwapBuffers(dpy, w->gl);
    return true;
}

}  // namespace plat::x11
