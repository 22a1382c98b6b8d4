// The Wayland backend: the connection and its loss, the globals (compositor,
// xdg-shell, decorations, outputs, seat), top-level windows as xdg_toplevel
// surfaces (title, app id, full screen, configure and close), integer output
// scales (sizes in logical pixels, GL buffers in device pixels), and the
// event queue that the frame loop drains without blocking.
// Input is in input.cpp, EGL formats and contexts in egl.cpp, message boxes
// in msgbox.cpp, free look (the pointer lock) in lock.cpp, libdecor frames in
// decor.cpp.
//
// What Wayland does not let a client do is not pretended: windows cannot be
// placed (their rectangles start at 0,0), the pointer is known only over our
// own surfaces and cannot be moved (free look locks it instead), and windows
// have no icon (the app id names a .desktop file that gives it).
// Depends on wayland/internal.h (libwayland, xkbcommon, EGL, xdg-shell,
// xdg-decoration).
#include "platform/wayland/internal.h"
#include "platform/wayland/probe.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat::wl {

namespace {

using Clock = std::chrono::steady_clock;

// The app id: KVX_WAYLAND_APP_ID if set, else the program's file name.  A
// desktop entry of that name (<app id>.desktop) gives the window its icon.
std::string app_id() {
    const char* env = std::getenv("KVX_WAYLAND_APP_ID");
    if (env != nullptr && *env != '\0') return env;
    char path[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "kalvox";
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

std::int32_t div_up(std::int32_t v, std::int32_t by) {
    if (v < 1) return 1;
    if (by < 1) return v;
    return (v + by - 1) / by;
}


// ------------------------------------------------------------------ listeners
void on_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {on_ping};

void on_output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {}
void on_output_mode(void* data, wl_output* o, std::uint32_t flags, std::int32_t w,
                    std::int32_t h, std::int32_t) {
    auto* b = static_cast<WaylandBackend*>(data);
    Output* out = b->output_of(o);
    if (out != nullptr && (flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        out->mode_w = w;
        out->mode_h = h;
    }
}
void on_output_done(void* data, wl_output* o) {
    // A scale may have changed: the windows on the output follow it.
    auto* b = static_cast<WaylandBackend*>(data);
    b->surface_enter(nullptr, o);
}
void on_output_scale(void* data, wl_output* o, std::int32_t factor) {
    auto* b = static_cast<WaylandBackend*>(data);
    if (Output* out = b->output_of(o)) out->scale = factor < 1 ? 1 : factor;
}
void on_output_name(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {on_output_geometry, on_output_mode, on_output_done,
                                            on_output_scale,    on_output_name, on_output_name};

void on_seat_capabilities(void* data, wl_seat*, std::uint32_t caps) {
    static_cast<WaylandBackend*>(data)->seat_capabilities(caps);
}
void on_seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {on_seat_capabilities, on_seat_name};

void on_global(void* data, wl_registry* reg, std::uint32_t name, const char* iface,
               std::uint32_t version) {
    auto* b = static_cast<WaylandBackend*>(data);
    auto bind = [&](const wl_interface* i, std::uint32_t most) {
        return wl_registry_bind(reg, name, i, std::min(version, most));
    };
    if (std::strcmp(iface, wl_compositor_interface.name) == 0 && b->compositor == nullptr) {
        b->compositor_version = std::min(version, 4u);
        b->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(iface, wl_subcompositor_interface.name) == 0 &&
               b->subcompositor == nullptr) {
        b->subcompositor =
            static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
    } else if (std::strcmp(iface, wl_shm_interface.name) == 0 && b->shm == nullptr) {
        b->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(iface, xdg_wm_base_interface.name) == 0 && b->wm_base == nullptr) {
        b->wm_base = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(b->wm_base, &kWmBaseListener, b);
    } else if (std::strcmp(iface, zxdg_decoration_manager_v1_interface.name) == 0 &&
               b->decoration_manager == nullptr) {
        b->decoration_manager = static_cast<zxdg_decoration_manager_v1*>(
            bind(&zxdg_decoration_manager_v1_interface, 1));
    } else if (std::strcmp(iface, zwp_pointer_constraints_v1_interface.name) == 0 &&
               b->constraints == nullptr) {
        b->constraints = static_cast<zwp_pointer_constraints_v1*>(
            bind(&zwp_pointer_constraints_v1_interface, 1));
    } else if (std::strcmp(iface, zwp_relative_pointer_manager_v1_interface.name) == 0 &&
               b->relative_manager == nullptr) {
        b->relative_manager = static_cast<zwp_relative_pointer_manager_v1*>(
            bind(&zwp_relative_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(iface, wl_seat_interface.name) == 0 && b->seat == nullptr) {
        b->seat_version = std::min(version, 5u);
        b->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(b->seat, &kSeatListener, b);
    } else if (std::strcmp(iface, wl_output_interface.name) == 0 && version >= 2) {
        auto out = std::make_unique<Output>();
        out->name = name;
        out->output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        wl_output_add_listener(out->output, &kOutputListener, b);
        b->outputs.push_back(std::move(out));
    }
}

void on_global_remove(void* data, wl_registry*, std::uint32_t name) {
    auto* b = static_cast<WaylandBackend*>(data);
    for (auto it = b->outputs.begin(); it != b->outputs.end(); ++it) {
        if ((*it)->name != name) continue;
        wl_output* o = (*it)->output;
        b->surface_leave(nullptr, o);
        wl_output_destroy(o);
        b->outputs.erase(it);
        return;
    }
}
const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

void on_surface_enter(void* data, wl_surface* s, wl_output* o) {
    static_cast<WaylandBackend*>(data)->surface_enter(s, o);
}
void on_surface_leave(void* data, wl_surface* s, wl_output* o) {
    static_cast<WaylandBackend*>(data)->surface_leave(s, o);
}
const wl_surface_listener kSurfaceListener = {on_surface_enter, on_surface_leave};

void on_xdg_configure(void* data, xdg_surface*, std::uint32_t serial) {
    auto* r = static_cast<WinRef*>(data);
    if (NativeWin* w = r->backend->find(r->hwnd)) r->backend->surface_configure(*w, serial);
}
const xdg_surface_listener kXdgSurfaceListener = {on_xdg_configure};

void on_toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                           wl_array* states) {
    auto* r = static_cast<WinRef*>(data);
    if (NativeWin* w = r->backend->find(r->hwnd))
        r->backend->toplevel_configure(*w, width, height, states);
}
void on_toplevel_close(void* data, xdg_toplevel*) {
    auto* r = static_cast<WinRef*>(data);
    if (NativeWin* w = r->backend->find(r->hwnd)) r->backend->toplevel_close(*w);
}
void on_toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {on_toplevel_configure, on_toplevel_close,
                                                 on_toplevel_bounds, on_toplevel_capabilities};

}  // namespace

// ------------------------------------------------------------------ connection
bool WaylandBackend::start() {
    display = wl_display_connect(nullptr);
    if (display == nullptr) {
        report_passed_over((std::string("cannot be reached (") + std::strerror(errno) + ")").c_str());
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    // The globals, then what they announce (output modes and scales, the
    // seat's capabilities), within a deadline (probe.cpp).
    if (const char* why = probe_compositor(display)) {
        report_passed_over(why);
        return false;
    }
    if (compositor == nullptr || wm_base == nullptr) {
        report_passed_over("offers no xdg-shell");
        return false;
    }
    app_id_ = app_id();
    cursor_surface_ = wl_compositor_create_surface(compositor);
    return true;
}

WaylandBackend::~WaylandBackend() {
    if (display == nullptr) return;
    if (egl_ != EGL_NO_DISPLAY) {
        eglMakeCurrent(egl_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        for (EGLContext c : contexts_) eglDestroyContext(egl_, c);
        contexts_.clear();
    }
    for (auto& [h, w] : wins_) destroy_child(*w);  // subsurfaces before surfaces
    for (auto& [h, w] : wins_) {
        destroy_gl(*w);
        destroy_roles(*w);
        if (w->surface != nullptr) wl_surface_destroy(w->surface);
    }
    wins_.clear();
    end_decorations();
    if (egl_ != EGL_NO_DISPLAY) eglTerminate(egl_);
    release_input();
    for (auto& c : cursors_)
        if (c->buffer != nullptr) wl_buffer_destroy(c->buffer);
    for (auto& [s, t] : themes_) wl_cursor_theme_destroy(t);
    if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
    if (xkb_ != nullptr) xkb_context_unref(xkb_);
    for (auto& o : outputs) wl_output_destroy(o->output);
    if (seat != nullptr) wl_seat_destroy(seat);
    if (decoration_manager != nullptr) zxdg_decoration_manager_v1_destroy(decoration_manager);
    if (constraints != nullptr) zwp_pointer_constraints_v1_destroy(constraints);
    if (relative_manager != nullptr) zwp_relative_pointer_manager_v1_destroy(relative_manager);
    if (wm_base != nullptr) xdg_wm_base_destroy(wm_base);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (subcompositor != nullptr) wl_subcompositor_destroy(subcompositor);
    if (compositor != nullptr) wl_compositor_destroy(compositor);
    wl_registry_destroy(registry);
    wl_display_flush(display);
    wl_display_disconnect(display);
}

void WaylandBackend::check_connection() {
    const int err = wl_display_get_error(display);
    if (err == 0) return;
    if (err == EPROTO) {
        const wl_interface* iface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display, &iface, &id);
        std::fprintf(stderr, "Kalvox: Wayland protocol error %u on %s\n", code,
                     iface != nullptr ? iface->name : "the display");
    } else {
        std::fputs("Kalvox: lost the connection to the Wayland compositor\n", stderr);
    }
    std::fflush(stderr);
    _exit(1);
}

void WaylandBackend::pump(std::int32_t timeout_ms) {
    // Child pictures that waited for a buffer (child.cpp).
    commit_canvases();
    // Events another reader (EGL) already queued for us are dispatched first.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0) check_connection();
    if (!events_.empty()) timeout_ms = 0;
    // A full socket buffer (EAGAIN) is flushed on a later call; a closed
    // socket (EPIPE) shows as an error once the read below finds it closed.
    if (wl_display_flush(display) < 0 && errno != EAGAIN && errno != EPIPE) {
        wl_display_cancel_read(display);
        check_connection();
    }
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    if (r > 0) {
        if (wl_display_read_events(display) < 0) {
            check_connection();
            std::fputs("Kalvox: lost the connection to the Wayland compositor\n", stderr);
            std::fflush(stderr);
            _exit(1);
        }
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) check_connection();
    pointer_settle();  // the pointer left all our surfaces (capture.cpp)
}

void WaylandBackend::flush() {
    commit_canvases();  // child.cpp
    if (wl_display_flush(display) < 0 && errno != EAGAIN && errno != EPIPE) check_connection();
}

// ------------------------------------------------------------------ lookups
WinRef* WaylandBackend::ref_for(HWND hwnd) {
    std::unique_ptr<WinRef>& slot = refs_[hwnd];
    if (!slot) slot = std::make_unique<WinRef>(WinRef{this, hwnd});
    return slot.get();
}

NativeWin* WaylandBackend::find(HWND hwnd) {
    auto it = wins_.find(hwnd);
    return it == wins_.end() ? nullptr : it->second.get();
}

NativeWin* WaylandBackend::by_surface(wl_surface* s) {
    if (s == nullptr) return nullptr;
    auto it = by_surface_.find(s);
    return it == by_surface_.end() ? nullptr : find(it->second);
}

Output* WaylandBackend::output_of(wl_output* o) {
    for (auto& out : outputs)
        if (out->output == o) return out.get();
    return nullptr;
}

std::int32_t WaylandBackend::scale_for(const NativeWin& w) const {
    std::int32_t best = 0;
    for (wl_output* o : w.outputs)
        for (const auto& out : outputs)
            if (out->output == o) best = std::max(best, out->scale);
    if (best == 0)
        for (const auto& out : outputs) best = std::max(best, out->scale);
    if (compositor_version < 3) best = 1;  // no buffer scale before version 3
    return best < 1 ? 1 : best;
}

void WaylandBackend::push(const NativeEvent& ev) {
    if (modal_boxes > 0 && held_back(ev)) return;  // a message box is up (msgbox.cpp)
    // Runs of pointer motion with the same buttons collapse into the last.
    if (ev.kind == NativeEvent::Input && ev.msg.message == WM_MOUSEMOVE && !events_.empty()) {
        NativeEvent& last = events_.back();
        if (last.kind == NativeEvent::Input && last.msg.message == WM_MOUSEMOVE &&
            last.hwnd == ev.hwnd && last.msg.wParam == ev.msg.wParam) {
            last = ev;
            return;
        }
    }
    events_.push_back(ev);
}

// ------------------------------------------------------------------ screen
void WaylandBackend::screen_size(std::int32_t& w, std::int32_t& h) {
    // The first output's current mode in logical pixels (the unit the
    // program sees: the mode's device pixels over the output's scale);
    // 1024 x 768 before any output is known.
    w = 1024;
    h = 768;
    for (const auto& out : outputs)
        if (out->mode_w > 0 && out->mode_h > 0) {
            w = div_up(out->mode_w, out->scale);
            h = div_up(out->mode_h, out->scale);
            return;
        }
}

// ------------------------------------------------------------------ windows
bool WaylandBackend::create_window(HWND hwnd, const NativeWindowSpec& desc) {
    if (desc.parent != 0) return create_child(hwnd, desc);  // a subsurface (child.cpp)
    auto w = std::make_unique<NativeWin>();
    w->hwnd = hwnd;
    w->parent = desc.parent;
    w->style = desc.style;
    w->full_screen = desc.full_screen;
    w->title = desc.title != nullptr ? desc.title : "";
    w->cursor = desc.cursor;
    w->want_w = std::max(desc.width, 1);
    w->want_h = std::max(desc.height, 1);
    if (desc.parent == 0) {
        w->surface = wl_compositor_create_surface(compositor);
        if (w->surface == nullptr) return false;
        wl_surface_add_listener(w->surface, &kSurfaceListener, this);
        by_surface_[w->surface] = hwnd;
        w->scale = scale_for(*w);
    }
    w->logical_w = w->want_w;
    w->logical_h = w->want_h;
    wins_[hwnd] = std::move(w);
    if (desc.visible) show_window(hwnd, true);
    return true;
}

void WaylandBackend::destroy_roles(NativeWin& w) {
    if (!w.shown) return;
    destroy_decorated(w);
    if (w.decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(w.decoration);
    if (w.toplevel != nullptr) xdg_toplevel_destroy(w.toplevel);
    if (w.xdg != nullptr) xdg_surface_destroy(w.xdg);
    w.decoration = nullptr;
    w.toplevel = nullptr;
    w.xdg = nullptr;
    w.shown = false;
    w.configured = false;
    w.constrained = false;
}

void WaylandBackend::destroy_window(HWND hwnd) {
    NativeWin* w = find(hwnd);
    if (w == nullptr) return;
    forget_window_input(hwnd);
    destroy_child(*w);
    destroy_gl(*w);
    destroy_roles(*w);
    if (w->surface != nullptr) {
        by_surface_.erase(w->surface);
        wl_surface_destroy(w->surface);
    }
    wins_.erase(hwnd);
    refs_.erase(hwnd);  // no event reaches destroyed role objects
    flush();
}

void WaylandBackend::show_window(HWND hwnd, bool show) {
    NativeWin* w = find(hwnd);
    if (w == nullptr || w->surface == nullptr) return;
    if (w->child) {
        show_child(*w, show);
        flush();
        return;
    }
    if (!show) {
        if (!w->shown) return;
        // Unmapped: no buffer, no role objects (made again when shown).
        wl_surface_attach(w->surface, nullptr, 0, 0);
        wl_surface_commit(w->surface);
        destroy_roles(*w);
        flush();
        return;
    }
    if (w->shown) return;
    // A frame drawn by libdecor where the compositor draws none (decor.cpp),
    // else the plain xdg_toplevel.
    if (!show_decorated(*w)) {
        WinRef* ref = ref_for(hwnd);
        w->xdg = xdg_wm_base_get_xdg_surface(wm_base, w->surface);
        xdg_surface_add_listener(w->xdg, &kXdgSurfaceListener, ref);
        w->toplevel = xdg_surface_get_toplevel(w->xdg);
        xdg_toplevel_add_listener(w->toplevel, &kToplevelListener, ref);
        xdg_toplevel_set_title(w->toplevel, w->title.c_str());
        xdg_toplevel_set_app_id(w->toplevel, app_id_.c_str());
        if (decoration_manager != nullptr) {
            // A captioned window asks for the compositor's frame; other
            // windows for none (client-side mode, and the client draws no
            // frame).
            w->decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(
                decoration_manager, w->toplevel);
            zxdg_toplevel_decoration_v1_set_mode(
                w->decoration, is_caption(w->style)
                                   ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE
                                   : ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
        }
        declare_size_limits(*w);
        if (w->full_screen) xdg_toplevel_set_fullscreen(w->toplevel, nullptr);
    }
    w = find(hwnd);  // a frame's set-up may dispatch events (the window may be gone)
    if (w == nullptr) return;
    w->shown = true;
    w->configured = false;
    if (w->picture) {
        // Shown again: the whole picture goes up once configured.
        w->picture->damage = RECT{0, 0, w->picture->canvas_w, w->picture->canvas_h};
        w->picture->dirty = true;
    }
    wl_surface_commit(w->surface);
    // Nothing may be drawn before the first configure: wait for it (a
    // compositor answers at once; 5 s at most).
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        w = find(hwnd);
        if (w == nullptr || w->configured) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - Clock::now()).count();
        if (left <= 0) break;
        pump(static_cast<std::int32_t>(left));
    }
    if (find(hwnd) != nullptr) flush();  // the first picture goes up now
}

void WaylandBackend::set_title(HWND hwnd, const char* utf8) {
    NativeWin* w = find(hwnd);
    if (w == nullptr) return;
    w->title = utf8 != nullptr ? utf8 : "";
    if (w->toplevel != nullptr) xdg_toplevel_set_title(w->toplevel, w->title.c_str());
    decorated_title(*w);
    flush();
}

void WaylandBackend::move_window(HWND hwnd, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height) {
    // The position is the compositor's (windows are reported at the origin,
    // so another position is a move: handed to the compositor when the
    // program drags the window with the left button); the size is the
    // program's unless the compositor fixes it (full screen, maximized, tiled).
    NativeWin* w = find(hwnd);
    if (w == nullptr) return;
    if (w->child) {
        move_child(*w, x, y, width, height);
        return;
    }
    if (x != 0 || y != 0) hand_over_move(*w);
    const bool new_size = std::max(width, 1) != w->want_w || std::max(height, 1) != w->want_h;
    w->want_w = std::max(width, 1);
    w->want_h = std::max(height, 1);
    if (w->surface == nullptr) {
        w->logical_w = w->want_w;
        w->logical_h = w->want_h;
        return;
    }
    if (new_size) declare_size_limits(*w);
    if (w->constrained) return;
    resized(*w, w->want_w, w->want_h, w->scale);
    decorated_resized(*w);
}

void WaylandBackend::declare_size_limits(NativeWin& w) {
    // A window without a sizing border keeps the program's size: min = max
    // tells the compositor (a tiling one floats it instead). Full-screen
    // windows take the output's size and declare nothing.
    if (w.toplevel == nullptr) return;
    const bool fixed = !is_sizable(w.style) && !w.full_screen;
    xdg_toplevel_set_min_size(w.toplevel, fixed ? w.want_w : 0, fixed ? w.want_h : 0);
    xdg_toplevel_set_max_size(w.toplevel, fixed ? w.want_w : 0, fixed ? w.want_h : 0);
}

bool WaylandBackend::window_rect(HWND hwnd, RECT& outer, POINT& client_origin) {
    // Only top-level windows are the backend's; their place on the screen is
    // not known to a Wayland client, so they are reported at the origin.
    NativeWin* w = find(hwnd);
    if (w == nullptr || w->surface == nullptr || w->child) return false;
    outer = RECT{0, 0, w->client_w(), w->client_h()};
    client_origin = POINT{0, 0};
    return true;
}

bool WaylandBackend::client_size(HWND hwnd, std::int32_t& cw, std::int32_t& ch) {
    NativeWin* w = find(hwnd);
    if (w == nullptr || w->surface == nullptr || w->child) return false;
    cw = w->client_w();
    ch = w->client_h();
    return true;
}

bool WaylandBackend::drawable_size(HWND hwnd, std::int32_t& dw, std::int32_t& dh) {
    NativeWin* w = find(hwnd);
    if (w == nullptr || w->surface == nullptr || w->child) return false;
    dw = w->buffer_w();
    dh = w->buffer_h();
    return true;
}

void WaylandBackend::resized(NativeWin& w, std::int32_t lw, std::int32_t lh,
                             std::int32_t scale) {
    const std::int32_t old_w = w.client_w(), old_h = w.client_h();
    const bool new_scale = scale != w.scale;
    if (new_scale) w.scale_sent = false;
    w.logical_w = std::max(lw, 1);
    w.logical_h = std::max(lh, 1);
    w.scale = scale;
    if (w.egl_window != nullptr) wl_egl_window_resize(w.egl_window, w.buffer_w(), w.buffer_h(), 0, 0);
    const bool sized = w.client_w() != old_w || w.client_h() != old_h;
    if (sized || new_scale) refit_canvases(w, new_scale);  // child.cpp
    if (!sized && !new_scale) return;
    NativeEvent ev;
    ev.hwnd = w.hwnd;
    ev.rect = RECT{0, 0, w.client_w(), w.client_h()};
    if (sized) {
        ev.kind = NativeEvent::Configure;
        push(ev);
    }
    // A new scale keeps the client size but not the GL buffer's: the
    // repaint request lets the program follow it (its viewport).
    ev.kind = NativeEvent::Expose;
    push(ev);
}

// ------------------------------------------------------------------ surface events
void WaylandBackend::surface_enter(wl_surface* s, wl_output* o) {
    if (s != nullptr) {
        NativeWin* w = by_surface(s);
        if (w == nullptr) return;
        if (std::find(w->outputs.begin(), w->outputs.end(), o) == w->outputs.end())
            w->outputs.push_back(o);
    }
    // The windows concerned take the scale of their outputs.
    for (auto& [h, w] : wins_) {
        if (w->surface == nullptr || w->child) continue;  // children follow their top-level
        const std::int32_t scale = scale_for(*w);
        if (scale != w->scale) resized(*w, w->logical_w, w->logical_h, scale);
    }
}

void WaylandBackend::surface_leave(wl_surface* s, wl_output* o) {
    for (auto& [h, w] : wins_) {
        if (s != nullptr && w->surface != s) continue;
        auto& v = w->outputs;
        v.erase(std::remove(v.begin(), v.end(), o), v.end());
    }
    surface_enter(nullptr, nullptr);
}

void WaylandBackend::toplevel_configure(NativeWin& w, std::int32_t width, std::int32_t height,
                                        wl_array* states) {
    w.pending_w = width;
    w.pending_h = height;
    w.pending_constrained = false;
    w.pending_full_screen = false;
    const auto* s = static_cast<const std::uint32_t*>(states->data);
    const std::size_t n = states->size / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < n; ++i) {
        switch (s[i]) {
            case XDG_TOPLEVEL_STATE_FULLSCREEN:
                w.pending_full_screen = true;
                w.pending_constrained = true;
                break;
            case XDG_TOPLEVEL_STATE_MAXIMIZED:
            case XDG_TOPLEVEL_STATE_TILED_LEFT:
            case XDG_TOPLEVEL_STATE_TILED_RIGHT:
            case XDG_TOPLEVEL_STATE_TILED_TOP:
            case XDG_TOPLEVEL_STATE_TILED_BOTTOM:
                w.pending_constrained = true;
                break;
            default:
                break;
        }
    }
}

void WaylandBackend::surface_configure(NativeWin& w, std::uint32_t serial) {
    xdg_surface_ack_configure(w.xdg, serial);
    const bool first = !w.configured;
    w.configured = true;
    w.constrained = w.pending_constrained;
    std::int32_t lw = w.logical_w, lh = w.logical_h;
    if (w.pending_w > 0 && w.pending_h > 0) {
        lw = w.pending_w;
        lh = w.pending_h;
    } else if (!w.constrained) {
        // The compositor leaves the size to us: the program's.
        lw = w.want_w;
        lh = w.want_h;
    }
    resized(w, lw, lh, scale_for(w));
    configure_done(w, first);
}

void WaylandBackend::configure_done(NativeWin& w, bool first) {
    if (first && !w.picture && w.egl_window == nullptr) {
        // A window appears when it is shown, as on other window systems, not
        // at its first drawing: an opaque black picture until the program
        // draws (with GL, or in 2-D). So windows map in the order they are
        // shown, and a pop-up shown after the main window stays above it.
        if (Canvas* c = canvas_of(w)) std::fill(c->canvas.begin(), c->canvas.end(), 0xFF000000u);
    }
    if (first) {
        NativeEvent ev;
        ev.kind = NativeEvent::Expose;
        ev.hwnd = w.hwnd;
        ev.rect = RECT{0, 0, w.client_w(), w.client_h()};
        push(ev);
    }
    // Without GL nothing else commits: the acknowledgement takes effect now.
    if (w.egl_surface == EGL_NO_SURFACE) wl_surface_commit(w.surface);
}

void WaylandBackend::toplevel_close(NativeWin& w) {
    NativeEvent ev;
    ev.kind = NativeEvent::Close;
    ev.hwnd = w.hwnd;
    push(ev);
}

// ------------------------------------------------------------------ events
bool WaylandBackend::next_event(NativeEvent& ev) {
    if (events_.empty()) {
        run_repeat();
        if (events_.empty()) pump(0);
    }
    if (events_.empty()) return false;
    ev = events_.front();
    events_.pop_front();
    free_look_handed(ev);
    return true;
}

void WaylandBackend::wait_events(std::int32_t timeout_ms) {
    if (!events_.empty()) return;
    const std::int32_t repeat = repeat_wait_ms();
    if (repeat >= 0 && (timeout_ms < 0 || repeat < timeout_ms)) timeout_ms = repeat;
    pump(timeout_ms);
}

}  // namespace plat::wl

namespace plat {

std::unique_ptr<Backend> make_wayland_backend() {
    auto b = std::make_unique<wl::WaylandBackend>();
    if (!b->start()) return nullptr;
    return b;
}

}  // namespace plat
