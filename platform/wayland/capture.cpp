// The mouse capture on the Wayland backend.  A Wayland client cannot grab
// the pointer (the compositor only keeps a pressed button's motion on the
// surface it was pressed on), so SetCapture is emulated here, over the
// program's own surfaces:
//
// - While a window holds the capture, every pointer message on any surface
//   of its top-level window (the top-level's own and its children's
//   subsurfaces) goes to the capture window, in its client coordinates (the
//   subsurface offsets convert between them).
// - When the pointer leaves the program's surfaces (judged once everything
//   the compositor sent has been dispatched, so that passing from a surface
//   to its subsurface, a leave and an enter sent together, does not count),
//   the capture window is sent one
//   WM_MOUSEMOVE at the point just past the edge of its top-level window
//   nearest to where the pointer was last seen, with the buttons still held.
//   That is what it would see on X11 as the pointer goes out of the window
//   under a grab; no more motion comes until the pointer returns (X11 would
//   go on reporting it).  A hover button, for one, sees a point outside its
//   shape, goes back to its normal picture and releases the capture.
// - Pointer messages on another of the program's top-level windows reach
//   the capture window at that same point past its own top-level's edge
//   (where the top-level windows lie relative to each other is not known to
//   a Wayland client).
// - When the capture ends while the pointer is over another of the
//   program's windows, that window is sent one WM_MOUSEMOVE where the
//   pointer is (its last moves went to the capture window): a jump from one
//   hover button straight onto another lights the second.
// Depends on wayland/internal.h.
#include "platform/wayland/internal.h"

#include <algorithm>

namespace plat::wl {

namespace {

// The point just outside the client area (w x h) past the edge nearest to p.
POINT beyond_edge(POINT p, std::int32_t w, std::int32_t h) {
    const std::int32_t left = p.x, right = w - 1 - p.x, top = p.y, bottom = h - 1 - p.y;
    const std::int32_t nearest = std::min({left, right, top, bottom});
    if (nearest == left) return POINT{-1, p.y};
    if (nearest == right) return POINT{w, p.y};
    if (nearest == top) return POINT{p.x, -1};
    return POINT{p.x, h};
}

}  // namespace

void WaylandBackend::push_pointer(HWND target, UINT msg, POINT client, POINT in_top,
                                  std::uint32_t time) {
    NativeEvent ev;
    ev.kind = NativeEvent::Input;
    ev.hwnd = target;
    ev.msg.hwnd = target;
    ev.msg.message = msg;
    ev.msg.wParam = buttons_ | modifier_state();
    ev.msg.lParam = MAKELPARAM(client.x, client.y);
    ev.msg.time = time;  // 0: the core stamps it
    ev.msg.pt = in_top;  // top-level windows sit at the origin
    push(ev);
}

void WaylandBackend::deliver_pointer(UINT msg, std::uint32_t time) {
    NativeWin* w = find(pointer_focus_);
    if (w == nullptr) return;
    NativeWin* top = top_of(w->hwnd);
    const POINT off = offset_in_top(w->hwnd);
    const POINT in_top{pointer_pos_.x + off.x, pointer_pos_.y + off.y};
    last_top_ = top != nullptr ? top->hwnd : 0;
    last_top_pos_ = in_top;
    pointer_gone_ = false;

    HWND target = w->hwnd;
    POINT pos = pointer_pos_, pt = in_top;
    if (grab_ != 0 && grab_ != w->hwnd && find(grab_) != nullptr) {
        NativeWin* gtop = top_of(grab_);
        const POINT goff = offset_in_top(grab_);
        if (gtop != nullptr && gtop == top) {
            pt = in_top;
        } else if (gtop != nullptr) {
            pt = beyond_edge(grab_last_, gtop->client_w(), gtop->client_h());
        }
        if (gtop == top) grab_last_ = in_top;
        pos = POINT{pt.x - goff.x, pt.y - goff.y};
        target = grab_;
    } else if (grab_ != 0) {
        grab_last_ = in_top;
    }
    push_pointer(target, msg, pos, pt, time);
}

void WaylandBackend::pointer_settle() {
    if (!pointer_gone_ || pointer_focus_ != 0) return;
    pointer_gone_ = false;
    if (grab_ == 0) return;
    NativeWin* gtop = top_of(grab_);
    if (gtop == nullptr) return;
    const POINT goff = offset_in_top(grab_);
    const POINT pt = beyond_edge(grab_last_, gtop->client_w(), gtop->client_h());
    push_pointer(grab_, WM_MOUSEMOVE, POINT{pt.x - goff.x, pt.y - goff.y}, pt, 0);
}

bool WaylandBackend::grab_pointer(HWND hwnd) {
    if (find(hwnd) == nullptr) return false;
    grab_ = hwnd;
    // Where the pointer was last seen in the capture window's top-level.
    NativeWin* gtop = top_of(hwnd);
    if (gtop != nullptr && last_top_ == gtop->hwnd) grab_last_ = last_top_pos_;
    else if (gtop != nullptr) grab_last_ = POINT{gtop->client_w() / 2, gtop->client_h() / 2};
    return true;
}

void WaylandBackend::ungrab_pointer() {
    const HWND was = grab_;
    grab_ = 0;
    pointer_gone_ = false;
    // The pointer's last move may have gone to the capture window while it
    // was over another of our windows: that window now hears where it is.
    if (was != 0 && was != pointer_focus_ && pointer_known_ && find(pointer_focus_) != nullptr)
        deliver_pointer(WM_MOUSEMOVE, 0);
}

}  // namespace plat::wl
