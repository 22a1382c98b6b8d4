// Free look on the Wayland backend: what moving the pointer (SetCursorPos)
// does elsewhere, done with a pointer lock and relative motion.
//
// A program that looks around with the mouse reads the pointer at every
// move, brings it back to a centre (SetCursorPos) and turns the view by the
// offset.  A Wayland client cannot move the pointer, so here:
// - set_cursor_pos over the program's own window (the one under the pointer
//   that has the keyboard focus) locks the pointer on that window's surface
//   (zwp_pointer_constraints_v1.lock_pointer, one-shot) and records the
//   given point as where the pointer now stands: GetCursorPos answers it,
//   as after a warp;
// - while the lock is being set up, pointer motion counts by how far it
//   moves from where it was, so the pointer does not jump; once locked, the
//   compositor's relative motion (zwp_relative_pointer_v1, the accelerated
//   deltas, surface coordinates) moves that point: each move is reported as
//   a WM_MOUSEMOVE at the centre plus the motion since the last
//   set_cursor_pos, so a move of n pixels turns the view as a pointer that
//   moved n pixels from the centre does where the pointer can be warped.
//   Fractions of a pixel are kept from one centre to the next.
// - the lock ends when the program has taken a move and drawn a frame
//   without bringing the pointer back (free look is over), when the window
//   loses the keyboard focus, the pointer leaves it before the lock holds,
//   the window is hidden or destroyed, or the compositor ends it; the
//   pointer is then left where the program last saw it
//   (set_cursor_position_hint).
// Without the two protocols set_cursor_pos does nothing, as before.
// Depends on wayland/internal.h (pointer-constraints and relative-pointer,
// generated).
#include "platform/wayland/internal.h"

#include <algorithm>
#include <cmath>

namespace plat::wl {

namespace {

void on_relative_motion(void* data, zwp_relative_pointer_v1*, std::uint32_t utime_hi,
                        std::uint32_t utime_lo, wl_fixed_t dx, wl_fixed_t dy, wl_fixed_t,
                        wl_fixed_t) {
    const std::uint64_t us = (static_cast<std::uint64_t>(utime_hi) << 32) | utime_lo;
    static_cast<WaylandBackend*>(data)->free_look_relative(static_cast<std::uint32_t>(us / 1000),
                                                           dx, dy);
}
const zwp_relative_pointer_v1_listener kRelativeListener = {on_relative_motion};

void on_locked(void* data, zwp_locked_pointer_v1*) {
    static_cast<WaylandBackend*>(data)->free_look_locked(true);
}
void on_unlocked(void* data, zwp_locked_pointer_v1*) {
    static_cast<WaylandBackend*>(data)->free_look_locked(false);
}
const zwp_locked_pointer_v1_listener kLockedListener = {on_locked, on_unlocked};

std::int32_t whole(double v) { return static_cast<std::int32_t>(std::floor(v)); }

}  // namespace

void WaylandBackend::start_relative_pointer() {
    if (relative_manager == nullptr || pointer_ == nullptr || relative_pointer_ != nullptr) return;
    relative_pointer_ =
        zwp_relative_pointer_manager_v1_get_relative_pointer(relative_manager, pointer_);
    zwp_relative_pointer_v1_add_listener(relative_pointer_, &kRelativeListener, this);
}

void WaylandBackend::stop_relative_pointer() {
    end_free_look(false);
    if (relative_pointer_ != nullptr) zwp_relative_pointer_v1_destroy(relative_pointer_);
    relative_pointer_ = nullptr;
}

void WaylandBackend::set_cursor_pos(std::int32_t x, std::int32_t y) {
    if (constraints == nullptr || relative_pointer_ == nullptr || pointer_ == nullptr) return;
    // Windows sit at the origin: the point is in the top-level window's
    // client coordinates.  Only the program's own window, under the pointer
    // and with the keyboard focus, can hold the pointer.
    NativeWin* w = find(pointer_focus_);
    if (w == nullptr || w->surface == nullptr || !w->shown || w->parent != 0 ||
        w->hwnd != keyboard_focus_)
        return;
    if (look_.lock != nullptr && look_.hwnd != w->hwnd) end_free_look(false);
    double fx = 0, fy = 0;
    if (look_.lock != nullptr) {
        fx = look_.x - std::floor(look_.x);
        fy = look_.y - std::floor(look_.y);
    } else {
        look_.lock = zwp_pointer_constraints_v1_lock_pointer(
            constraints, w->surface, pointer_, nullptr,
            ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_ONESHOT);
        zwp_locked_pointer_v1_add_listener(look_.lock, &kLockedListener, this);
        look_.hwnd = w->hwnd;
        look_.active = false;
        flush();
    }
    look_.x = x + fx;
    look_.y = y + fy;
    look_.handed = false;
    pointer_pos_ = POINT{x, y};
    pointer_known_ = true;
}

POINT WaylandBackend::free_look_motion(HWND hwnd, wl_fixed_t x, wl_fixed_t y) {
    const double ax = wl_fixed_to_double(x), ay = wl_fixed_to_double(y);
    const double dx = ax - abs_x_, dy = ay - abs_y_;
    abs_x_ = ax;
    abs_y_ = ay;
    if (look_.lock == nullptr || hwnd != look_.hwnd) return POINT{whole(ax), whole(ay)};
    // The lock is not holding yet (or the compositor still sends motion):
    // the move counts from where the pointer was.
    look_.x += dx;
    look_.y += dy;
    return POINT{whole(look_.x), whole(look_.y)};
}

void WaylandBackend::free_look_relative(std::uint32_t time, wl_fixed_t dx, wl_fixed_t dy) {
    if (look_.lock == nullptr || !look_.active || pointer_focus_ != look_.hwnd) return;
    look_.x += wl_fixed_to_double(dx);
    look_.y += wl_fixed_to_double(dy);
    pointer_pos_ = POINT{whole(look_.x), whole(look_.y)};
    pointer_known_ = true;
    deliver_pointer(WM_MOUSEMOVE, time);
}

void WaylandBackend::free_look_locked(bool locked) {
    if (look_.lock == nullptr) return;
    if (locked) {
        look_.active = true;
        return;
    }
    // A one-shot lock that the compositor ended is gone for good.
    look_.active = false;
    end_free_look(false);
}

void WaylandBackend::free_look_handed(const NativeEvent& ev) {
    if (look_.lock != nullptr && ev.kind == NativeEvent::Input &&
        ev.msg.message == WM_MOUSEMOVE && ev.hwnd == look_.hwnd)
        look_.handed = true;
}

void WaylandBackend::free_look_frame(HWND hwnd) {
    // Every message taken before a frame has been handled: a move the
    // program saw and did not answer by bringing the pointer back ends
    // free look.
    if (look_.lock != nullptr && look_.hwnd == hwnd && look_.handed) end_free_look(true);
}

void WaylandBackend::end_free_look(bool hint) {
    if (look_.lock == nullptr) {
        look_ = FreeLook{};
        return;
    }
    NativeWin* w = find(look_.hwnd);
    if (hint && look_.active && w != nullptr && w->surface != nullptr) {
        // The pointer reappears where the program last saw it, inside the
        // window (the hint applies with the surface's next commit).
        const double hx = std::clamp(look_.x, 0.0, std::max(w->client_w() - 1, 0) + 0.0);
        const double hy = std::clamp(look_.y, 0.0, std::max(w->client_h() - 1, 0) + 0.0);
        zwp_locked_pointer_v1_set_cursor_position_hint(look_.lock, wl_fixed_from_double(hx),
                                                       wl_fixed_from_double(hy));
        wl_surface_commit(w->surface);
        if (pointer_focus_ == look_.hwnd) {
            pointer_pos_ = POINT{whole(hx), whole(hy)};
            abs_x_ = hx;
            abs_y_ = hy;
        }
    }
    zwp_locked_pointer_v1_destroy(look_.lock);
    look_ = FreeLook{};
    flush();
}

}  // namespace plat::wl
