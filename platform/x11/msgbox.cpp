// Message boxes of the X11 backend: a modal dialog window drawn with Xft
// (the text wrapped, the caption as its title, OK or Yes/No buttons, the
// style's icon left of the text drawn as anti-aliased XRender shapes with a
// glyph; everything at the desktop's scale, Xft.dpi), driven
// by the mouse and the keyboard (Enter, Tab, arrows, Y/N, Escape), centred on
// the screen.  While it is up, the program's other windows keep working
// through plat::core_pump_modal(); the dialog's own events never reach the
// program's queue.  The buttons, layout and key rules are the shared ones
// of core/msgbox_layout.h.
// Depends on x11_internal.h (Xlib, Xft) and core/msgbox_layout.h.
#include "platform/x11/internal.h"

#include "platform/core/msgbox_layout.h"

#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace plat::x11 {

using namespace plat::msgbox;

class MessageBoxWindow {
public:
    MessageBoxWindow(X11Backend& b, const std::string& text, const std::string& caption,
                     UINT style)
        : b_(b), caption_(caption), box_(text, style) {
        dpi_ = b_.read_dpi();  // the desktop's scale as it is now
        font_ = b_.font_px(px(kFontPx));
        if (font_ != nullptr)
            box_.layout([this](std::int32_t v) { return px(v); },
                        [this](const std::string& l) { return text_width(l); },
                        font_->ascent + font_->descent);
    }

    ~MessageBoxWindow() {
        if (draw_ != nullptr) XftDrawDestroy(draw_);
        if (win_ != 0) {
            b_.boxes.erase(win_);
            XDestroyWindow(b_.dpy, win_);
            XFlush(b_.dpy);
        }
    }
    MessageBoxWindow(const MessageBoxWindow&) = delete;
    MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

    bool open();
    std::int32_t run();
    void handle(XEvent& xe);

private:
    std::int32_t text_width(const std::string& s) const {
        XGlyphInfo gi{};
        XftTextExtentsUtf8(b_.dpy, font_, reinterpret_cast<const FcChar8*>(s.data()),
                           static_cast<int>(s.size()), &gi);
        return gi.xOff;
    }
    // v pixels at 96 dpi, at the box's scale.
    std::int32_t px(std::int32_t v) const { return X11Backend::scaled(v, dpi_); }
    void paint();
    void paint_icon();
    void polygon(const std::vector<XPointDouble>& points, COLORREF c);
    void glyph(const char* s, double cx, double cy, COLORREF c);
    void fill(const XRectangle& r, COLORREF c);
    void frame(const XRectangle& r, COLORREF c, int thickness);
    void string_at(const std::string& s, int x, int baseline, COLORREF c);

    X11Backend& b_;
    std::string caption_;
    Box box_;  // buttons, layout, keyboard and mouse rules
    std::int32_t dpi_ = 96;
    XftFont* font_ = nullptr;
    XftDraw* draw_ = nullptr;
    ::Window win_ = 0;
};

namespace {
XRectangle x_rect(const RECT& r) {
    return {static_cast<short>(r.left), static_cast<short>(r.top),
            static_cast<unsigned short>(r.right - r.left),
            static_cast<unsigned short>(r.bottom - r.top)};
}
}  // namespace

bool MessageBoxWindow::open() {
    if (font_ == nullptr) return false;
    Display* dpy = b_.dpy;
    const std::int32_t width = box_.width, height = box_.height;
    std::int32_t sw = 0, sh = 0;
    b_.screen_size(sw, sh);
    const int px = std::max(0, (sw - width) / 2), py = std::max(0, (sh - height) / 2);

    XSetWindowAttributes a{};
    a.background_pixel = b_.pixel_of(RGB(240, 240, 240));
    a.border_pixel = b_.pixel_of(RGB(100, 100, 100));
    a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                   ButtonReleaseMask | StructureNotifyMask | FocusChangeMask;
    win_ = XCreateWindow(dpy, b_.root, px, py, static_cast<unsigned>(width),
                         static_cast<unsigned>(height), 1, CopyFromParent, InputOutput,
                         CopyFromParent, CWBackPixel | CWBorderPixel | CWEventMask, &a);
    if (win_ == 0) return false;
    b_.boxes[win_] = this;

    b_.set_top_level_properties(win_, "kalvox-message", "Kalvox",
                                b_.atoms.net_wm_window_type_dialog);
    XSizeHints* sz = XAllocSizeHints();
    if (sz != nullptr) {
        sz->flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
        sz->x = px;
        sz->y = py;
        sz->min_width = sz->max_width = width;
        sz->min_height = sz->max_height = height;
        sz->win_gravity = NorthWestGravity;
        XSetWMNormalHints(dpy, win_, sz);
        XFree(sz);
    }
    XChangeProperty(dpy, win_, b_.atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&b_.atoms.net_wm_state_modal), 1);
    // A box without an owner is transient for the program's focused window,
    // or for the whole screen.
    ::Window owner = b_.root;
    if (const HWND f = b_.focus_window(); f != 0)
        if (NativeWin* w = b_.find_alive(f); w != nullptr) owner = w->win;
    XSetTransientForHint(dpy, win_, owner);
    draw_ = XftDrawCreate(dpy, win_, b_.visual, b_.colormap);

    // A pointer grab of the program's (a drag under way) would keep the box
    // from being clicked.
    if (b_.grabbed() != 0) b_.ungrab_pointer();
    const bool wm = b_.wm_running();
    if (wm) b_.set_names(win_, caption_.c_str());
    XMapRaised(dpy, win_);
    if (b_.wait_mapped(win_, 1000)) b_.take_focus(win_);
    // Without a window manager the title comes last, once the box is up and
    // has the keyboard: whoever finds it by its title can type into it.
    if (!wm) b_.set_names(win_, caption_.c_str());
    XFlush(dpy);
    return true;
}

void MessageBoxWindow::fill(const XRectangle& r, COLORREF c) {
    const XRenderColor rc = render_color(c);
    XftColor xc{};
    if (!XftColorAllocValue(b_.dpy, b_.visual, b_.colormap, &rc, &xc)) return;
    XftDrawRect(draw_, &xc, r.x, r.y, r.width, r.height);
    XftColorFree(b_.dpy, b_.visual, b_.colormap, &xc);
}

void MessageBoxWindow::frame(const XRectangle& r, COLORREF c, int t) {
    const short x = r.x, y = r.y;
    const unsigned short w = r.width, h = r.height, tt = static_cast<unsigned short>(t);
    fill({x, y, w, tt}, c);
    fill({x, static_cast<short>(y + h - t), w, tt}, c);
    fill({x, y, tt, h}, c);
    fill({static_cast<short>(x + w - t), y, tt, h}, c);
}

void MessageBoxWindow::string_at(const std::string& s, int x, int baseline, COLORREF c) {
    const XRenderColor rc = render_color(c);
    XftColor xc{};
    if (!XftColorAllocValue(b_.dpy, b_.visual, b_.colormap, &rc, &xc)) return;
    XftDrawStringUtf8(draw_, &xc, font_, x, baseline, reinterpret_cast<const FcChar8*>(s.data()),
                      static_cast<int>(s.size()));
    XftColorFree(b_.dpy, b_.visual, b_.colormap, &xc);
}

void MessageBoxWindow::paint() {
    if (draw_ == nullptr || font_ == nullptr) return;  // no font at all: nothing to lay out
    fill({0, 0, static_cast<unsigned short>(box_.width), static_cast<unsigned short>(box_.height)},
         kBackground);
    paint_icon();
    int baseline = box_.text_y + font_->ascent;
    for (const std::string& l : box_.lines) {
        string_at(l, box_.text_x, baseline, kTextColour);
        baseline += box_.line_h;
    }
    for (std::size_t i = 0; i < box_.buttons.size(); ++i) {
        const Button& bt = box_.buttons[i];
        const XRectangle r = x_rect(bt.r);
        const bool down = box_.pressed == static_cast<std::int32_t>(i);
        fill(r, down ? kButtonDown : kButtonFace);
        if (i == box_.focus)
            frame(r, kFocusFrame, px(2));
        else
            frame(r, kButtonFrame, px(1));
        const std::string label = bt.label;
        const int tx = r.x + (r.width - text_width(label)) / 2;
        const int ty = r.y + (r.height - (font_->ascent + font_->descent)) / 2 + font_->ascent;
        string_at(label, tx, ty, kTextColour);
    }
    XFlush(b_.dpy);
}

void MessageBoxWindow::polygon(const std::vector<XPointDouble>& points, COLORREF c) {
    const Picture dst = XftDrawPicture(draw_);
    const XRenderPictFormat* a8 = XRenderFindStandardFormat(b_.dpy, PictStandardA8);
    if (dst == 0 || a8 == nullptr) return;
    const XRenderColor rc = render_color(c);
    const Picture src = XRenderCreateSolidFill(b_.dpy, &rc);
    // Through an 8-bit coverage mask: the edges are anti-aliased.
    XRenderCompositeDoublePoly(b_.dpy, PictOpOver, src, dst, a8, 0, 0, 0, 0, points.data(),
                               static_cast<int>(points.size()), 0);
    XRenderFreePicture(b_.dpy, src);
}

void MessageBoxWindow::glyph(const char* s, double cx, double cy, COLORREF c) {
    XftFont* f = b_.font_px(static_cast<std::int32_t>(std::lround(px(kIconSize) * 0.72)), true);
    if (f == nullptr) return;
    const auto* text = reinterpret_cast<const FcChar8*>(s);
    const int len = static_cast<int>(std::strlen(s));
    XGlyphInfo gi{};
    XftTextExtentsUtf8(b_.dpy, f, text, len, &gi);
    // The ink's box, centred on (cx, cy).
    const int x = static_cast<int>(std::lround(cx - gi.width / 2.0 + gi.x));
    const int y = static_cast<int>(std::lround(cy - gi.height / 2.0 + gi.y));
    const XRenderColor rc = render_color(c);
    XftColor xc{};
    if (!XftColorAllocValue(b_.dpy, b_.visual, b_.colormap, &rc, &xc)) return;
    XftDrawStringUtf8(draw_, &xc, f, x, y, text, len);
    XftColorFree(b_.dpy, b_.visual, b_.colormap, &xc);
}

void MessageBoxWindow::paint_icon() {
    // A disc is a polygon of 96 sides.
    struct Pen : IconPen {
        MessageBoxWindow& box;
        explicit Pen(MessageBoxWindow& b) : box(b) {}
        void disc(double cx, double cy, double r, COLORREF c) override {
            std::vector<XPointDouble> pts(96);
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const double a = 2 * std::numbers::pi * static_cast<double>(i) /
                                 static_cast<double>(pts.size());
                pts[i] = {cx + r * std::cos(a), cy + r * std::sin(a)};
            }
            box.polygon(pts, c);
        }
        void polygon(const std::vector<Point>& points, COLORREF c) override {
            std::vector<XPointDouble> pts;
            pts.reserve(points.size());
            for (const Point& p : points) pts.push_back({p.x, p.y});
            box.polygon(pts, c);
        }
        void glyph(const char* s, double cx, double cy, COLORREF c) override {
            box.glyph(s, cx, cy, c);
        }
    } pen(*this);
    draw_icon(box_.icon, box_.icon_rect.left, box_.icon_rect.top, px(kIconSize), pen);
}

void MessageBoxWindow::handle(XEvent& xe) {
    // The key's unshifted keysym in the box's terms.
    auto key_of = [&](KeySym ks) {
        switch (ks) {
            case XK_Tab:
                return (xe.xkey.state & ShiftMask) != 0 ? Key::Prev : Key::Next;
            case XK_Right:
            case XK_Down:
                return Key::Next;
            case XK_ISO_Left_Tab:
            case XK_Left:
            case XK_Up:
                return Key::Prev;
            case XK_Return:
            case XK_KP_Enter:
            case XK_space:
                return Key::Accept;
            case XK_Escape:
                return Key::Escape;
            case XK_y:
                return Key::Yes;
            case XK_n:
                return Key::No;
            case XK_c:
                return Key::Cancel;
            default:
                return Key::Other;
        }
    };
    switch (xe.type) {
        case Expose:
            if (xe.xexpose.count == 0) paint();
            break;
        case MapNotify:
            b_.take_focus(win_);
            break;
        case KeyPress:
            if (box_.key_press(key_of(XLookupKeysym(&xe.xkey, 0)), xe.xkey.keycode)) paint();
            break;
        case KeyRelease:
            box_.key_release(key_of(XLookupKeysym(&xe.xkey, 0)), xe.xkey.keycode);
            break;
        case ButtonPress:
            if (xe.xbutton.button == Button1) {
                box_.button_press(xe.xbutton.x, xe.xbutton.y);
                paint();
            }
            break;
        case ButtonRelease:
            if (xe.xbutton.button == Button1) {
                box_.button_release(xe.xbutton.x, xe.xbutton.y);
                paint();
            }
            break;
        case ClientMessage:
            if (xe.xclient.message_type == b_.atoms.wm_protocols && xe.xclient.format == 32 &&
                static_cast<Atom>(xe.xclient.data.l[0]) == b_.atoms.wm_delete_window)
                box_.close();
            break;
        case DestroyNotify:
            // Destroyed from outside: answer as the close box would.
            b_.boxes.erase(win_);
            win_ = 0;
            box_.close();
            break;
        default:
            break;
    }
}

std::int32_t MessageBoxWindow::run() {
    Display* dpy = b_.dpy;
    paint();
    while (box_.result == 0) {
        // The box's own events first; the program's are held for its queue.
        while (box_.result == 0 && XPending(dpy) > 0) {
            XEvent xe;
            XNextEvent(dpy, &xe);
            if (b_.answer_ping(xe)) continue;  // the box's, and the program's windows'
            if (!b_.route_to_box(xe)) b_.held_events.push_back(xe);
        }
        if (box_.result != 0) break;
        core_pump_modal();  // the program's other windows keep working
        if (box_.result != 0) break;
        if (b_.held_events.empty() && XPending(dpy) == 0) {
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            ::poll(&p, 1, 15);
        }
    }
    return box_.result;
}

bool X11Backend::route_to_box(XEvent& xe) {
    if (boxes.empty()) return false;
    auto it = boxes.find(xe.xany.window);
    if (it == boxes.end()) return false;
    it->second->handle(xe);
    return true;
}

std::int32_t X11Backend::message_box(const char* text, const char* caption, UINT style) {
    MessageBoxWindow box(*this, valid_utf8(text), valid_utf8(caption == nullptr ? "Error" : caption),
                         style);
    if (!box.open()) return 0;
    return box.run();
}

}  // namespace plat::x11
