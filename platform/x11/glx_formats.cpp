// OpenGL on the X11 backend: pixel formats numbered from the GLX framebuffer
// configurations of the screen's own depth and described as descriptors (the
// core chooses among them), the GL child window that gives a window its
// format, legacy contexts, making them current and swapping buffers.
// Depends on x11_internal.h (GLX, Xlib).
#include <bit>
#include <cstdlib>
#include <unordered_set>

#include "platform/x11/internal.h"

namespace plat::x11 {

namespace {

// The candidate configurations, and the values of their attributes read in
// bulk.  Reading one attribute of one configuration looks the configuration
// up in the driver's whole list first (hundreds of entries), while a choice
// (glXChooseFBConfig) filters the whole list once.  So a yes/no attribute is
// read for all candidates by one choice, a size attribute gives by one choice
// the candidates where it is not zero and only those are read one by one,
// and a size the candidates are expected to share (red, green, blue) is
// confirmed by two choices around the first candidate's value.
class ConfigQuery {
public:
    ConfigQuery(Display* dpy, int screen) : dpy_(dpy), screen_(screen) {}

    // The candidates: RGBA, drawable to a window, an X visual of the main
    // plane that is TrueColor.
    std::unordered_set<GLXFBConfig> candidates() { return choose(0, 0); }

    // The candidates where attribute a (an exact-match one) has value v.
    std::unordered_set<GLXFBConfig> where(int a, int v) { return choose(a, v); }

    // The value of size attribute a for each of configs (a minimum-match one).
    std::vector<int> sizes(const std::vector<GLXFBConfig>& configs, int a) {
        std::vector<int> out(configs.size(), 0);
        if (configs.empty()) return out;
        const std::unordered_set<GLXFBConfig> nonzero = choose(a, 1);
        for (std::size_t i = 0; i < configs.size(); ++i)
            if (nonzero.count(configs[i]) != 0) out[i] = read(configs[i], a);
        return out;
    }

    // Like sizes, for an attribute the configs probably share: when the
    // first one's value is every config's (two choices say so), nothing more
    // is read.
    std::vector<int> shared_sizes(const std::vector<GLXFBConfig>& configs, int a) {
        if (configs.empty()) return {};
        const int v = read(configs[0], a);
        const std::unordered_set<GLXFBConfig> at_least = choose(a, v);
        const std::unordered_set<GLXFBConfig> more = choose(a, v + 1);
        bool all = v > 0;
        for (GLXFBConfig c : configs)
            if (at_least.count(c) == 0 || more.count(c) != 0) all = false;
        if (all) return std::vector<int>(configs.size(), v);
        return sizes(configs, a);
    }

    int read(GLXFBConfig c, int a) {
        int v = 0;
        if (glXGetFBConfigAttrib(dpy_, c, a, &v) != Success) return 0;
        return v;
    }

private:
    // glXChooseFBConfig with the candidates' attributes, everything else
    // left open, and a = v (a != 0) on top.
    std::unordered_set<GLXFBConfig> choose(int a, int v) {
        constexpr int kAny = static_cast<int>(GLX_DONT_CARE);
        std::vector<int> want = {GLX_RENDER_TYPE,   GLX_RGBA_BIT,   GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                 GLX_X_RENDERABLE,  True,           GLX_LEVEL,         0,
                                 GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, GLX_TRANSPARENT_TYPE, kAny};
        for (const int open : {GLX_DOUBLEBUFFER, GLX_STEREO, GLX_CONFIG_CAVEAT})
            if (open != a) want.insert(want.end(), {open, kAny});
        if (a != 0) want.insert(want.end(), {a, v});
        want.push_back(None);
        int k = 0;
        GLXFBConfig* picked = glXChooseFBConfig(dpy_, screen_, want.data(), &k);
        std::unordered_set<GLXFBConfig> out;
        if (picked == nullptr) return out;
        out.insert(picked, picked + k);
        XFree(picked);
        return out;
    }

    Display* dpy_;
    int screen_;
};

int shift_of(unsigned long mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

BYTE byte(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

// The configurations are read once, on first use, with their visuals and
// descriptors; the formats keep the order of the driver's full list.
void X11Backend::load_formats() {
    if (formats_loaded_) return;
    formats_loaded_ = true;
    int n = 0;
    GLXFBConfig* all = glXGetFBConfigs(dpy, screen, &n);
    if (all == nullptr) return;
    ConfigQuery q(dpy, screen);
    const std::unordered_set<GLXFBConfig> candidates = q.candidates();
    std::vector<GLXFBConfig> configs;  // the formats' configurations, for the bulk reads
    for (int i = 0; i < n; ++i) {
        GLXFBConfig c = all[i];
        if (candidates.count(c) == 0) continue;
        XVisualInfo* vi = glXGetVisualFromFBConfig(dpy, c);
        if (vi == nullptr) continue;
        // The root depth only: a 32-bit ARGB visual would let a compositor show
        // through wherever the program clears with alpha 0.
        if (vi->depth == depth && vi->c_class == TrueColor) {
            configs.push_back(c);
            formats_.push_back({c, vi->visual, vi->depth, {}});
        }
        XFree(vi);
    }
    XFree(all);

    const auto doubled = q.where(GLX_DOUBLEBUFFER, True);
    const auto stereo = q.where(GLX_STEREO, True);
    const auto slow = q.where(GLX_CONFIG_CAVEAT, GLX_SLOW_CONFIG);
    const std::vector<int> r = q.shared_sizes(configs, GLX_RED_SIZE),
                           g = q.shared_sizes(configs, GLX_GREEN_SIZE),
                           b = q.shared_sizes(configs, GLX_BLUE_SIZE),
                           a = q.sizes(configs, GLX_ALPHA_SIZE),
                           ar = q.sizes(configs, GLX_ACCUM_RED_SIZE),
                           ag = q.sizes(configs, GLX_ACCUM_GREEN_SIZE),
                           ab = q.sizes(configs, GLX_ACCUM_BLUE_SIZE),
                           aa = q.sizes(configs, GLX_ACCUM_ALPHA_SIZE),
                           depth_bits = q.sizes(configs, GLX_DEPTH_SIZE),
                           stencil = q.sizes(configs, GLX_STENCIL_SIZE),
                           aux = q.sizes(configs, GLX_AUX_BUFFERS);
    for (std::size_t i = 0; i < configs.size(); ++i) {
        PIXELFORMATDESCRIPTOR& out = formats_[i].descriptor;
        const Visual& m = *formats_[i].visual;
        out.nSize = sizeof(PIXELFORMATDESCRIPTOR);
        out.nVersion = 1;
        out.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
        if (doubled.count(configs[i]) != 0) out.dwFlags |= PFD_DOUBLEBUFFER;
        if (stereo.count(configs[i]) != 0) out.dwFlags |= PFD_STEREO;
        // A slow configuration is what the descriptor calls a generic format
        // without acceleration.
        if (slow.count(configs[i]) != 0) out.dwFlags |= PFD_GENERIC_FORMAT;
        out.iPixelType = PFD_TYPE_RGBA;
        out.cColorBits = byte(r[i] + g[i] + b[i]);
        out.cRedBits = byte(r[i]);
        out.cGreenBits = byte(g[i]);
        out.cBlueBits = byte(b[i]);
        out.cAlphaBits = byte(a[i]);
        out.cRedShift = byte(shift_of(m.red_mask));
        out.cGreenShift = byte(shift_of(m.green_mask));
        out.cBlueShift = byte(shift_of(m.blue_mask));
        const int used = std::popcount(m.red_mask | m.green_mask | m.blue_mask);
        out.cAlphaShift = byte(a[i] > 0 ? used : 0);
        out.cAccumBits = byte(ar[i] + ag[i] + ab[i] + aa[i]);
        out.cAccumRedBits = byte(ar[i]);
        out.cAccumGreenBits = byte(ag[i]);
        out.cAccumBlueBits = byte(ab[i]);
        out.cAccumAlphaBits = byte(aa[i]);
        out.cDepthBits = byte(depth_bits[i]);
        out.cStencilBits = byte(stencil[i]);
        out.cAuxBuffers = byte(aux[i]);
        out.iLayerType = PFD_MAIN_PLANE;
    }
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
