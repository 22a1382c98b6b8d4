// Message boxes of the Wayland backend: a toplevel of its own (xdg_toplevel,
// the caption as its title, a child of the program's active window when
// there is one: set_parent), drawn by the client into shared-memory buffers
// (shm.h) with FreeType text (text.h) at the scale of the output it is on
// (set_buffer_scale: sharp at scale 2), in the look and layout of the X11
// box and with its keyboard and mouse rules (core/msgbox_layout.h).  Where
// the compositor draws no frames, the box gets libdecor's frame as the
// program's windows do (decor.cpp): its caption in the title bar, moved by it.  The box
// has its own wl_pointer and wl_keyboard on the seat and its own keymap, so
// its input never passes through the program's queue; a held key (Tab, an
// arrow) repeats at the compositor's rate, as it does in the program's windows.
//
// Modality.  A Wayland compositor does not keep input from a dialog's
// parent, so the backend does, for as long as a box is up:
//   - pointer input (motion, buttons, wheel) and keyboard input (keys,
//     characters) meant for any of the program's windows is dropped, not
//     delivered, then or later; the one exception is the release of a mouse
//     button that was already down when the box opened, so that no window
//     is left with a button held forever.  (A key held when the box opens
//     loses its release, as at any change of keyboard focus: the keyboard
//     goes to the box.)
//   - close requests for the program's windows (their close boxes) are
//     ignored: a window with a box up cannot be closed, as on the original
//     platform, where the box's owner is disabled.
// Everything else goes on: repaints, size changes and timers reach the
// windows through plat::core_pump_modal(), which the box's loop keeps
// calling.
// Depends on wayland/internal.h, wayland/shm.h, wayland/text.h and
// core/msgbox_layout.h.
#include "platform/wayland/internal.h"

#include "platform/core/msgbox_layout.h"
#include "platform/wayland/text.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>

namespace plat::wl {

namespace {

using namespace plat::msgbox;
using Clock = std::chrono::steady_clock;

std::uint32_t opaque(COLORREF c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Premultiplied "over" of colour c at coverage a (0..255) onto *dst.
void blend(std::uint32_t* dst, COLORREF c, std::uint32_t a) {
    if (a == 0) return;
    const std::uint32_t src = opaque(c), d = *dst, keep = 255 - a;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= ((s * a + dc * keep + 127) / 255) << shift;
    }
    *dst = out;
}

using Pt = IconPen::Point;

class WaylandBox {
public:
    WaylandBox(WaylandBackend& b, Text& text, const std::string& body, const std::string& caption,
               UINT style)
        : b_(b), text_(text), caption_(caption), box_(body, style) {}
    ~WaylandBox();
    WaylandBox(const WaylandBox&) = delete;
    WaylandBox& operator=(const WaylandBox&) = delete;

    // The seat's devices as the backend has them (pointer, keyboard).
    using Devices = std::function<void(bool& pointer, bool& keyboard)>;
    bool open(xdg_toplevel* parent, const Devices& devices);
    std::int32_t run(const Devices& devices);

    // Listeners
    void surface_output(wl_output* o, bool enter);
    void configure(std::uint32_t serial);
    void close() { box_.close(); }
    void pointer_enter(std::uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y);
    void pointer_leave(wl_surface* s);
    void pointer_motion(wl_fixed_t x, wl_fixed_t y);
    void pointer_button(std::uint32_t button, std::uint32_t state);
    void keymap(std::uint32_t format, int fd, std::uint32_t size);
    void keyboard_enter(wl_surface* s) {
        kb_focus_ = s == surface_;
        repeat_.stop();
    }
    void keyboard_leave() {
        kb_focus_ = false;
        repeat_.stop();
    }
    void key(std::uint32_t key, std::uint32_t state);
    void repeat_info(std::int32_t rate, std::int32_t delay) { repeat_.info(rate, delay); }
    void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                   std::uint32_t group);

private:
    // v pixels at 96 dpi, at the box's scale.
    std::int32_t px(std::int32_t v) const { return v * scale_; }
    std::int32_t font_px() const { return px(kFontPx); }
    std::int32_t best_scale() const;
    void relayout();
    void paint();
    void present();
    void fill(const RECT& r, COLORREF c);
    void frame(const RECT& r, COLORREF c, std::int32_t t);
    void coverage_fill(double x0, double y0, double x1, double y1, COLORREF c,
                       const std::function<bool(double, double)>& inside);
    void polygon(const std::vector<Pt>& pts, COLORREF c);
    void disc(double cx, double cy, double r, COLORREF c);
    void glyph(const char* s, double cx, double cy, COLORREF c);
    void paint_icon();
    void set_cursor();
    // The box's own pointer and keyboard follow the seat's: made when it
    // gains the device, released when it loses it.
    void sync_devices(const Devices& devices);
    // A press of a key (xkb code), first or repeated: the box's rule for it.
    void press(std::uint32_t code);
    Key box_key(std::uint32_t code) const;

    WaylandBackend& b_;
    Text& text_;
    std::string caption_;
    Box box_;
    std::int32_t scale_ = 1;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdg_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    // Where the compositor draws no frames: libdecor's, with the caption.
    OwnFrame frame_;
    bool configured_ = false;
    bool dirty_ = true;  // the picture changed since it was last committed
    std::vector<wl_output*> outputs_;
    std::unique_ptr<ShmBuffer> buffers_[2];
    ShmBuffer* canvas_ = nullptr;  // the buffer being painted

    // Pointer
    wl_pointer* pointer_ = nullptr;
    bool pointer_in_ = false;
    std::int32_t pointer_x_ = 0, pointer_y_ = 0;  // device pixels in the box
    wl_surface* cursor_surface_ = nullptr;
    wl_cursor_theme* cursor_theme_ = nullptr;
    std::int32_t cursor_scale_ = 0;
    std::uint32_t enter_serial_ = 0;

    // Keyboard
    wl_keyboard* keyboard_ = nullptr;
    bool kb_focus_ = false;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* xkb_state_ = nullptr;
    KeyRepeat repeat_;  // a held key moves the focus on, as in the program's windows
};

// ------------------------------------------------------------------ listeners
void on_surface_enter(void* d, wl_surface*, wl_output* o) {
    static_cast<WaylandBox*>(d)->surface_output(o, true);
}
void on_surface_leave(void* d, wl_surface*, wl_output* o) {
    static_cast<WaylandBox*>(d)->surface_output(o, false);
}
const wl_surface_listener kSurfaceListener = {on_surface_enter, on_surface_leave};

void on_xdg_configure(void* d, xdg_surface*, std::uint32_t serial) {
    static_cast<WaylandBox*>(d)->configure(serial);
}
const xdg_surface_listener kXdgSurfaceListener = {on_xdg_configure};

void on_toplevel_configure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void on_toplevel_close(void* d, xdg_toplevel*) { static_cast<WaylandBox*>(d)->close(); }
void on_toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {on_toplevel_configure, on_toplevel_close,
                                                 on_toplevel_bounds, on_toplevel_capabilities};

void on_p_enter(void* d, wl_pointer*, std::uint32_t serial, wl_surface* s, wl_fixed_t x,
                wl_fixed_t y) {
    static_cast<WaylandBox*>(d)->pointer_enter(serial, s, x, y);
}
void on_p_leave(void* d, wl_pointer*, std::uint32_t, wl_surface* s) {
    static_cast<WaylandBox*>(d)->pointer_leave(s);
}
void on_p_motion(void* d, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    static_cast<WaylandBox*>(d)->pointer_motion(x, y);
}
void on_p_button(void* d, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                 std::uint32_t state) {
    static_cast<WaylandBox*>(d)->pointer_button(button, state);
}
void on_p_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void on_p_frame(void*, wl_pointer*) {}
void on_p_axis_source(void*, wl_pointer*, std::uint32_t) {}
void on_p_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void on_p_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void on_p_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener = {
    on_p_enter,       on_p_leave,     on_p_motion,        on_p_button,       on_p_axis,
    on_p_frame,       on_p_axis_source, on_p_axis_stop,   on_p_axis_discrete, on_p_axis_value120};

void on_k_keymap(void* d, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    static_cast<WaylandBox*>(d)->keymap(format, fd, size);
}
void on_k_enter(void* d, wl_keyboard*, std::uint32_t, wl_surface* s, wl_array*) {
    static_cast<WaylandBox*>(d)->keyboard_enter(s);
}
void on_k_leave(void* d, wl_keyboard*, std::uint32_t, wl_surface*) {
    static_cast<WaylandBox*>(d)->keyboard_leave();
}
void on_k_key(void* d, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
              std::uint32_t state) {
    static_cast<WaylandBox*>(d)->key(key, state);
}
void on_k_modifiers(void* d, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                    std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    static_cast<WaylandBox*>(d)->modifiers(depressed, latched, locked, group);
}
void on_k_repeat(void* d, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    static_cast<WaylandBox*>(d)->repeat_info(rate, delay);
}
const wl_keyboard_listener kKeyboardListener = {on_k_keymap, on_k_enter,     on_k_leave,
                                                on_k_key,    on_k_modifiers, on_k_repeat};

// ------------------------------------------------------------------ the box
WaylandBox::~WaylandBox() {
    if (pointer_ != nullptr) {
        if (b_.seat_version >= 3) wl_pointer_release(pointer_);
        else wl_pointer_destroy(pointer_);
    }
    if (keyboard_ != nullptr) {
        if (b_.seat_version >= 3) wl_keyboard_release(keyboard_);
        else wl_keyboard_destroy(keyboard_);
    }
    if (xkb_state_ != nullptr) xkb_state_unref(xkb_state_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    if (xkb_ != nullptr) xkb_context_unref(xkb_);
    if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
    if (cursor_theme_ != nullptr) wl_cursor_theme_destroy(cursor_theme_);
    b_.destroy_own_frame(frame_);
    if (decoration_ != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration_);
    if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
    if (xdg_ != nullptr) xdg_surface_destroy(xdg_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    buffers_[0].reset();
    buffers_[1].reset();
    b_.flush();
}

std::int32_t WaylandBox::best_scale() const {
    if (b_.compositor_version < 3) return 1;  // no buffer scale before version 3
    std::int32_t best = 0;
    for (wl_output* o : outputs_)
        if (const Output* out = b_.output_of(o)) best = std::max(best, out->scale);
    if (best == 0)
        for (const auto& out : b_.outputs) best = std::max(best, out->scale);
    return std::clamp(best, 1, 8);
}

void WaylandBox::relayout() {
    const std::int32_t fpx = font_px();
    box_.layout([this](std::int32_t v) { return px(v); },
                [this, fpx](const std::string& l) { return text_.width(l.c_str(), fpx); },
                text_.ascent(fpx) + text_.descent(fpx));
    // The buffer is a whole number of logical pixels; the buttons keep their
    // distance from the bottom right corner.
    const std::int32_t w = (box_.width + scale_ - 1) / scale_ * scale_;
    const std::int32_t h = (box_.height + scale_ - 1) / scale_ * scale_;
    const std::int32_t dx = w - box_.width, dy = h - box_.height;
    for (Button& bt : box_.buttons)
        bt.r = RECT{bt.r.left + dx, bt.r.top + dy, bt.r.right + dx, bt.r.bottom + dy};
    box_.width = w;
    box_.height = h;
    if (toplevel_ != nullptr) {
        // A fixed size: the compositor floats the box and does not resize it.
        xdg_toplevel_set_min_size(toplevel_, w / scale_, h / scale_);
        xdg_toplevel_set_max_size(toplevel_, w / scale_, h / scale_);
    }
    if (frame_.frame != nullptr) {
        frame_.w = w / scale_;
        frame_.h = h / scale_;
        b_.own_frame_resized(frame_);
    }
    dirty_ = true;
}

bool WaylandBox::open(xdg_toplevel* parent, const Devices& devices) {
    if (b_.shm == nullptr || b_.compositor == nullptr || b_.wm_base == nullptr) return false;
    surface_ = wl_compositor_create_surface(b_.compositor);
    if (surface_ == nullptr) return false;
    wl_surface_add_listener(surface_, &kSurfaceListener, this);
    scale_ = best_scale();
    relayout();
    // The app id of the X11 box's class: no window of the program's own.
    static constexpr const char* kAppId = "kalvox-message";
    frame_.surface = surface_;
    frame_.parent = parent;
    frame_.w = box_.width / scale_;
    frame_.h = box_.height / scale_;
    frame_.on_configure = [this] {
        configured_ = true;
        dirty_ = true;
        present();
    };
    frame_.on_close = [this] { close(); };
    if (!b_.frame_own_surface(frame_, caption_.c_str(), kAppId)) {
        xdg_ = xdg_wm_base_get_xdg_surface(b_.wm_base, surface_);
        xdg_surface_add_listener(xdg_, &kXdgSurfaceListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdg_);
        xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
        xdg_toplevel_set_title(toplevel_, caption_.c_str());
        xdg_toplevel_set_app_id(toplevel_, kAppId);
        if (parent != nullptr) xdg_toplevel_set_parent(toplevel_, parent);
        if (b_.decoration_manager != nullptr) {
            decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(
                b_.decoration_manager, toplevel_);
            zxdg_toplevel_decoration_v1_set_mode(decoration_,
                                                 ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        relayout();  // the size limits, now that the toplevel exists
    }
    cursor_surface_ = wl_compositor_create_surface(b_.compositor);
    sync_devices(devices);
    wl_surface_commit(surface_);
    // Nothing may be drawn before the first configure (5 s at most).
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (!configured_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - Clock::now()).count();
        if (left <= 0) return false;
        b_.pump(static_cast<std::int32_t>(std::min<long long>(left, 100)));
    }
    return true;
}

void WaylandBox::configure(std::uint32_t serial) {
    xdg_surface_ack_configure(xdg_, serial);
    configured_ = true;
    dirty_ = true;
    present();
}

void WaylandBox::surface_output(wl_output* o, bool enter) {
    if (enter) {
        if (std::find(outputs_.begin(), outputs_.end(), o) == outputs_.end())
            outputs_.push_back(o);
    } else {
        outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), o), outputs_.end());
    }
    const std::int32_t s = best_scale();
    if (s == scale_) return;
    scale_ = s;
    relayout();
    present();
}

// Paints into a buffer the compositor does not hold and commits it; with
// both held, the picture waits (dirty_) for the loop's next pass.
void WaylandBox::present() {
    if (!configured_ || !dirty_) return;
    ShmBuffer* target = nullptr;
    for (auto& buf : buffers_) {
        if (buf && (buf->width != box_.width || buf->height != box_.height) && !buf->busy)
            buf.reset();
        if (!buf) buf = ShmBuffer::create(b_.shm, box_.width, box_.height);
        if (buf && !buf->busy && buf->width == box_.width && buf->height == box_.height) {
            target = buf.get();
            break;
        }
    }
    if (target == nullptr) return;
    canvas_ = target;
    paint();
    canvas_ = nullptr;
    dirty_ = false;
    if (b_.compositor_version >= 3) wl_surface_set_buffer_scale(surface_, scale_);
    wl_surface_attach(surface_, target->buffer, 0, 0);
    target->busy = true;
    wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(surface_);
    b_.flush();
}

// ------------------------------------------------------------------ drawing
void WaylandBox::fill(const RECT& r, COLORREF c) {
    const std::int32_t x0 = std::max<std::int32_t>(r.left, 0);
    const std::int32_t y0 = std::max<std::int32_t>(r.top, 0);
    const std::int32_t x1 = std::min<std::int32_t>(r.right, canvas_->width);
    const std::int32_t y1 = std::min<std::int32_t>(r.bottom, canvas_->height);
    const std::uint32_t p = opaque(c);
    for (std::int32_t y = y0; y < y1; ++y)
        std::fill(canvas_->pixels + static_cast<std::ptrdiff_t>(y) * canvas_->width + x0,
                  canvas_->pixels + static_cast<std::ptrdiff_t>(y) * canvas_->width + x1, p);
}

void WaylandBox::frame(const RECT& r, COLORREF c, std::int32_t t) {
    fill(RECT{r.left, r.top, r.right, r.top + t}, c);
    fill(RECT{r.left, r.bottom - t, r.right, r.bottom}, c);
    fill(RECT{r.left, r.top, r.left + t, r.bottom}, c);
    fill(RECT{r.right - t, r.top, r.right, r.bottom}, c);
}

// Anti-aliased shapes: the share of 4 x 4 samples of each pixel that lie
// inside the shape.
void WaylandBox::coverage_fill(double x0, double y0, double x1, double y1, COLORREF c,
                               const std::function<bool(double, double)>& inside) {
    const std::int32_t px0 = std::max(0, static_cast<std::int32_t>(std::floor(x0)));
    const std::int32_t py0 = std::max(0, static_cast<std::int32_t>(std::floor(y0)));
    const std::int32_t px1 = std::min(canvas_->width, static_cast<std::int32_t>(std::ceil(x1)));
    const std::int32_t py1 = std::min(canvas_->height, static_cast<std::int32_t>(std::ceil(y1)));
    for (std::int32_t y = py0; y < py1; ++y)
        for (std::int32_t x = px0; x < px1; ++x) {
            std::uint32_t n = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    n += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
            blend(canvas_->pixels + static_cast<std::ptrdiff_t>(y) * canvas_->width + x, c,
                  n * 255 / 16);
        }
}

void WaylandBox::polygon(const std::vector<Pt>& pts, COLORREF c) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Pt& p : pts) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    coverage_fill(x0, y0, x1, y1, c, [&pts](double x, double y) {
        // Even-odd crossings of a ray to the right.
        bool in = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Pt& a = pts[i];
            const Pt& b = pts[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    });
}

void WaylandBox::disc(double cx, double cy, double r, COLORREF c) {
    coverage_fill(cx - r, cy - r, cx + r, cy + r, c, [=](double x, double y) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    });
}

// A glyph of the icon in bold, its ink centred on (cx, cy) (without a bold
// face, the regular one drawn twice a little apart).
void WaylandBox::glyph(const char* s, double cx, double cy, COLORREF c) {
    const std::int32_t size = static_cast<std::int32_t>(std::lround(px(kIconSize) * 0.72));
    Text* bold_face = Text::bold();
    Text& face = bold_face != nullptr ? *bold_face : text_;
    const std::int32_t bold = bold_face != nullptr ? 0 : std::max(1, size / 16);
    const std::int32_t asc = face.ascent(size), desc = face.descent(size);
    const std::int32_t w = face.width(s, size) + 2 * size + bold, h = asc + desc;
    if (w <= 0 || h <= 0) return;
    std::vector<std::uint32_t> ink(static_cast<std::size_t>(w) * h, 0);
    const RECT all{0, 0, w, h};
    for (std::int32_t k = 0; k <= bold; ++k) face.draw(ink.data(), w, all, size + k, asc, s, size, c);
    std::int32_t ix0 = w, iy0 = h, ix1 = -1, iy1 = -1;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if (ink[static_cast<std::size_t>(y) * w + x] != 0) {
                ix0 = std::min(ix0, x);
                iy0 = std::min(iy0, y);
                ix1 = std::max(ix1, x);
                iy1 = std::max(iy1, y);
            }
    if (ix1 < 0) return;
    const std::int32_t dx = static_cast<std::int32_t>(std::lround(cx - (ix0 + ix1 + 1) / 2.0));
    const std::int32_t dy = static_cast<std::int32_t>(std::lround(cy - (iy0 + iy1 + 1) / 2.0));
    for (std::int32_t y = iy0; y <= iy1; ++y)
        for (std::int32_t x = ix0; x <= ix1; ++x) {
            const std::int32_t tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= canvas_->width || ty >= canvas_->height) continue;
            blend(canvas_->pixels + static_cast<std::ptrdiff_t>(ty) * canvas_->width + tx, c,
                  ink[static_cast<std::size_t>(y) * w + x] >> 24);
        }
}

void WaylandBox::paint_icon() {
    struct Pen : IconPen {
        WaylandBox& box;
        explicit Pen(WaylandBox& b) : box(b) {}
        void disc(double cx, double cy, double r, COLORREF c) override { box.disc(cx, cy, r, c); }
        void polygon(const std::vector<Point>& points, COLORREF c) override {
            box.polygon(points, c);
        }
        void glyph(const char* s, double cx, double cy, COLORREF c) override {
            box.glyph(s, cx, cy, c);
        }
    } pen(*this);
    draw_icon(box_.icon, box_.icon_rect.left, box_.icon_rect.top, px(kIconSize), pen);
}

void WaylandBox::paint() {
    const RECT all{0, 0, box_.width, box_.height};
    fill(all, kBackground);
    paint_icon();
    const std::int32_t fpx = font_px();
    const std::int32_t asc = text_.ascent(fpx), desc = text_.descent(fpx);
    std::int32_t baseline = box_.text_y + asc;
    for (const std::string& l : box_.lines) {
        text_.draw(canvas_->pixels, canvas_->width, all, box_.text_x, baseline, l.c_str(), fpx,
                   kTextColour);
        baseline += box_.line_h;
    }
    for (std::size_t i = 0; i < box_.buttons.size(); ++i) {
        const Button& bt = box_.buttons[i];
        const bool down = box_.pressed == static_cast<std::int32_t>(i);
        fill(bt.r, down ? kButtonDown : kButtonFace);
        if (i == box_.focus)
            frame(bt.r, kFocusFrame, px(2));
        else
            frame(bt.r, kButtonFrame, px(1));
        const std::int32_t bw = bt.r.right - bt.r.left, bh = bt.r.bottom - bt.r.top;
        const std::int32_t tx = bt.r.left + (bw - text_.width(bt.label, fpx)) / 2;
        const std::int32_t ty = bt.r.top + (bh - (asc + desc)) / 2 + asc;
        text_.draw(canvas_->pixels, canvas_->width, bt.r, tx, ty, bt.label, fpx, kTextColour);
    }
}

// ------------------------------------------------------------------ input
void WaylandBox::set_cursor() {
    // The arrow of the cursor theme, at the box's scale.
    if (cursor_surface_ == nullptr) return;
    if (cursor_theme_ == nullptr || cursor_scale_ != scale_) {
        if (cursor_theme_ != nullptr) wl_cursor_theme_destroy(cursor_theme_);
        int size = 24;
        if (const char* env = std::getenv("XCURSOR_SIZE")) {
            const int v = std::atoi(env);
            if (v > 0 && v <= 256) size = v;
        }
        cursor_theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * scale_, b_.shm);
        cursor_scale_ = scale_;
    }
    if (cursor_theme_ == nullptr) return;
    wl_cursor* cur = wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr");
    if (cur == nullptr) cur = wl_cursor_theme_get_cursor(cursor_theme_, "default");
    if (cur == nullptr || cur->image_count == 0) return;
    wl_cursor_image* img = cur->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(img);
    if (buffer == nullptr) return;
    std::int32_t s = scale_;
    if (img->width % static_cast<std::uint32_t>(s) != 0 ||
        img->height % static_cast<std::uint32_t>(s) != 0)
        s = 1;
    wl_pointer_set_cursor(pointer_, enter_serial_, cursor_surface_,
                          static_cast<std::int32_t>(img->hotspot_x) / s,
                          static_cast<std::int32_t>(img->hotspot_y) / s);
    wl_surface_attach(cursor_surface_, buffer, 0, 0);
    if (b_.compositor_version >= 3) wl_surface_set_buffer_scale(cursor_surface_, s);
    wl_surface_damage(cursor_surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(cursor_surface_);
}

void WaylandBox::pointer_enter(std::uint32_t serial, wl_surface* s, wl_fixed_t x,
                               wl_fixed_t y) {
    pointer_in_ = s == surface_;
    if (!pointer_in_) return;
    enter_serial_ = serial;
    set_cursor();
    pointer_motion(x, y);
}

void WaylandBox::pointer_leave(wl_surface* s) {
    if (s == surface_) pointer_in_ = false;
}

void WaylandBox::pointer_motion(wl_fixed_t x, wl_fixed_t y) {
    if (!pointer_in_) return;
    pointer_x_ = static_cast<std::int32_t>(std::floor(wl_fixed_to_double(x) * scale_));
    pointer_y_ = static_cast<std::int32_t>(std::floor(wl_fixed_to_double(y) * scale_));
}

void WaylandBox::pointer_button(std::uint32_t button, std::uint32_t state) {
    if (!pointer_in_ || button != BTN_LEFT) return;
    if (state == WL_POINTER_BUTTON_STATE_PRESSED)
        box_.button_press(pointer_x_, pointer_y_);
    else
        box_.button_release(pointer_x_, pointer_y_);
    dirty_ = true;
    present();
}

void WaylandBox::keymap(std::uint32_t format, int fd, std::uint32_t size) {
    load_keymap(format, fd, size, xkb_, keymap_, xkb_state_);
}

void WaylandBox::modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                           std::uint32_t group) {
    if (xkb_state_ != nullptr)
        xkb_state_update_mask(xkb_state_, depressed, latched, locked, 0, 0, group);
}

void WaylandBox::key(std::uint32_t evdev, std::uint32_t state) {
    if (!kb_focus_ || keymap_ == nullptr || xkb_state_ == nullptr) return;
    const std::uint32_t code = evdev + 8;  // xkb key codes are evdev codes + 8
    const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    repeat_.key(keymap_, code, down);
    if (down) press(code);
    else box_.key_release(box_key(code), code);
}

void WaylandBox::press(std::uint32_t code) {
    if (box_.key_press(box_key(code), code)) {
        dirty_ = true;
        present();
    }
}

// The box's meaning of a key: its unshifted keysym, as the X11 box reads it.
Key WaylandBox::box_key(std::uint32_t code) const {
    xkb_layout_index_t layout = xkb_state_key_get_layout(xkb_state_, code);
    if (layout == XKB_LAYOUT_INVALID) layout = 0;
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(keymap_, code, layout, 0, &syms);
    const xkb_keysym_t ks = n > 0 ? syms[0] : XKB_KEY_NoSymbol;
    const bool shift =
        xkb_state_mod_name_is_active(xkb_state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
    Key k = Key::Other;
    switch (ks) {
        case XKB_KEY_Tab: k = shift ? Key::Prev : Key::Next; break;
        case XKB_KEY_Right:
        case XKB_KEY_Down: k = Key::Next; break;
        case XKB_KEY_ISO_Left_Tab:
        case XKB_KEY_Left:
        case XKB_KEY_Up: k = Key::Prev; break;
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter:
        case XKB_KEY_space: k = Key::Accept; break;
        case XKB_KEY_Escape: k = Key::Escape; break;
        case XKB_KEY_y: k = Key::Yes; break;
        case XKB_KEY_n: k = Key::No; break;
        case XKB_KEY_c: k = Key::Cancel; break;
        default: break;
    }
    return k;
}

void WaylandBox::sync_devices(const Devices& devices) {
    bool pointer = false, keyboard = false;
    devices(pointer, keyboard);
    if (b_.seat == nullptr) pointer = keyboard = false;
    if (pointer && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(b_.seat);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!pointer && pointer_ != nullptr) {
        if (b_.seat_version >= 3) wl_pointer_release(pointer_);
        else wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        pointer_in_ = false;
    }
    if (keyboard && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(b_.seat);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!keyboard && keyboard_ != nullptr) {
        if (b_.seat_version >= 3) wl_keyboard_release(keyboard_);
        else wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        kb_focus_ = false;
        repeat_.stop();
    }
}

std::int32_t WaylandBox::run(const Devices& devices) {
    while (box_.result == 0) {
        sync_devices(devices);
        core_pump_modal();  // the program's other windows keep working (and the connection is read)
        if (box_.result != 0) break;
        if (kb_focus_ && xkb_state_ != nullptr)
            if (const std::uint32_t code = repeat_.due()) press(code);
        present();          // a picture that waited for a free buffer
        const std::int32_t repeat = kb_focus_ ? repeat_.wait_ms() : -1;
        b_.pump(repeat >= 0 && repeat < 15 ? repeat : 15);
    }
    return box_.result;
}

}  // namespace

// ------------------------------------------------------------------ the backend's part
bool WaylandBackend::held_back(const NativeEvent& ev) {
    if (ev.kind == NativeEvent::Close) return true;  // ignored while a box is up
    if (ev.kind != NativeEvent::Input) return false;
    WPARAM bit = 0;
    switch (ev.msg.message) {
        case WM_LBUTTONUP: bit = MK_LBUTTON; break;
        case WM_RBUTTONUP: bit = MK_RBUTTON; break;
        case WM_MBUTTONUP: bit = MK_MBUTTON; break;
        default: return true;
    }
    // The release of a button held since before the box opened.
    if ((modal_buttons & bit) == 0) return true;
    modal_buttons &= ~bit;
    return false;
}

std::int32_t WaylandBackend::message_box(const char* text, const char* caption, UINT style) {
    Text* font = Text::get();
    if (font == nullptr || shm == nullptr) return 0;
    // The owner: the program's window with the keyboard, else its only
    // top-level window on the screen (its xdg_toplevel, or the one inside
    // its libdecor frame).
    auto toplevel_of = [this](NativeWin* w) -> xdg_toplevel* {
        if (w == nullptr || w->child || !w->shown) return nullptr;
        return w->toplevel != nullptr ? w->toplevel : decorated_toplevel(*w);
    };
    xdg_toplevel* parent = toplevel_of(find(keyboard_focus_));
    if (parent == nullptr) {
        int shown = 0;
        for (auto& [h, win] : wins_)
            if (xdg_toplevel* t = toplevel_of(win.get())) {
                parent = t;
                ++shown;
            }
        if (shown != 1) parent = nullptr;
    }
    // A drag under way (the program's capture) ends: its button's release
    // still reaches the window.
    const WPARAM held = buttons_;
    if (grab_ != 0) ungrab_pointer();
    WaylandBox box(*this, *font, msgbox::valid_utf8(text),
                   msgbox::valid_utf8(caption == nullptr ? "Error" : caption), style);
    struct Modal {
        WaylandBackend& b;
        Modal(WaylandBackend& backend, WPARAM held) : b(backend) {
            if (b.modal_boxes++ == 0) b.modal_buttons = held;
        }
        ~Modal() {
            if (--b.modal_boxes == 0) b.modal_buttons = 0;
        }
    } modal(*this, held);
    const WaylandBox::Devices devices = [this](bool& pointer, bool& keyboard) {
        pointer = pointer_ != nullptr;
        keyboard = keyboard_ != nullptr;
    };
    if (!box.open(parent, devices)) return 0;
    return box.run(devices);
}

}  // namespace plat::wl
