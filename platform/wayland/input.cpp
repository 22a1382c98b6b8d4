// Input on the Wayland backend: the seat's pointer and keyboard, taken and
// released as the seat gains and loses them; pointer enter, motion and
// buttons as mouse messages in client (surface, logical) coordinates, with the
// compositor's implicit grab while a button is held; keys through xkbcommon
// to the same virtual-key codes, system keys and LPARAM bits as on X11
// (core/keys.h), with key repeat made here at the rate the compositor gives;
// cursors from the cursor theme (wayland-cursor) or from images in
// shared-memory buffers.
// Depends on wayland/internal.h and core/keys.h.
#include "platform/wayland/internal.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/keys.h"

namespace plat::wl {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds of the steady clock cut to a DWORD, so the value wraps. It stamps messages the
// backend makes itself: the first move on enter, autorepeat and the release handed over on a move.
DWORD now_ms() {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  Clock::now().time_since_epoch())
                                  .count());
}

// ------------------------------------------------------------------ pointer listener
void on_enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* s, wl_fixed_t x,
              wl_fixed_t y) {
    // Every listener gets the backend as its data pointer, the `this` passed to the add_listener
    // calls in seat_capabilities, and only forwards to it.
    static_cast<WaylandBackend*>(data)->pointer_enter(serial, s, x, y);
}
void on_leave(void* data, wl_pointer*, std::uint32_t, wl_surface* s) {
    static_cast<WaylandBackend*>(data)->pointer_leave(s);
}
void on_motion(void* data, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
    static_cast<WaylandBackend*>(data)->pointer_motion(time, x, y);
}
void on_button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time,
               std::uint32_t button, std::uint32_t state) {
    static_cast<WaylandBackend*>(data)->pointer_button(serial, time, button, state);
}
// Axis events are taken and dropped: no wheel messages come from this backend.
void on_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void on_frame(void*, wl_pointer*) {}
void on_axis_source(void*, wl_pointer*, std::uint32_t) {}
void on_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void on_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void on_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The entries follow the field order of wl_pointer_listener, so each slot must keep its position.
const wl_pointer_listener kPointerListener = {on_enter,       on_leave,     on_motion,
                                              on_button,      on_axis,      on_frame,
                                              on_axis_source, on_axis_stop, on_axis_discrete,
                                              on_axis_value120};

// ------------------------------------------------------------------ keyboard listener
void on_keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    // The keymap fd passes to load_keymap, which closes it on every path.
    static_cast<WaylandBackend*>(data)->keyboard_keymap(format, fd, size);
}
void on_kb_enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* s, wl_array*) {
    static_cast<WaylandBackend*>(data)->keyboard_enter(s);
}
void on_kb_leave(void* data, wl_keyboard*, std::uint32_t, wl_surface* s) {
    static_cast<WaylandBackend*>(data)->keyboard_leave(s);
}
void on_key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
            std::uint32_t state) {
    static_cast<WaylandBackend*>(data)->keyboard_key(time, key, state);
}
void on_modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                  std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    static_cast<WaylandBackend*>(data)->keyboard_modifiers(depressed, latched, locked, group);
}
void on_repeat_info(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    static_cast<WaylandBackend*>(data)->keyboard_repeat_info(rate, delay);
}
const wl_keyboard_listener kKeyboardListener = {on_keymap, on_kb_enter,  on_kb_leave,
                                                on_key,    on_modifiers, on_repeat_info};

// Keysyms a keypad key gives without Num Lock: the range from KP_Home to KP_Delete, plus KP_Begin.
bool is_keypad_nav(xkb_keysym_t ks) {
    return (ks >= XKB_KEY_KP_Home && ks <= XKB_KEY_KP_Delete) || ks == XKB_KEY_KP_Begin;
}
// What the same keypad keys give with Num Lock: digits, the decimal key and the separator.
bool is_keypad_digit(xkb_keysym_t ks) {
    return (ks >= XKB_KEY_KP_0 && ks <= XKB_KEY_KP_9) || ks == XKB_KEY_KP_Decimal ||
           ks == XKB_KEY_KP_Separator;
}

// The theme names of the stock cursors (as the X11 backend names them).
struct StockName {
    std::uintptr_t id;
    const char* name;
    const char* alt;
};
// The first entry, the arrow, also stands for any id not listed. IDC_SIZE and IDC_SIZEALL share
// "fleur" but are cached under their own ids.
constexpr StockName kStock[] = {
    {IDC_ARROW, "left_ptr", "default"},
    {IDC_IBEAM, "xterm", "text"},
    {IDC_WAIT, "watch", "wait"},
    {IDC_CROSS, "crosshair", "cross"},
    {IDC_UPARROW, "sb_up_arrow", "up-arrow"},
    {IDC_SIZE, "fleur", "move"},
    {IDC_ICON, "icon", "left_ptr"},
    {IDC_SIZENWSE, "size_fdiag", "nwse-resize"},
    {IDC_SIZENESW, "size_bdiag", "nesw-resize"},
    {IDC_SIZEWE, "sb_h_double_arrow", "ew-resize"},
    {IDC_SIZENS, "sb_v_double_arrow", "ns-resize"},
    {IDC_SIZEALL, "fleur", "all-scroll"},
    {IDC_NO, "not-allowed", "crossed_circle"},
    {IDC_HAND, "hand2", "pointer"},
    {IDC_APPSTARTING, "left_ptr_watch", "progress"},
    {IDC_HELP, "question_arrow", "help"},
};

}  // namespace

// ------------------------------------------------------------------ seat
void WaylandBackend::seat_capabilities(std::uint32_t caps) {
    // A device is made only when the bit is set and none exists, and dropped only when the bit is
    // clear and one exists. A repeated announcement of the same capabilities therefore changes
    // nothing.
    const bool has_pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool has_keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (has_pointer && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
        start_relative_pointer();
    } else if (!has_pointer && pointer_ != nullptr) {
        stop_relative_pointer();
        // wl_pointer_release is a request from wl_seat version 3 onward; older seats only allow
        // destroying the proxy on the client side.
        if (seat_version >= 3) wl_pointer_release(pointer_);
        else wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        // No leave event will come for a dropped pointer, so focus, position and held buttons are
        // cleared here.
        pointer_focus_ = 0;
        pointer_known_ = false;
        buttons_ = 0;
    }
    if (has_keyboard && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!has_keyboard && keyboard_ != nullptr) {
        if (seat_version >= 3) wl_keyboard_release(keyboard_);
        else wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        keyboard_focus_ = 0;
        // Cleared so the first press on a new keyboard is not marked as already down in its
        // lParam.
        repeat_.stop();
        std::memset(key_down_, 0, sizeof key_down_);
    }
}

void WaylandBackend::release_input() {
    // Drops both devices through the same path as a lost capability. The xkb context itself is
    // kept.
    seat_capabilities(0);
    if (xkb_state_ != nullptr) xkb_state_unref(xkb_state_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    xkb_state_ = nullptr;
    keymap_ = nullptr;
}

void WaylandBackend::forget_window_input(HWND hwnd) {
    // Clears every reference the input state holds to hwnd, so later events are not delivered to a
    // handle that no longer exists.
    if (look_.hwnd == hwnd) end_free_look(false);
    if (pointer_focus_ == hwnd) {
        pointer_focus_ = 0;
        pointer_known_ = false;
    }
    if (keyboard_focus_ == hwnd) {
        keyboard_focus_ = 0;
        repeat_.stop();
    }
    if (grab_ == hwnd) grab_ = 0;
}

WPARAM WaylandBackend::modifier_state() const {
    // Only Shift and Ctrl come from the effective xkb modifiers; button bits are not added.
    // Without a keymap the result is 0.
    WPARAM w = 0;
    if (xkb_state_ == nullptr) return w;
    if (xkb_state_mod_name_is_active(xkb_state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0)
        w |= MK_SHIFT;
    if (xkb_state_mod_name_is_active(xkb_state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0)
        w |= MK_CONTROL;
    return w;
}

// ------------------------------------------------------------------ pointer
// Pointer positions are surface coordinates, in whole logical pixels
// (free_look_motion, lock.cpp).

void WaylandBackend::pointer_enter(std::uint32_t serial, wl_surface* s, wl_fixed_t x,
                                   wl_fixed_t y) {
    // Kept for wl_pointer_set_cursor, which must carry the serial of the latest enter.
    pointer_serial_ = serial;
    NativeWin* w = by_surface(s);
    // A surface with no window of ours leaves the focus empty, so the motion and buttons that
    // follow are dropped.
    if (w == nullptr) {
        pointer_focus_ = 0;
        pointer_known_ = false;
        return;
    }
    pointer_focus_ = w->hwnd;
    apply_cursor();
    // The enter position becomes a first WM_MOUSEMOVE, stamped with now_ms since enter carries no
    // time.
    pointer_motion(now_ms(), x, y);
}

void WaylandBackend::pointer_leave(wl_surface*) {
    end_free_look(false);  // a lock not holding yet: the pointer went elsewhere
    pointer_focus_ = 0;
    pointer_known_ = false;
    // Unless it enters another of our surfaces among the events read with
    // this one, the capture window hears of it (pointer_settle, capture.cpp).
    pointer_gone_ = grab_ != 0;
}

void WaylandBackend::pointer_motion(std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
    NativeWin* w = find(pointer_focus_);
    if (w == nullptr) return;
    // free_look_motion turns the fixed-point surface coordinates into the point stored.
    pointer_pos_ = free_look_motion(w->hwnd, x, y);
    pointer_known_ = true;
    deliver_pointer(WM_MOUSEMOVE, time);  // to the capture window while there is one
}

void WaylandBackend::pointer_button(std::uint32_t serial, std::uint32_t time,
                                    std::uint32_t button, std::uint32_t state) {
    const bool press = state == WL_POINTER_BUTTON_STATE_PRESSED;
    // The hand-over flag is consumed by the next left event of either kind, so only the first
    // release after a hand-over is swallowed. The press serial is kept only while the button is
    // down, for hand_over_move.
    if (button == BTN_LEFT) {
        const bool handed_over = left_handed_over_;
        left_handed_over_ = false;
        left_press_serial_ = press ? serial : 0;
        // The release of a press whose drag the compositor took: the
        // program saw it go up then.
        if (!press && handed_over) return;
    }
    UINT msg = 0;
    WPARAM bit = 0;
    switch (button) {
        case BTN_LEFT:
            msg = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            bit = MK_LBUTTON;
            break;
        case BTN_RIGHT:
            msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            bit = MK_RBUTTON;
            break;
        case BTN_MIDDLE:
            // The middle button only updates buttons_ and produces no message.
            bit = MK_MBUTTON;  // tracked for the button state, no message
            break;
        default:
            return;
    }
    // buttons_ is updated even without a focused window, so the held-button state stays right when
    // the pointer returns.
    buttons_ = press ? (buttons_ | bit) : (buttons_ & ~bit);
    if (msg == 0 || find(pointer_focus_) == nullptr) return;
    deliver_pointer(msg, time);
}

// Starts a compositor-driven move of w with the serial of the current left press. It needs the
// left button held, an unused press serial, a seat, a shown window and a press on w or one of its
// children. It uses the plain toplevel or else libdecor's.
bool WaylandBackend::hand_over_move(NativeWin& w) {
    if ((buttons_ & MK_LBUTTON) == 0 || left_press_serial_ == 0 || seat == nullptr || !w.shown)
        return false;
    if (top_of(pointer_focus_) != &w) return false;  // pressed on another window
    xdg_toplevel* t = w.toplevel != nullptr ? w.toplevel : decorated_toplevel(w);
    if (t == nullptr) return false;
    xdg_toplevel_move(t, seat, left_press_serial_);
    // Cleared so one press can start at most one move.
    left_press_serial_ = 0;
    left_handed_over_ = true;
    // The compositor has the pointer until the button is released, and
    // sends that release to nobody: the program sees it now.
    buttons_ &= ~MK_LBUTTON;
    deliver_pointer(WM_LBUTTONUP, now_ms());
    // Sent at once, while the compositor still sees the button held for that serial.
    flush();
    return true;
}

bool WaylandBackend::get_cursor_pos(POINT& p) {
    // Known only while the pointer is over one of our surfaces (or held in
    // one by a pressed button); windows sit at the origin.
    if (!pointer_known_) return false;
    // Pointer positions are relative to the focused surface. offset_in_top moves them into
    // top-level coordinates: with an offset of (100,40), a pointer at (10,5) reads as (110,45).
    const POINT off = offset_in_top(pointer_focus_);
    p = POINT{pointer_pos_.x + off.x, pointer_pos_.y + off.y};
    return true;
}

// grab_pointer and ungrab_pointer: capture.cpp.

// ------------------------------------------------------------------ keyboard
void load_keymap(std::uint32_t format, int fd, std::uint32_t size, xkb_context*& context,
                 xkb_keymap*& keymap, xkb_state*& state) {
    // Only XKB v1 text keymaps of nonzero size are read. The fd received is ours to close,
    // whatever happens.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        ::close(fd);
        return;
    }
    // The fd can be closed right after mmap: the mapping stays valid without it.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return;
    // The context is made on the first keymap and reused for later ones.
    if (context == nullptr) context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The length stops at the first NUL within size, so a trailing NUL is left out and a buffer
    // without one is not read past its end.
    xkb_keymap* km = context == nullptr ? nullptr
                                        : xkb_keymap_new_from_buffer(
                                              context, static_cast<const char*>(map),
                                              ::strnlen(static_cast<const char*>(map), size),
                                              XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(map, size);
    // The old keymap and state are replaced only once both new objects exist, so a failed compile
    // keeps the previous keymap working.
    if (km == nullptr) return;
    xkb_state* st = xkb_state_new(km);
    if (st == nullptr) {
        xkb_keymap_unref(km);
        return;
    }
    if (state != nullptr) xkb_state_unref(state);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    keymap = km;
    state = st;
}

void WaylandBackend::keyboard_keymap(std::uint32_t format, int fd, std::uint32_t size) {
    load_keymap(format, fd, size, xkb_, keymap_, xkb_state_);
}

void WaylandBackend::keyboard_enter(wl_surface* s) {
    // Some compositors (weston) give the keyboard to the subsurface clicked:
    // the keyboard belongs to its top-level window, as it does when the
    // window itself gets it.
    NativeWin* w = by_surface(s);
    if (w != nullptr && w->child) w = top_of(w->hwnd);
    keyboard_focus_ = w != nullptr ? w->hwnd : 0;
}

void WaylandBackend::keyboard_leave(wl_surface*) {
    end_free_look(true);
    keyboard_focus_ = 0;
    repeat_.stop();
}

void WaylandBackend::keyboard_modifiers(std::uint32_t depressed, std::uint32_t latched,
                                        std::uint32_t locked, std::uint32_t group) {
    // The compositor's single group number is applied as the locked layout. Without a keymap,
    // modifier updates are lost until one arrives.
    if (xkb_state_ != nullptr)
        xkb_state_update_mask(xkb_state_, depressed, latched, locked, 0, 0, group);
}

void WaylandBackend::keyboard_repeat_info(std::int32_t rate, std::int32_t delay) {
    // Stored in repeat_, which keyboard_key and run_repeat consult.
    repeat_.info(rate, delay);
}

void WaylandBackend::keyboard_key(std::uint32_t time, std::uint32_t key, std::uint32_t state) {
    const std::uint32_t keycode = key + 8;  // xkb key codes are evdev codes + 8
    const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    // The message goes out before the repeat bookkeeping. repeat_ follows only the last key that
    // can repeat.
    emit_key(keycode, press, time);
    repeat_.key(keymap_, keycode, press);
}

void WaylandBackend::emit_key(std::uint32_t keycode, bool press, std::uint32_t time) {
    // A key is dropped when there is no keymap, no state or no focused window; repeat_ still
    // tracks it.
    if (keymap_ == nullptr || xkb_state_ == nullptr || keyboard_focus_ == 0) return;
    // The key's layout in the current state, or the first layout if it has none.
    xkb_layout_index_t layout = xkb_state_key_get_layout(xkb_state_, keycode);
    if (layout == XKB_LAYOUT_INVALID) layout = 0;
    // The first keysym at a shift level, whatever modifiers are held, or NoSymbol when the level
    // is empty.
    auto level_sym = [&](xkb_level_index_t level) -> xkb_keysym_t {
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, level, &syms);
        return n > 0 ? syms[0] : XKB_KEY_NoSymbol;
    };
    // The key's unshifted keysym, or the keypad digit Num Lock selects.
    xkb_keysym_t ks = level_sym(0);
    const xkb_keysym_t shifted = level_sym(1);
    // In the usual keypad layouts the 7 key gives KP_Home at level 0 and KP_7 at level 1. With Num
    // Lock active, ks becomes KP_7.
    if (is_keypad_nav(ks) && is_keypad_digit(shifted) &&
        xkb_state_mod_name_is_active(xkb_state_, XKB_MOD_NAME_NUM, XKB_STATE_MODS_EFFECTIVE) > 0)
        ks = shifted;
    // The evdev code, used as the scan code and as the last way to a virtual key.
    const std::uint32_t scan = keycode >= 8 ? keycode - 8 : 0;
    WPARAM vk = keysym_to_vk(ks);
    // Another layout's letter: the key's shifted level, else its place on
    // the keyboard.
    if (vk == 0) vk = keysym_to_vk(shifted);
    if (vk == 0) vk = scan_code_to_vk(scan);
    if (vk == 0) return;
    // Indexed by the low byte of the key code. A press seen while the key is already down is a
    // repeat, and its lParam gets the previous-state bit.
    const bool was_down = key_down_[keycode & 0xFFu];
    key_down_[keycode & 0xFFu] = press;
    // Alt picks the system-key messages in key_message and its bit in key_lparam.
    const bool alt_held =
        xkb_state_mod_name_is_active(xkb_state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    NativeEvent ev;
    ev.kind = NativeEvent::Input;
    ev.hwnd = keyboard_focus_;
    ev.msg.hwnd = keyboard_focus_;
    ev.msg.message = key_message(vk, press, alt_held);
    ev.msg.wParam = vk;
    ev.msg.lParam = key_lparam(scan, was_down, !press, alt_held);
    ev.msg.time = time;
    ev.msg.pt = pointer_pos_;
    push(ev);
}

std::int32_t WaylandBackend::repeat_wait_ms() const {
    // -1 means no key is repeating and no timer is needed.
    return keyboard_focus_ == 0 ? -1 : repeat_.wait_ms();
}

void WaylandBackend::run_repeat() {
    if (keyboard_focus_ == 0) return;
    // Autorepeat gives repeated key-downs only.
    if (const std::uint32_t code = repeat_.due()) emit_key(code, true, now_ms());
}

// ------------------------------------------------------------------ key repeat
void KeyRepeat::info(std::int32_t rate, std::int32_t delay) {
    // Negative values count as 0. A rate of 0 turns repeat off and stops a key already repeating.
    rate_ = std::max(rate, 0);
    delay_ = std::max(delay, 0);
    if (rate_ == 0) key_ = 0;
}

void KeyRepeat::key(xkb_keymap* keymap, std::uint32_t code, bool press) {
    // Only keys the keymap marks as repeating start a repeat, and a new press replaces the
    // repeating key. The first repeat comes delay_ ms after the press.
    if (press && keymap != nullptr && rate_ > 0 && xkb_keymap_key_repeats(keymap, code) != 0) {
        key_ = code;
        next_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_);
    } else if (!press && code == key_) {
        key_ = 0;
    }
}

std::int32_t KeyRepeat::wait_ms() const {
    // -1 when idle, 0 when a repeat is already due. Longer waits are capped at 1,000,000 ms so
    // they fit the int32.
    if (key_ == 0) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          next_ - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<std::int32_t>(std::min<long long>(left, 1000000));
}

std::uint32_t KeyRepeat::due() {
    // The interval is 1000/rate ms, at least 1: rate 25 gives 40 ms, and rate 2000 gives 0, raised
    // to 1. If the loop fell more than an interval behind, the schedule restarts from now instead
    // of firing a burst.
    if (key_ == 0 || rate_ <= 0) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return 0;
    const auto interval = std::chrono::milliseconds(std::max(1000 / rate_, 1));
    next_ += interval;
    if (next_ < now) next_ = now + interval;
    return key_;
}

// ------------------------------------------------------------------ cursors
wl_cursor_theme* WaylandBackend::theme_for(std::int32_t scale) {
    // Themes are cached per scale, null results too, so a theme that fails to load is not tried
    // again.
    auto it = themes_.find(scale);
    if (it != themes_.end()) return it->second;
    if (shm == nullptr) return nullptr;
    // XCURSOR_SIZE counts when it lies in 1..256, else 24 is used. The theme loads at size times
    // scale, so 24 at scale 2 loads 48. An unset XCURSOR_THEME passes null to
    // wl_cursor_theme_load.
    int size = 24;
    if (const char* s = std::getenv("XCURSOR_SIZE")) {
        const int v = std::atoi(s);
        if (v > 0 && v <= 256) size = v;
    }
    wl_cursor_theme* t = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * scale, shm);
    themes_[scale] = t;
    return t;
}

std::uintptr_t WaylandBackend::stock_cursor(std::uintptr_t id) {
    // The cache is keyed by the matched entry's id, so every unknown id shares the arrow's entry.
    const StockName* s = &kStock[0];  // the arrow for any other id
    for (const StockName& k : kStock)
        if (k.id == id) s = &k;
    auto it = stock_cursors_.find(s->id);
    if (it != stock_cursors_.end()) return it->second;
    // Only a cursor the theme has (or libwayland-cursor's own fallback).
    wl_cursor_theme* t = theme_for(1);
    if (t == nullptr) return 0;
    auto c = std::make_unique<NativeCursor>();
    // Only names the scale-1 theme has are kept, with left_ptr as the last one. With none, 0 is
    // returned and nothing is cached, so a later call tries again.
    for (const char* n : {s->name, s->alt, "left_ptr"})
        if (wl_cursor_theme_get_cursor(t, n) != nullptr) c->names.emplace_back(n);
    if (c->names.empty()) return 0;
    // The handle is the address of the NativeCursor owned by cursors_. It stays valid as long as
    // that unique_ptr stays in the vector.
    const auto handle = reinterpret_cast<std::uintptr_t>(c.get());
    cursors_.push_back(std::move(c));
    stock_cursors_[s->id] = handle;
    return handle;
}

std::uintptr_t WaylandBackend::image_cursor(std::int32_t w, std::int32_t h, std::int32_t hot_x,
                                            std::int32_t hot_y, const std::uint32_t* argb) {
    // Images are accepted from 1 to 1024 pixels on each side.
    if (shm == nullptr || argb == nullptr || w <= 0 || h <= 0 || w > 1024 || h > 1024) return 0;
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    const int fd = ::memfd_create("kvx-cursor", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        ::close(fd);
        return 0;
    }
    void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        ::close(fd);
        return 0;
    }
    // wl_shm's ARGB8888 is premultiplied, in native-endian 32-bit words.
    auto* px = static_cast<std::uint32_t*>(mem);
    // Each channel is scaled by alpha with rounding: 0x80FF0000 has a = 128 and red
    // (255*128+127)/255 = 128, giving 0x80800000.
    for (std::size_t i = 0; i < bytes / 4; ++i) {
        const std::uint32_t p = argb[i];
        const std::uint32_t a = p >> 24;
        auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        px[i] = (a << 24) | (pm((p >> 16) & 0xFF) << 16) | (pm((p >> 8) & 0xFF) << 8) |
                pm(p & 0xFF);
    }
    ::munmap(mem, bytes);
    // The fd is closed after the pool is made, and the pool is destroyed once the buffer exists:
    // by the wl_shm protocol, the buffer keeps the memory in use.
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    ::close(fd);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    if (buffer == nullptr) return 0;
    auto c = std::make_unique<NativeCursor>();
    c->buffer = buffer;
    c->width = w;
    c->height = h;
    // The hotspot is clamped inside the image, between 0 and size minus 1 on each axis.
    c->hot_x = std::clamp(hot_x, 0, w - 1);
    c->hot_y = std::clamp(hot_y, 0, h - 1);
    const auto handle = reinterpret_cast<std::uintptr_t>(c.get());
    cursors_.push_back(std::move(c));
    return handle;
}

void WaylandBackend::set_cursor(HWND hwnd, HCURSOR cursor) {
    NativeWin* w = find(hwnd);
    if (w == nullptr) return;
    // The cursor is stored even when the pointer is elsewhere, so apply_cursor uses it on the next
    // enter.
    w->cursor = cursor;
    if (pointer_focus_ == hwnd) apply_cursor();
}

void WaylandBackend::apply_cursor() {
    NativeWin* w = find(pointer_focus_);
    if (pointer_ == nullptr || w == nullptr || cursor_surface_ == nullptr) return;
    // The window's cursor if it is one of ours, else the arrow.
    const NativeCursor* c = nullptr;
    // core_native_cursor turns the handle into a native one, which is matched against the cursors
    // this backend owns. Any other value gets the arrow.
    const std::uintptr_t native = w->cursor != 0 ? core_native_cursor(w->cursor) : 0;
    for (const auto& k : cursors_)
        if (reinterpret_cast<std::uintptr_t>(k.get()) == native) c = k.get();
    if (c == nullptr) {
        const std::uintptr_t arrow = stock_cursor(IDC_ARROW);
        for (const auto& k : cursors_)
            if (reinterpret_cast<std::uintptr_t>(k.get()) == arrow) c = k.get();
    }
    if (c == nullptr) return;
    wl_buffer* buffer = c->buffer;
    // Image cursors are drawn at scale 1 with their stored hotspot.
    std::int32_t hot_x = c->hot_x, hot_y = c->hot_y, scale = 1;
    if (buffer == nullptr) {
        // A theme cursor, drawn at the window's scale.
        scale = w->scale;
        wl_cursor_theme* t = theme_for(scale);
        wl_cursor* cur = nullptr;
        for (const std::string& n : c->names)
            if (cur == nullptr && t != nullptr) cur = wl_cursor_theme_get_cursor(t, n.c_str());
        if (cur == nullptr || cur->image_count == 0) return;
        wl_cursor_image* img = cur->images[0];
        buffer = wl_cursor_image_get_buffer(img);
        if (buffer == nullptr) return;
        // A theme image not divisible by the scale is shown at scale 1. The hotspot is divided
        // into surface units: a 48x48 image at scale 2 with hotspot (8,8) gives (4,4).
        if (img->width % static_cast<std::uint32_t>(scale) != 0 ||
            img->height % static_cast<std::uint32_t>(scale) != 0)
            scale = 1;
        hot_x = static_cast<std::int32_t>(img->hotspot_x) / scale;
        hot_y = static_cast<std::int32_t>(img->hotspot_y) / scale;
    }
    // The cursor role and hotspot are set first, then the buffer is attached and damaged in full,
    // and the commit shows them.
    wl_pointer_set_cursor(pointer_, pointer_serial_, cursor_surface_, hot_x, hot_y);
    wl_surface_attach(cursor_surface_, buffer, 0, 0);
    // wl_surface_set_buffer_scale exists from wl_compositor version 3; older compositors keep
    // scale 1.
    if (compositor_version >= 3) wl_surface_set_buffer_scale(cursor_surface_, scale);
    wl_surface_damage(cursor_surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(cursor_surface_);
}

}  // namespace plat::wl
