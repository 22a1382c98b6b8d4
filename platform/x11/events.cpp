// Event translation of the X11 backend: X events of the program's windows
// become input messages (keys, mouse), exposures, configuration changes,
// close requests and destructions, in the window system's terms.  A mouse
// button whose release the program cannot hear (its window hidden, the
// focus or the pointer grab gone while the button is held) gets the release
// message it would have had.  The window manager's pings are answered here.
// Depends on x11_internal.h and core/keys.h (the keyboard translation).
#include "platform/x11/internal.h"
#include <X11/keysym.h>

#include <cstdio>

#include "platform/core/keys.h"

namespace plat::x11 {

namespace {

WPARAM mouse_state(unsigned state) {
    WPARAM w = 0;
    if ((state & Button1Mask) != 0) w |= MK_LBUTTON;
    if ((state & Button3Mask) != 0) w |= MK_RBUTTON;
    if ((state & Button2Mask) != 0) w |= MK_MBUTTON;
    if ((state & ShiftMask) != 0) w |= MK_SHIFT;
    if ((state & ControlMask) != 0) w |= MK_CONTROL;
    return w;
}

bool is_keypad_nav(KeySym ks) {
    return (ks >= XK_KP_Home && ks <= XK_KP_Delete) || ks == XK_KP_Begin;
}

void trace_event(const XEvent& xe) {
    std::fprintf(stderr, "kvx-x11: event %d window 0x%lx", xe.type, xe.xany.window);
    if (xe.type == MotionNotify || xe.type == ButtonPress || xe.type == ButtonRelease) {
        // The three share their leading fields.
        const XButtonEvent& b = xe.xbutton;
        std::fprintf(stderr, " child 0x%lx at %d,%d root %d,%d state 0x%x", b.subwindow, b.x, b.y,
                     b.x_root, b.y_root, b.state);
    }
    std::fputc('\n', stderr);
}

}  // namespace

bool X11Backend::next_event(NativeEvent& ev) {
    for (;;) {
        if (!pending_.empty()) {
            ev = pending_.front();
            pending_.pop_front();
            return true;
        }
        XEvent xe;
        if (!held_events.empty()) {
            xe = held_events.front();
            held_events.pop_front();
        } else if (XPending(dpy) > 0) {
            XNextEvent(dpy, &xe);
        } else {
            return false;
        }
        if (trace_enabled()) trace_event(xe);
        if (answer_ping(xe)) continue;
        if (route_to_box(xe)) continue;
        // translate may queue releases that come before the event itself.
        NativeEvent one{};
        if (translate(xe, one)) pending_.push_back(one);
    }
}

bool X11Backend::answer_ping(const XEvent& xe) {
    if (xe.type != ClientMessage || xe.xclient.message_type != atoms.wm_protocols ||
        xe.xclient.format != 32 || static_cast<Atom>(xe.xclient.data.l[0]) != atoms.net_wm_ping ||
        xe.xclient.window == root)
        return false;
    // The answer is the same message, sent back to the root window.
    XEvent pong = xe;
    pong.xclient.window = root;
    XSendEvent(dpy, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &pong);
    XFlush(dpy);
    return true;
}

// ------------------------------------------------------------------ held buttons
namespace {

constexpr unsigned kHeldMask[2] = {Button1Mask, Button3Mask};
constexpr WPARAM kHeldBit[2] = {MK_LBUTTON, MK_RBUTTON};
constexpr UINT kReleaseMsg[2] = {WM_LBUTTONUP, WM_RBUTTONUP};

}  // namespace

WPARAM X11Backend::held_state() const {
    WPARAM w = 0;
    for (int i = 0; i < 2; ++i)
        if (held_[i].down) w |= kHeldBit[i];
    return w;
}

void X11Backend::release_held(unsigned lost, Time time) {
    for (int i = 0; i < 2; ++i) {
        HeldButton& h = held_[i];
        if ((lost & (1u << i)) == 0 || !h.down) continue;
        h.down = false;
        const NativeWin* w = find_alive(h.hwnd);
        if (w == nullptr) continue;
        // Where the pointer is now, as a real release would say.
        ::Window r = 0, c = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mods = 0;
        XQueryPointer(dpy, h.xwin, &r, &c, &rx, &ry, &wx, &wy, &mods);
        NativeEvent ev{};
        ev.kind = NativeEvent::Input;
        ev.hwnd = h.hwnd;
        ev.msg.hwnd = h.hwnd;
        ev.msg.message = kReleaseMsg[i];
        ev.msg.wParam = (mouse_state(mods) & ~(MK_LBUTTON | MK_RBUTTON)) | held_state();
        ev.msg.lParam = MAKELPARAM(wx, wy);
        ev.msg.time = static_cast<DWORD>(time);
        ev.msg.pt = {rx, ry};
        if (trace_enabled())
            std::fprintf(stderr, "kvx-x11: release of button %d given to 0x%lx\n", i == 0 ? 1 : 3,
                         h.xwin);
        pending_.push_back(ev);
    }
}

void X11Backend::forget_held(HWND hwnd) {
    for (HeldButton& h : held_)
        if (h.hwnd == hwnd) h = HeldButton{};
}

// The held buttons (bits 0: left, 1: right) whose press went to hwnd or to a
// window inside it.
unsigned X11Backend::held_inside(HWND hwnd) {
    unsigned inside = 0;
    for (int i = 0; i < 2; ++i) {
        if (!held_[i].down) continue;
        int depth_left = 64;
        for (const NativeWin* w = find(held_[i].hwnd); w != nullptr && depth_left > 0;
             w = w->parent != 0 ? find(w->parent) : nullptr, --depth_left)
            if (w->hwnd == hwnd) {
                inside |= 1u << i;
                break;
            }
    }
    return inside;
}

// The held buttons that a pointer event's state says are up: their
// releases went elsewhere (the grab was lost).
unsigned X11Backend::held_but_up(unsigned state) const {
    unsigned up = 0;
    for (int i = 0; i < 2; ++i)
        if (held_[i].down && (state & kHeldMask[i]) == 0) up |= 1u << i;
    return up;
}

bool X11Backend::translate_key(XEvent& xe, NativeEvent& ev) {
    const bool press = xe.type == KeyPress;
    const unsigned kc = xe.xkey.keycode & 0xFFu;
    if (!press && XEventsQueued(dpy, QueuedAfterReading) > 0) {
        // Without detectable autorepeat a repeat is a release and a press at
        // the same time: keep only the press.
        XEvent next;
        XPeekEvent(dpy, &next);
        if (next.type == KeyPress && next.xkey.keycode == xe.xkey.keycode &&
            next.xkey.time == xe.xkey.time && next.xkey.window == xe.xkey.window)
            return false;
    }
    KeySym ks = XLookupKeysym(&xe.xkey, 0);
    if (is_keypad_nav(ks) && (xe.xkey.state & numlock_mask) != 0) {
        const KeySym with_numlock = XLookupKeysym(&xe.xkey, 1);
        if ((with_numlock >= XK_KP_0 && with_numlock <= XK_KP_9) || with_numlock == XK_KP_Decimal ||
            with_numlock == XK_KP_Separator)
            ks = with_numlock;
    }
    const std::uint32_t scan = kc >= 8 ? kc - 8 : 0;
    WPARAM vk = keysym_to_vk(static_cast<std::uint32_t>(ks));
    // Another layout's letter: the key's shifted level, else its place on
    // the keyboard.
    if (vk == 0) vk = keysym_to_vk(static_cast<std::uint32_t>(XLookupKeysym(&xe.xkey, 1)));
    if (vk == 0) vk = scan_code_to_vk(scan);
    if (vk == 0) return false;
    const HWND hwnd = hwnd_of(xe.xkey.window);
    if (hwnd == 0) return false;
    const bool was_down = key_down_[kc];
    key_down_[kc] = press;
    const bool alt_held = (xe.xkey.state & Mod1Mask) != 0;
    ev.kind = NativeEvent::Input;
    ev.hwnd = hwnd;
    ev.msg.hwnd = hwnd;
    ev.msg.message = key_message(vk, press, alt_held);
    ev.msg.wParam = vk;
    ev.msg.lParam = key_lparam(scan, was_down, !press, alt_held);
    ev.msg.time = static_cast<DWORD>(xe.xkey.time);
    ev.msg.pt = {xe.xkey.x_root, xe.xkey.y_root};
    return true;
}

bool X11Backend::translate_button(XEvent& xe, NativeEvent& ev) {
    const bool press = xe.type == ButtonPress;
    UINT msg = 0;
    WPARAM bit = 0;
    switch (xe.xbutton.button) {
        case Button1:
            msg = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            bit = MK_LBUTTON;
            break;
        case Button3:
            msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            bit = MK_RBUTTON;
            break;
        default:
            return false;  // middle button and wheel: no messages
    }
    const HWND hwnd = hwnd_of(xe.xbutton.window);
    if (hwnd == 0) return false;
    release_held(held_but_up(xe.xbutton.state), xe.xbutton.time);
    HeldButton& held = held_[bit == MK_LBUTTON ? 0 : 1];
    if (press)
        held = HeldButton{true, hwnd, xe.xbutton.window};
    else
        held = HeldButton{};
    WPARAM state = mouse_state(xe.xbutton.state);  // as it was before the event
    state = press ? (state | bit) : (state & ~bit);
    ev.kind = NativeEvent::Input;
    ev.hwnd = hwnd;
    ev.msg.hwnd = hwnd;
    ev.msg.message = msg;
    ev.msg.wParam = state;
    ev.msg.lParam = MAKELPARAM(xe.xbutton.x, xe.xbutton.y);
    ev.msg.time = static_cast<DWORD>(xe.xbutton.time);
    ev.msg.pt = {xe.xbutton.x_root, xe.xbutton.y_root};
    return true;
}

bool X11Backend::translate(XEvent& xe, NativeEvent& ev) {
    switch (xe.type) {
        case KeyPress:
        case KeyRelease:
            return translate_key(xe, ev);
        case ButtonPress:
        case ButtonRelease:
            return translate_button(xe, ev);
        case MotionNotify: {
            // Runs of moves collapse into the last one.
            while (XEventsQueued(dpy, QueuedAlready) > 0) {
                XEvent next;
                XPeekEvent(dpy, &next);
                if (next.type != MotionNotify || next.xmotion.window != xe.xmotion.window ||
                    next.xmotion.state != xe.xmotion.state)
                    break;
                XNextEvent(dpy, &xe);
            }
            const HWND hwnd = hwnd_of(xe.xmotion.window);
            if (hwnd == 0) return false;
            release_held(held_but_up(xe.xmotion.state), xe.xmotion.time);
            ev.kind = NativeEvent::Input;
            ev.hwnd = hwnd;
            ev.msg.hwnd = hwnd;
            ev.msg.message = WM_MOUSEMOVE;
            ev.msg.wParam = mouse_state(xe.xmotion.state);
            ev.msg.lParam = MAKELPARAM(xe.xmotion.x, xe.xmotion.y);
            ev.msg.time = static_cast<DWORD>(xe.xmotion.time);
            ev.msg.pt = {xe.xmotion.x_root, xe.xmotion.y_root};
            return true;
        }
        case Expose: {
            const HWND hwnd = hwnd_of(xe.xexpose.window);
            if (hwnd == 0) return false;
            ev.kind = kExposeEvent;
            ev.hwnd = hwnd;
            ev.rect = {xe.xexpose.x, xe.xexpose.y, xe.xexpose.x + xe.xexpose.width,
                       xe.xexpose.y + xe.xexpose.height};
            return true;
        }
        case ConfigureNotify: {
            const HWND hwnd = hwnd_of(xe.xconfigure.window);
            NativeWin* w = find_alive(hwnd);
            if (w == nullptr || w->win != xe.xconfigure.window) return false;
            const bool resized = w->client_w != xe.xconfigure.width ||
                                 w->client_h != xe.xconfigure.height;
            w->client_w = xe.xconfigure.width;
            w->client_h = xe.xconfigure.height;
            if (resized && w->gl != 0)
                XResizeWindow(dpy, w->gl, static_cast<unsigned>(w->client_w),
                              static_cast<unsigned>(w->client_h));
            if (w->parent != 0) return false;  // children move only when the core moves them
            POINT origin{};
            if (!window_rect(hwnd, ev.rect, origin)) return false;
            ev.kind = NativeEvent::Configure;
            ev.hwnd = hwnd;
            return true;
        }
        case UnmapNotify: {
            // Hidden (iconified, another workspace, unmapped): a held
            // button's release can no longer come.
            NativeWin* w = find_alive(hwnd_of(xe.xunmap.window));
            if (w == nullptr || w->win != xe.xunmap.window) return false;
            release_held(held_inside(w->hwnd), CurrentTime);
            return false;
        }
        case FocusOut: {
            // The focus went to another window (not a passing keyboard grab,
            // nor into our own window).
            NativeWin* w = find_alive(hwnd_of(xe.xfocus.window));
            if (w == nullptr || w->win != xe.xfocus.window || w->parent != 0) return false;
            if (xe.xfocus.mode == NotifyGrab || xe.xfocus.mode == NotifyUngrab ||
                xe.xfocus.detail == NotifyInferior || xe.xfocus.detail == NotifyPointer)
                return false;
            release_held(held_inside(w->hwnd), CurrentTime);
            return false;
        }
        case ClientMessage: {
            if (xe.xclient.message_type != atoms.wm_protocols || xe.xclient.format != 32 ||
                static_cast<Atom>(xe.xclient.data.l[0]) != atoms.wm_delete_window)
                return false;
            const HWND hwnd = hwnd_of(xe.xclient.window);
            if (hwnd == 0) return false;
            ev.kind = NativeEvent::Close;
            ev.hwnd = hwnd;
            return true;
        }
        case DestroyNotify: {
            // Only windows we did not destroy are still in the table.
            const HWND hwnd = hwnd_of(xe.xdestroywindow.window);
            NativeWin* w = find_alive(hwnd);
            if (w == nullptr || w->win != xe.xdestroywindow.window) return false;
            mark_dead(w->win);
            ev.kind = NativeEvent::Destroyed;
            ev.hwnd = hwnd;
            return true;
        }
        case MapNotify: {
            NativeWin* w = find_alive(hwnd_of(xe.xmap.window));
            if (w == nullptr || w->win != xe.xmap.window) return false;
            if (w->focus_on_map) {
                w->focus_on_map = false;
                take_focus(w->win);
            }
            return false;
        }
        case PropertyNotify: {
            if (xe.xproperty.window == root) {
                // Xft.dpi may have changed: read it again when next asked.
                if (xe.xproperty.atom == XA_RESOURCE_MANAGER) dpi_ = 0;
                return false;
            }
            if (xe.xproperty.atom != atoms.net_frame_extents) return false;
            NativeWin* w = find_alive(hwnd_of(xe.xproperty.window));
            if (w == nullptr || w->win != xe.xproperty.window) return false;
            frame_changed(*w);
            return false;
        }
        case MappingNotify:
            if (xe.xmapping.request == MappingKeyboard || xe.xmapping.request == MappingModifier)
                XRefreshKeyboardMapping(&xe.xmapping);
            return false;
        default:
            return false;
    }
}

}  // namespace plat::x11
