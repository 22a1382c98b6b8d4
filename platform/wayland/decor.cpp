// Client-side window frames on the Wayland backend, through libdecor: where
// the compositor draws no frame itself (it offers no xdg-decoration) a
// top-level window gets its xdg_toplevel from a libdecor frame, and
// libdecor's plugin draws the title bar and borders around the surface.
// KVX_WAYLAND_DECORATIONS=client uses libdecor even where the compositor
// would draw the frame (and asks libdecor for its own frame, LIBDECOR_FORCE_CSD,
// unless that is set); =server never uses it.  The client area stays the
// size the program asks for: the frame lies outside it, and a window
// without a sizing border cannot be resized from the frame (its content size
// is held at the program's size unless the compositor fixes it: full screen,
// maximized, tiled).  A window without a caption gets an invisible frame.
// Built with libdecor when it is found (KVX_WAYLAND_LIBDECOR); without it
// every window takes the plain xdg-shell path of backend.cpp.
// Depends on wayland/internal.h and libdecor-0.
#include "platform/wayland/internal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if KVX_WAYLAND_LIBDECOR
#include <libdecor.h>
#endif

namespace plat::wl {

bool WaylandBackend::wants_client_decorations() const {
    const char* env = std::getenv("KVX_WAYLAND_DECORATIONS");
    if (env != nullptr && std::strcmp(env, "server") == 0) return false;
    if (env != nullptr && std::strcmp(env, "client") == 0) return true;
    return decoration_manager == nullptr;
}

#if KVX_WAYLAND_LIBDECOR

namespace {

using Clock = std::chrono::steady_clock;

void on_decor_error(libdecor*, libdecor_error, const char* message) {
    std::fprintf(stderr, "Kalvox: window frames (libdecor): %s\n",
                 message != nullptr ? message : "error");
    std::fflush(stderr);
}
libdecor_interface kDecorInterface = {on_decor_error, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

void on_frame_configure(libdecor_frame*, libdecor_configuration* c, void* data) {
    auto* r = static_cast<WinRef*>(data);
    if (NativeWin* w = r->backend->find(r->hwnd)) r->backend->decorated_configure(*w, c);
}
void on_frame_close(libdecor_frame*, void* data) {
    auto* r = static_cast<WinRef*>(data);
    if (NativeWin* w = r->backend->find(r->hwnd)) r->backend->toplevel_close(*w);
}
void on_frame_commit(libdecor_frame*, void* data) {
    // The frame changed (its parts are subsurfaces): they show with the
    // window's next commit.
    auto* r = static_cast<WinRef*>(data);
    NativeWin* w = r->backend->find(r->hwnd);
    if (w != nullptr && w->surface != nullptr) wl_surface_commit(w->surface);
}
void on_frame_dismiss_popup(libdecor_frame*, const char*, void*) {}
libdecor_frame_interface kFrameInterface = {on_frame_configure, on_frame_close, on_frame_commit,
                                            on_frame_dismiss_popup, {}, {}, {}, {}, {}, {},
                                            {}, {}, {}, {}};

// Frames of surfaces the backend draws itself.
void on_own_configure(libdecor_frame* frame, libdecor_configuration* c, void* data) {
    auto* f = static_cast<OwnFrame*>(data);
    if (!f->configured && f->parent != nullptr)
        if (xdg_toplevel* t = libdecor_frame_get_xdg_toplevel(frame))
            xdg_toplevel_set_parent(t, f->parent);
    f->configured = true;
    libdecor_state* s = libdecor_state_new(f->w, f->h);
    libdecor_frame_commit(frame, s, c);
    libdecor_state_free(s);
    if (f->on_configure) f->on_configure();
}
void on_own_close(libdecor_frame*, void* data) {
    auto* f = static_cast<OwnFrame*>(data);
    if (f->on_close) f->on_close();
}
void on_own_commit(libdecor_frame*, void* data) {
    wl_surface_commit(static_cast<OwnFrame*>(data)->surface);
}
libdecor_frame_interface kOwnFrameInterface = {on_own_configure, on_own_close, on_own_commit,
                                               on_frame_dismiss_popup, {}, {}, {}, {}, {}, {},
                                               {}, {}, {}, {}};

void hold_content_size(libdecor_frame* frame, std::int32_t w, std::int32_t h) {
    libdecor_frame_unset_capabilities(frame, LIBDECOR_ACTION_RESIZE);
    libdecor_frame_unset_capabilities(frame, LIBDECOR_ACTION_FULLSCREEN);
    libdecor_frame_set_min_content_size(frame, w, h);
    libdecor_frame_set_max_content_size(frame, w, h);
}

}  // namespace

libdecor* WaylandBackend::decor_context() {
    if (!decor_tried_) {
        decor_tried_ = true;
        const char* env = std::getenv("KVX_WAYLAND_DECORATIONS");
        if (env != nullptr && std::strcmp(env, "client") == 0) setenv("LIBDECOR_FORCE_CSD", "1", 0);
        decor_ = libdecor_new(display, &kDecorInterface);
        check_connection();
    }
    return decor_;
}

bool WaylandBackend::frame_own_surface(OwnFrame& f, const char* title, const char* app_id) {
    if (!wants_client_decorations() || decor_context() == nullptr) return false;
    f.frame = libdecor_decorate(decor_, f.surface, &kOwnFrameInterface, &f);
    if (f.frame == nullptr) return false;
    libdecor_frame_set_title(f.frame, title);
    libdecor_frame_set_app_id(f.frame, app_id);
    hold_content_size(f.frame, f.w, f.h);
    libdecor_frame_map(f.frame);
    return true;
}

void WaylandBackend::own_frame_resized(OwnFrame& f) {
    if (f.frame == nullptr) return;
    hold_content_size(f.frame, f.w, f.h);
    if (!f.configured) return;
    libdecor_state* s = libdecor_state_new(f.w, f.h);
    libdecor_frame_commit(f.frame, s, nullptr);
    libdecor_state_free(s);
}

void WaylandBackend::destroy_own_frame(OwnFrame& f) {
    if (f.frame != nullptr) libdecor_frame_unref(f.frame);
    f.frame = nullptr;
}

bool WaylandBackend::show_decorated(NativeWin& w) {
    if (!wants_client_decorations() || decor_context() == nullptr) return false;
    w.frame = libdecor_decorate(decor_, w.surface, &kFrameInterface, ref_for(w.hwnd));
    if (w.frame == nullptr) return false;
    libdecor_frame_set_title(w.frame, w.title.c_str());
    libdecor_frame_set_app_id(w.frame, app_id_.c_str());
    fix_frame_size(w);
    libdecor_frame_map(w.frame);
    // libdecor makes the frame's xdg_toplevel once its plugin is ready (after
    // a few round trips on the first frame), and libdecor 0.1 crashes on a
    // full-screen or visibility request made before: full screen is asked
    // for once the toplevel exists, and a captionless frame is hidden on its
    // first configure (when its content size is known too).
    if (w.full_screen) {
        const HWND hwnd = w.hwnd;
        libdecor_frame* frame = w.frame;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (libdecor_frame_get_xdg_toplevel(frame) == nullptr && Clock::now() < deadline) {
            pump(50);
            if (find(hwnd) == nullptr) return true;
        }
        if (libdecor_frame_get_xdg_toplevel(frame) != nullptr)
            libdecor_frame_set_fullscreen(frame, nullptr);
    }
    return true;
}

void WaylandBackend::fix_frame_size(NativeWin& w) {
    if (w.frame == nullptr) return;
    const bool fixed = !is_sizable(w.style) && !w.full_screen;
    if (fixed) libdecor_frame_unset_capabilities(w.frame, LIBDECOR_ACTION_RESIZE);
    else libdecor_frame_set_capabilities(w.frame, LIBDECOR_ACTION_RESIZE);
    libdecor_frame_set_min_content_size(w.frame, fixed ? w.want_w : 0, fixed ? w.want_h : 0);
    libdecor_frame_set_max_content_size(w.frame, fixed ? w.want_w : 0, fixed ? w.want_h : 0);
}

void WaylandBackend::decorated_configure(NativeWin& w, libdecor_configuration* c) {
    int cw = 0, ch = 0;
    const bool sized = libdecor_configuration_get_content_size(c, w.frame, &cw, &ch);
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    libdecor_configuration_get_window_state(c, &state);
    const int fixing = LIBDECOR_WINDOW_STATE_FULLSCREEN | LIBDECOR_WINDOW_STATE_MAXIMIZED |
                       LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                       LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM;
    w.constrained = (state & fixing) != 0;
    std::int32_t lw = w.logical_w, lh = w.logical_h;
    if ((w.constrained || is_sizable(w.style)) && sized && cw > 0 && ch > 0) {
        lw = cw;
        lh = ch;
    } else if (!w.constrained) {
        // The compositor's suggestion aside, the program's size.
        lw = w.want_w;
        lh = w.want_h;
    }
    const bool first = !w.configured;
    w.configured = true;
    resized(w, lw, lh, scale_for(w));
    libdecor_state* s = libdecor_state_new(w.logical_w, w.logical_h);
    libdecor_frame_commit(w.frame, s, c);
    libdecor_state_free(s);
    if (first && !is_caption(w.style)) libdecor_frame_set_visibility(w.frame, false);
    configure_done(w, first);
}

void WaylandBackend::decorated_resized(NativeWin& w) {
    if (w.frame == nullptr || !w.configured) return;
    fix_frame_size(w);
    libdecor_state* s = libdecor_state_new(w.logical_w, w.logical_h);
    libdecor_frame_commit(w.frame, s, nullptr);
    libdecor_state_free(s);
}

void WaylandBackend::decorated_title(NativeWin& w) {
    if (w.frame != nullptr) libdecor_frame_set_title(w.frame, w.title.c_str());
}

void WaylandBackend::destroy_decorated(NativeWin& w) {
    if (w.frame != nullptr) libdecor_frame_unref(w.frame);
    w.frame = nullptr;
}

void WaylandBackend::end_decorations() {
    if (decor_ != nullptr) libdecor_unref(decor_);
    decor_ = nullptr;
}

xdg_toplevel* WaylandBackend::decorated_toplevel(NativeWin& w) {
    return w.frame != nullptr ? libdecor_frame_get_xdg_toplevel(w.frame) : nullptr;
}

#else  // no libdecor: every window takes the plain xdg-shell path

bool WaylandBackend::show_decorated(NativeWin&) { return false; }
bool WaylandBackend::frame_own_surface(OwnFrame&, const char*, const char*) { return false; }
void WaylandBackend::own_frame_resized(OwnFrame&) {}
void WaylandBackend::destroy_own_frame(OwnFrame&) {}
void WaylandBackend::fix_frame_size(NativeWin&) {}
void WaylandBackend::decorated_configure(NativeWin&, libdecor_configuration*) {}
void WaylandBackend::decorated_resized(NativeWin&) {}
void WaylandBackend::decorated_title(NativeWin&) {}
void WaylandBackend::destroy_decorated(NativeWin&) {}
void WaylandBackend::end_decorations() {}
xdg_toplevel* WaylandBackend::decorated_toplevel(NativeWin&) { return nullptr; }

#endif

}  // namespace plat::wl
