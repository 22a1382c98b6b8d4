// Child windows on the Wayland backend: each is a wl_subsurface of its
// parent's surface (a top-level window's, or another child's), placed at its
// position in the parent's client area (client coordinates are the surfaces'
// logical coordinates) and stacked above the parent's GL picture.
//
// Subsurfaces are desynchronized: a child's picture (the status bar's text,
// a button's hover picture) changes on its own, and must show even while the
// program draws no GL frame, so each child commit applies at once.  A
// child's position is its parent's state and takes effect with the parent's
// next commit: the backend commits the parent itself when it moves a child
// (between GL swaps the parent has nothing else pending).
//
// 2-D drawing (fill_rect, draw_line, draw_text, put_image) goes into the
// child's canvas, kept in device pixels (logical size x the top-level's
// scale, buffer scale set to match): text is drawn at its pixel size x scale
// so it stays sharp, pictures are scaled up by nearest neighbour.  flush()
// (and every pump of events) copies a changed canvas into whichever of the
// child's two shared-memory buffers the compositor does not hold, attaches
// it with the changed area as damage and commits; while both are held the
// commit waits for a release.
//
// ui_dpi() stays 96 on Wayland: the program's coordinates are already
// logical, so the status bar (22 pixels high at 96 dpi) is 22 logical pixels
// at every scale, and its text is 12 pixels times the scale in the buffer.
//
// A shape (set_shape) is the child's input region (clicks elsewhere go to
// the surface below) and its picture: pixels outside the rectangles are
// fully transparent in the buffer, so the parent shows through.
//
// A top-level window without GL that the program draws in 2-D or shapes (a
// splash painted with BitBlt) gets the same kind of canvas on its own
// surface (NativeWin::picture), committed once its toplevel is configured.
// Depends on wayland/internal.h, wayland/shm.h and wayland/text.h.
#include "platform/wayland/internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/wayland/text.h"

namespace plat::wl {

namespace {

// The status bar's text size at 96 dpi, as on X11 (12 pixels).
constexpr std::int32_t kTextPx = 12;
// A child larger than this many device pixels gets no canvas (nothing is
// drawn or shown for it) rather than an allocation the size of its request.
constexpr std::int64_t kMaxCanvasPixels = std::int64_t{1} << 26;
// Child sizes are kept to what a 16-bit window system would take.
constexpr std::int32_t kMaxSide = 32767;

std::uint32_t opaque(COLORREF c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(c & 0xFF) << 16) | (c & 0xFF00u) |
           ((c >> 16) & 0xFF);
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
    return r;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void add_damage(Canvas& c, const RECT& r) {
    if (empty(r)) return;
    if (empty(c.damage)) c.damage = r;
    else
        c.damage = RECT{std::min(c.damage.left, r.left), std::min(c.damage.top, r.top),
                        std::max(c.damage.right, r.right), std::max(c.damage.bottom, r.bottom)};
    c.dirty = true;
}

// A client rectangle (logical) in device pixels of the canvas, clipped to it.
RECT to_canvas(const Canvas& c, const RECT& r, std::int32_t scale) {
    const std::int64_t s = scale;
    auto clampv = [](std::int64_t v, std::int32_t hi) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, hi));
    };
    return RECT{clampv(r.left * s, c.canvas_w), clampv(r.top * s, c.canvas_h),
                clampv(r.right * s, c.canvas_w), clampv(r.bottom * s, c.canvas_h)};
}

void fill(Canvas& c, const RECT& d, std::uint32_t argb) {
    for (std::int32_t y = d.top; y < d.bottom; ++y) {
        std::uint32_t* row = c.canvas.data() + static_cast<std::size_t>(y) * c.canvas_w;
        std::fill(row + d.left, row + d.right, argb);
    }
}

}  // namespace

// ------------------------------------------------------------------ lookups
NativeWin* WaylandBackend::top_of(HWND hwnd) {
    NativeWin* w = find(hwnd);
    for (int depth = 0; w != nullptr && w->parent != 0 && depth < 64; ++depth)
        w = find(w->parent);
    return w != nullptr && w->parent == 0 ? w : nullptr;
}

POINT WaylandBackend::offset_in_top(HWND hwnd) {
    POINT p{0, 0};
    NativeWin* w = find(hwnd);
    for (int depth = 0; w != nullptr && w->child && depth < 64; ++depth) {
        p.x += w->child->x;
        p.y += w->child->y;
        w = find(w->parent);
    }
    return p;
}

// ------------------------------------------------------------------ life
namespace {

// Makes the canvas fit the window's size at scale; what it showed stays in
// the part both sizes share when the scale is the same (keep), the rest is
// transparent until drawn.
void fit_canvas(Canvas& c, const NativeWin& w, std::int32_t scale, bool keep) {
    std::int32_t cw = w.logical_w * scale, ch = w.logical_h * scale;
    if (std::int64_t{cw} * ch > kMaxCanvasPixels) cw = ch = 0;
    if (cw == c.canvas_w && ch == c.canvas_h) return;
    std::vector<std::uint32_t> next(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch),
                                    0u);
    if (keep) {
        const std::int32_t keep_w = std::min(cw, c.canvas_w), keep_h = std::min(ch, c.canvas_h);
        for (std::int32_t y = 0; y < keep_h; ++y)
            std::memcpy(next.data() + static_cast<std::size_t>(y) * cw,
                        c.canvas.data() + static_cast<std::size_t>(y) * c.canvas_w,
                        static_cast<std::size_t>(keep_w) * 4);
    }
    c.canvas.swap(next);
    c.canvas_w = cw;
    c.canvas_h = ch;
    c.damage = RECT{0, 0, cw, ch};
    c.dirty = true;
}

}  // namespace

bool WaylandBackend::create_child(HWND hwnd, const NativeWindowSpec& desc) {
    NativeWin* parent = find(desc.parent);
    NativeWin* top = top_of(desc.parent);
    if (parent == nullptr || parent->surface == nullptr || top == nullptr) return false;
    if (subcompositor == nullptr) return false;
    auto w = std::make_unique<NativeWin>();
    w->hwnd = hwnd;
    w->parent = desc.parent;
    w->style = desc.style;
    w->cursor = desc.cursor;
    w->want_w = std::clamp(desc.width, 1, kMaxSide);
    w->want_h = std::clamp(desc.height, 1, kMaxSide);
    w->logical_w = w->want_w;
    w->logical_h = w->want_h;
    w->scale = top->scale;
    w->surface = wl_compositor_create_surface(compositor);
    if (w->surface == nullptr) return false;
    w->child = std::make_unique<ChildSurface>();
    ChildSurface& c = *w->child;
    c.subsurface = wl_subcompositor_get_subsurface(subcompositor, w->surface, parent->surface);
    if (c.subsurface == nullptr) {
        wl_surface_destroy(w->surface);
        return false;
    }
    wl_subsurface_set_desync(c.subsurface);
    // The default position puts a window at its parent's top-left corner.
    c.x = desc.x == CW_USEDEFAULT ? 0 : desc.x;
    c.y = desc.y == CW_USEDEFAULT ? 0 : desc.y;
    wl_subsurface_set_position(c.subsurface, c.x, c.y);
    fit_canvas(c, *w, w->scale, true);
    c.dirty = false;  // nothing is shown before the first drawing
    c.damage = RECT{0, 0, 0, 0};
    by_surface_[w->surface] = hwnd;
    NativeWin& rec = *w;
    wins_[hwnd] = std::move(w);
    // The position applies with the parent's next commit.
    wl_surface_commit(parent->surface);
    if (desc.visible) show_child(rec, true);
    flush();
    return true;
}

void WaylandBackend::destroy_child(NativeWin& w) {
    if (!w.child) return;
    ChildSurface& c = *w.child;
    if (c.subsurface != nullptr) wl_subsurface_destroy(c.subsurface);
    c.subsurface = nullptr;
    for (auto& b : c.buffers) b.reset();
    // The children of this child lose their parent surface: they are
    // destroyed by the core first, and any left are unmapped with it.
    w.child.reset();
}

void WaylandBackend::show_child(NativeWin& w, bool show) {
    ChildSurface& c = *w.child;
    if (c.visible == show) return;
    c.visible = show;
    if (!show) {
        wl_surface_attach(w.surface, nullptr, 0, 0);
        wl_surface_commit(w.surface);
        c.dirty = false;
        c.damage = RECT{0, 0, 0, 0};
        flush();
        return;
    }
    // Shown again: the whole canvas goes up with the next commit.
    c.damage = RECT{0, 0, c.canvas_w, c.canvas_h};
    c.dirty = true;
}

void WaylandBackend::move_child(NativeWin& w, std::int32_t x, std::int32_t y,
                                std::int32_t width, std::int32_t height) {
    ChildSurface& c = *w.child;
    w.want_w = std::clamp(width, 1, kMaxSide);
    w.want_h = std::clamp(height, 1, kMaxSide);
    if (w.want_w != w.logical_w || w.want_h != w.logical_h) {
        w.logical_w = w.want_w;
        w.logical_h = w.want_h;
        fit_canvas(c, w, w.scale, true);
        if (c.shaped) c.state_dirty = true;
    }
    if (x != c.x || y != c.y) {
        c.x = x;
        c.y = y;
        wl_subsurface_set_position(c.subsurface, x, y);
        if (NativeWin* p = find(w.parent)) wl_surface_commit(p->surface);
    }
    flush();
}

void WaylandBackend::refit_canvases(NativeWin& top, bool new_scale) {
    if (top.picture) fit_canvas(*top.picture, top, top.scale, !new_scale);
    if (!new_scale) return;
    for (auto& [h, w] : wins_) {
        if (!w->child) continue;
        NativeWin* t = top_of(h);
        if (t != &top || t->scale == w->scale) continue;
        fit_canvas(*w->child, *w, t->scale, false);
        w->scale = t->scale;
        // The program paints the child again at the new scale.
        NativeEvent ev;
        ev.kind = NativeEvent::Expose;
        ev.hwnd = h;
        ev.rect = RECT{0, 0, w->logical_w, w->logical_h};
        push(ev);
    }
}

Canvas* WaylandBackend::canvas_of(NativeWin& w) {
    if (w.child) return w.child.get();
    // A top-level window with GL shows its GL picture only.
    if (w.parent != 0 || w.surface == nullptr || w.egl_window != nullptr) return nullptr;
    if (!w.picture) {
        w.picture = std::make_unique<Canvas>();
        fit_canvas(*w.picture, w, w.scale, false);
    }
    return w.picture.get();
}

// ------------------------------------------------------------------ shape
void WaylandBackend::set_shape(HWND hwnd, const RECT* rects, std::int32_t n) {
    NativeWin* w = find(hwnd);
    if (w == nullptr || w->surface == nullptr) return;
    // A top-level window with GL gets the input region only: its GL picture
    // has no transparent pixels.
    Canvas* c = canvas_of(*w);
    std::vector<RECT> shape;
    const bool shaped = !(n < 0 || (n > 0 && rects == nullptr));
    if (!shaped) {
        wl_surface_set_input_region(w->surface, nullptr);  // the whole surface
    } else {
        wl_region* region = wl_compositor_create_region(compositor);
        for (std::int32_t i = 0; i < n; ++i) {
            const RECT& r = rects[i];
            if (empty(r)) continue;
            shape.push_back(r);
            if (region != nullptr)
                wl_region_add(region, r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        if (region != nullptr) {
            wl_surface_set_input_region(w->surface, region);
            wl_region_destroy(region);
        }
    }
    if (c != nullptr) {
        c->shaped = shaped;
        c->shape = std::move(shape);
        // The cut-away pixels change with the shape.
        add_damage(*c, RECT{0, 0, c->canvas_w, c->canvas_h});
        c->state_dirty = true;
    }
    flush();
}

// ------------------------------------------------------------------ drawing
void WaylandBackend::fill_rect(HWND hwnd, const RECT& r, COLORREF color) {
    NativeWin* w = find(hwnd);
    Canvas* cp = w != nullptr ? canvas_of(*w) : nullptr;
    if (cp == nullptr) return;
    Canvas& c = *cp;
    const RECT d = to_canvas(c, r, w->scale);
    if (empty(d)) return;
    fill(c, d, opaque(color));
    add_damage(c, d);
}

void WaylandBackend::draw_line(HWND hwnd, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                               std::int32_t y1, COLORREF color) {
    NativeWin* w = find(hwnd);
    Canvas* cp = w != nullptr ? canvas_of(*w) : nullptr;
    if (cp == nullptr) return;
    Canvas& c = *cp;
    // A one-pixel line, both ends drawn, each logical pixel a scale x scale
    // block of device pixels; only the steps that can fall inside the
    // window are walked.
    const std::uint32_t argb = opaque(color);
    const std::int32_t s = w->scale;
    const std::int64_t dx = std::int64_t{x1} - x0, dy = std::int64_t{y1} - y0;
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    double t0 = 0.0, t1 = 1.0;
    auto clip = [&](std::int64_t from, std::int64_t d, std::int64_t hi) {
        // Keeps the t where from + d * t lies in [-1, hi + 1].
        if (d == 0) {
            if (from < -1 || from > hi + 1) t1 = -1.0;
            return;
        }
        double a = (-1.0 - static_cast<double>(from)) / static_cast<double>(d);
        double b = (static_cast<double>(hi + 1 - from)) / static_cast<double>(d);
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    };
    clip(x0, dx, w->logical_w);
    clip(y0, dy, w->logical_h);
    if (t1 < t0) return;
    const std::int64_t first = n == 0 ? 0 : std::max<std::int64_t>(0, static_cast<std::int64_t>(t0 * n) - 1);
    const std::int64_t last = n == 0 ? 0 : std::min<std::int64_t>(n, static_cast<std::int64_t>(t1 * n) + 1);
    const RECT all{0, 0, c.canvas_w, c.canvas_h};
    for (std::int64_t i = first; i <= last; ++i) {
        // Rounded to the nearest pixel along the major axis.
        const std::int64_t x = n == 0 ? x0 : x0 + (2 * dx * i + (dx >= 0 ? n : -n)) / (2 * n);
        const std::int64_t y = n == 0 ? y0 : y0 + (2 * dy * i + (dy >= 0 ? n : -n)) / (2 * n);
        if (x < 0 || y < 0 || x >= w->logical_w || y >= w->logical_h) continue;
        const RECT d{static_cast<std::int32_t>(x) * s, static_cast<std::int32_t>(y) * s,
                     static_cast<std::int32_t>(x + 1) * s, static_cast<std::int32_t>(y + 1) * s};
        fill(c, intersect(d, all), argb);
    }
    const RECT box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
    add_damage(c, to_canvas(c, box, s));
}

void WaylandBackend::draw_text(HWND hwnd, const RECT& r, const char* utf8, COLORREF color) {
    NativeWin* w = find(hwnd);
    Canvas* cp = w != nullptr && utf8 != nullptr && !empty(r) ? canvas_of(*w) : nullptr;
    if (cp == nullptr) return;
    Canvas& c = *cp;
    Text* text = Text::get();
    const RECT d = to_canvas(c, r, w->scale);
    if (text == nullptr || empty(d)) return;
    // Left-aligned, centred vertically in r, clipped to r; in device pixels.
    const std::int32_t px = kTextPx * w->scale;
    const std::int32_t ascent = text->ascent(px), descent = text->descent(px);
    const std::int32_t top = r.top * w->scale, height = (r.bottom - r.top) * w->scale;
    const std::int32_t baseline = top + (height - (ascent + descent)) / 2 + ascent;
    text->draw(c.canvas.data(), c.canvas_w, d, r.left * w->scale, baseline, utf8, px, color);
    add_damage(c, d);
}

void WaylandBackend::put_image(HWND hwnd, std::int32_t x, std::int32_t y, std::int32_t iw,
                               std::int32_t ih, const std::uint32_t* pixels,
                               std::int32_t stride_pixels) {
    NativeWin* w = find(hwnd);
    if (w == nullptr || pixels == nullptr || iw <= 0 || ih <= 0 || stride_pixels < iw) return;
    Canvas* cp = canvas_of(*w);
    if (cp == nullptr) return;
    Canvas& c = *cp;
    const std::int32_t s = w->scale;
    const RECT d = to_canvas(c, RECT{x, y, static_cast<std::int32_t>(std::min<std::int64_t>(
                                              std::int64_t{x} + iw, INT32_MAX)),
                                     static_cast<std::int32_t>(std::min<std::int64_t>(
                                         std::int64_t{y} + ih, INT32_MAX))},
                             s);
    if (empty(d)) return;
    // Nearest neighbour: device pixel (dx, dy) shows image pixel
    // (dx / s - x, dy / s - y).
    for (std::int32_t dy = d.top; dy < d.bottom; ++dy) {
        const std::int64_t sy = dy / s - std::int64_t{y};
        const std::uint32_t* src = pixels + sy * stride_pixels;
        std::uint32_t* dst = c.canvas.data() + static_cast<std::size_t>(dy) * c.canvas_w;
        for (std::int32_t dx = d.left; dx < d.right; ++dx)
            dst[dx] = 0xFF000000u | (src[dx / s - std::int64_t{x}] & 0xFFFFFFu);
    }
    add_damage(c, d);
}

// ------------------------------------------------------------------ commits
void WaylandBackend::commit_canvases() {
    for (auto& [h, wp] : wins_) {
        NativeWin& w = *wp;
        if (w.child) {
            if (w.child->visible) commit_canvas(w, *w.child);
        } else if (w.picture && w.shown && w.configured && w.egl_window == nullptr) {
            commit_canvas(w, *w.picture);
        }
    }
}

void WaylandBackend::commit_canvas(NativeWin& w, Canvas& c) {
    if (!c.dirty && !c.state_dirty) return;
    if (!c.dirty) {
        // Only the input region changed.
        wl_surface_commit(w.surface);
        c.state_dirty = false;
        return;
    }
    ShmBuffer* use = nullptr;
    for (auto& b : c.buffers) {
        if (b && b->busy) continue;
        if (!b || b->width != c.canvas_w || b->height != c.canvas_h)
            b = ShmBuffer::create(shm, c.canvas_w, c.canvas_h);
        if (b) {
            use = b.get();
            break;
        }
    }
    if (use == nullptr) return;  // both held: a later pump commits
    // The canvas, with the pixels outside the shape cut away.
    if (!c.shaped) {
        std::memcpy(use->pixels, c.canvas.data(), c.canvas.size() * 4);
    } else {
        std::fill(use->pixels, use->pixels + c.canvas.size(), 0u);
        for (const RECT& r : c.shape) {
            const RECT d = to_canvas(c, r, w.scale);
            for (std::int32_t y = d.top; y < d.bottom; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * c.canvas_w + d.left;
                std::memcpy(use->pixels + at, c.canvas.data() + at,
                            static_cast<std::size_t>(d.right - d.left) * 4);
            }
        }
    }
    wl_surface_attach(w.surface, use->buffer, 0, 0);
    use->busy = true;
    if (c.scale_sent != w.scale && compositor_version >= 3) {
        wl_surface_set_buffer_scale(w.surface, w.scale);
        c.scale_sent = w.scale;
    }
    const RECT& d = c.damage;
    if (compositor_version >= 4)
        wl_surface_damage_buffer(w.surface, d.left, d.top, d.right - d.left, d.bottom - d.top);
    else
        wl_surface_damage(w.surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(w.surface);
    c.damage = RECT{0, 0, 0, 0};
    c.dirty = false;
    c.state_dirty = false;
}

}  // namespace plat::wl
