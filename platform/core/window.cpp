// The portable core's window manager: window classes, the window tree and its
// records, creation and destruction, showing, painting (update regions,
// BeginPaint/EndPaint), geometry, texts, properties and default processing.
// Native windows are asked of the backend; nothing here calls X.  The tables
// are one state record (WindowState).  Depends on core/internal.h, objects.h
// (device contexts, destroy hooks, counters) and seams.h (forced failures).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/core/internal.h"
#include "runtime/startup_trace.h"
#include "platform/seams.h"

namespace plat {

namespace {

// Class atoms run from 0xC000 through 0xFFFE, so at most 0x3FFF (16383) classes can be registered
// before register_class starts refusing.
constexpr ATOM kFirstAtom = 0xC000;  // class atoms run from here to 0xFFFE

// The window unit's state: the class table (lower-case names), the window
// table (in creation order: handles only grow), the next class atom and the
// module instance handle.
struct WindowState {
    // Keyed by the lower-cased class name, so "Edit" and "EDIT" are the same class;
    // WindowClass::name keeps the caller's spelling.
    std::map<std::string, WindowClass> classes;
    // Each record is owned here, so erasing an entry frees the Window; any Window* from
    // core_window is dangling after DestroyWindow or a reset.
    std::map<HWND, std::unique_ptr<Window>> windows;
    ATOM next_atom = kFirstAtom;
    HINSTANCE instance = 0;  // made on first request
};

// A function-local static, built on first use and shared by every function in this unit.
WindowState& state() {
    static WindowState s;
    return s;
}

// Whether showing a top-level window with this command gives it the focus.
bool activates(std::int32_t cmd) {
    // Only these three commands show without focus; every other showing command, SW_SHOW included,
    // activates a top-level window.
    return cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE;
}

// Returns 0 for a null or empty name, a name already taken (compared case-insensitively), or a
// full atom table; otherwise returns the new class's atom.
ATOM register_class(const WNDCLASSEXA& wc) {
    if (wc.lpszClassName == nullptr || *wc.lpszClassName == '\0') return 0;
    const std::string key = core_lower(wc.lpszClassName);
    WindowState& s = state();
    if (s.classes.count(key) != 0) return 0;
    // next_atom reaches 0xFFFF only after 0xFFFE has been handed out.
    if (s.next_atom == 0xFFFF) return 0;  // the atom table is full
    WindowClass c;
    c.name = wc.lpszClassName;
    c.atom = s.next_atom++;
    c.style = wc.style;
    c.proc = wc.lpfnWndProc;
    c.cls_extra = wc.cbClsExtra;
    c.wnd_extra = wc.cbWndExtra;
    c.instance = wc.hInstance;
    c.icon = wc.hIcon;
    c.icon_small = wc.hIconSm;
    c.cursor = wc.hCursor;
    c.background = wc.hbrBackground;
    // The atom is read before c is moved into the table.
    const ATOM atom = c.atom;
    s.classes.emplace(key, std::move(c));
    return atom;
}

// The client rectangle in client coordinates, so its origin is always 0,0.
RECT whole_client(const Window& win) {
    std::int32_t cw = 0, ch = 0;
    core_client_size(win.hwnd, cw, ch);
    return RECT{0, 0, cw, ch};
}

// Clips r (or the whole client area when r is null) to the client area and grows the single
// pending rectangle to a bounding box; for example, pending {0,0,10,10} plus {20,20,30,30} becomes
// {0,0,30,30}.
void invalidate(Window& win, const RECT* r, bool erase) {
    const RECT client = whole_client(win);
    RECT add = r != nullptr ? *r : client;
    add.left = std::max(add.left, client.left);
    add.top = std::max(add.top, client.top);
    add.right = std::min(add.right, client.right);
    add.bottom = std::min(add.bottom, client.bottom);
    // A rectangle that clips to nothing changes neither the region nor the erase flag.
    if (add.right <= add.left || add.bottom <= add.top) return;
    if (win.update_pending) {
        win.update.left = std::min(win.update.left, add.left);
        win.update.top = std::min(win.update.top, add.top);
        win.update.right = std::max(win.update.right, add.right);
        win.update.bottom = std::max(win.update.bottom, add.bottom);
    } else {
        win.update = add;
        win.update_pending = true;
    }
    // The erase request sticks until the region is validated, even if later invalidations ask for
    // no erase.
    win.update_erase = win.update_erase || erase;
}

// Takes r out of the update region, kept as a bounding box: whatever r does
// not cover stays pending.
void validate(Window& win, const RECT* r) {
    // Nothing pending: nothing to take away.
    if (!win.update_pending) return;
    if (r == nullptr) {
        win.update_pending = false;
        win.update_erase = false;
        return;
    }
    // Only a rectangle spanning the box in one direction can trim it; for example, update
    // {0,0,100,50} with r {0,0,100,20} becomes {0,20,100,50}, while r {0,10,100,20} leaves it
    // unchanged.
    RECT& u = win.update;
    const bool spans_x = r->left <= u.left && r->right >= u.right;
    const bool spans_y = r->top <= u.top && r->bottom >= u.bottom;
    if (spans_x && spans_y) {
        win.update_pending = false;
        win.update_erase = false;
    } else if (spans_x) {
        if (r->top <= u.top && r->bottom > u.top) u.top = r->bottom;
        else if (r->bottom >= u.bottom && r->top < u.bottom) u.bottom = r->top;
    } else if (spans_y) {
        if (r->left <= u.left && r->right > u.left) u.left = r->right;
        else if (r->right >= u.right && r->left < u.right) u.right = r->left;
    }
    // A box trimmed to nothing is no longer pending.
    if (u.right <= u.left || u.bottom <= u.top) win.update_pending = false;
}

// Screen rectangle of a window from the layer's own records.
RECT record_screen_rect(const Window& win) {
    // A top-level window's x and y are screen coordinates; a child's are relative to its parent's
    // client origin.
    POINT base{0, 0};
    if (win.parent != 0) core_client_origin(win.parent, base);
    return RECT{base.x + win.x, base.y + win.y, base.x + win.x + win.w, base.y + win.y + win.h};
}

// WM_MOVE carries the client origin, the window position plus its frame insets; a captioned
// top-level window at (100,50) reports (103,69). WM_SIZE carries the client size.
void send_size_move(HWND w, bool moved, bool sized) {
    if (moved) {
        const Window* win = core_window(w);
        if (win == nullptr) return;
        const RECT in = core_frame_insets(win->style, win->parent != 0);
        const std::int32_t cx = win->x + in.left, cy = win->y + in.top;
        SendMessageA(w, WM_MOVE, 0, MAKELPARAM(cx, cy));
    }
    if (sized) {
        std::int32_t cw = 0, ch = 0;
        // Also stops here when a WM_MOVE handler destroyed the window.
        if (!core_client_size(w, cw, ch)) return;
        SendMessageA(w, WM_SIZE, 0, MAKELPARAM(cw, ch));
    }
}

// Creates a window; honour_seam: whether a forced "CreateWindowExA" failure
// applies (the layer's own controls do not consume it).
HWND create_window(DWORD exStyle, const char* className, const char* title, DWORD style,
                   std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   HWND parent, HMENU menu, HINSTANCE inst, void* param, bool honour_seam) {
    // The seam is consumed before any argument is checked, so a forced failure is used up even by
    // a call that would fail anyway.
    if (honour_seam && seams::take_failure("CreateWindowExA")) return 0;
    const WindowClass* cls = core_find_class(className);
    if (cls == nullptr) return 0;
    const bool child = (style & WS_CHILD) != 0;
    // The parent must exist, a child style needs a parent, and a parent being destroyed takes no
    // new children.
    if (parent != 0 && core_window(parent) == nullptr) return 0;
    if (child && parent == 0) return 0;
    if (parent != 0 && core_window(parent)->destroying) return 0;

    // A default x puts the window at 0,0 whatever y says.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (y == CW_USEDEFAULT) y = 0;
    // Only an overlapped top-level window gets the 640x480 default size; children and popups get
    // 0x0.
    if (width == CW_USEDEFAULT) {
        if (!child && (style & WS_POPUP) == 0) {
            width = 640;
            height = 480;
        } else {
            width = height = 0;
        }
    }
    if (height == CW_USEDEFAULT) height = 0;
    // Negative sizes are clamped to 0.
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto rec = std::make_unique<Window>();
    Window& win = *rec;
    win.hwnd = new_handle();
    win.class_key = core_lower(className);
    win.proc = cls->proc;
    win.parent = parent;
    // A child's identifier comes in through the menu argument; other windows get 0.
    win.id = child ? menu : 0;
    win.title = title != nullptr ? title : "";
    // WS_VISIBLE is kept off here and applied through ShowWindow after WM_CREATE, so WM_SHOWWINDOW
    // follows creation.
    win.style = style & ~WS_VISIBLE;
    win.ex_style = exStyle;
    win.x = x;
    win.y = y;
    win.w = width;
    win.h = height;
    const HWND w = win.hwnd;
    const HCURSOR cursor = cls->cursor;
    const HICON icon = cls->icon;
    // The record, the parent's child link and the live count are all in place before the native
    // window is asked for; the failure path below undoes all three.
    state().windows.emplace(w, std::move(rec));
    if (parent != 0) core_window(parent)->children.push_back(w);
    ++live_counters().windows;

    NativeWindowSpec native;
    native.parent = parent;
    native.x = x;
    native.y = y;
    native.width = width;
    native.height = height;
    native.style = style;
    // Points into the record's own string, which lives as long as the record.
    native.title = core_window(w)->title.c_str();
    native.class_name = cls->name.c_str();
    native.cursor = cursor;
    native.icon = icon;
    native.visible = false;
    // The full-screen form: a top-level window with a thin border and no
    // caption that covers the whole screen.
    if (parent == 0 && (style & WS_CAPTION) == WS_BORDER) {
        std::int32_t sw = 0, sh = 0;
        backend().screen_size(sw, sh);
        native.full_screen = width == sw && height == sh;
    }
    if (!backend().create_window(w, native)) {
        // No native window: the window never existed, and no message was sent.
        if (Window* p = core_window(parent)) {
            auto& pc = p->children;
            pc.erase(std::remove(pc.begin(), pc.end(), w), pc.end());
        }
        state().windows.erase(w);
        --live_counters().windows;
        return 0;
    }
    // Only windows flagged native are handed to the backend for destruction, moves and size
    // queries.
    core_window(w)->native = true;
    std::int32_t iw = 0, ih = 0;
    const std::uint32_t* argb = nullptr;
    // An icon is optional; without an image the native window keeps none.
    if (icon != 0 && core_icon_image(icon, iw, ih, argb)) backend().set_icon(w, iw, ih, argb);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = inst;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // The create structure reaches the handler as a pointer key, readable through GetCreateStruct,
    // and the key is released once WM_CREATE returns.
    const LPARAM key = core_pointer_key(&cs, false, kPtrCreate);
    const LRESULT r = SendMessageA(w, WM_CREATE, 0, key);
    core_pointer_release(key);
    // A handler returning -1 vetoes creation: the window is destroyed and the call fails.
    if (r == -1) {
        DestroyWindow(w);
        return 0;
    }
    // WM_CREATE handlers may destroy the window, so each later step looks the record up again.
    if (core_window(w) == nullptr || core_window(w)->destroying) return 0;
    // The first WM_MOVE and WM_SIZE are sent unconditionally.
    send_size_move(w, true, true);
    if (core_window(w) == nullptr) return 0;
    if ((style & WS_VISIBLE) != 0) ShowWindow(w, SW_SHOW);
    return core_window(w) != nullptr ? w : 0;
}

}  // namespace

// A null string gives an empty result; characters go through unsigned char because std::tolower is
// undefined for negative values.
std::string core_lower(const char* s) {
    std::string r = s != nullptr ? s : "";
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Handle 0 is never a window.
Window* core_window(HWND w) {
    if (w == 0) return nullptr;
    const auto& windows = state().windows;
    auto it = windows.find(w);
    return it == windows.end() ? nullptr : it->second.get();
}

// The live table, not a copy; creating or destroying windows changes what it holds.
const std::map<HWND, std::unique_ptr<Window>>& core_window_table() { return state().windows; }

// A snapshot of the handles, so callers may create or destroy windows while walking it.
std::vector<HWND> core_windows() {
    std::vector<HWND> v;
    const auto& windows = state().windows;
    v.reserve(windows.size());
    for (const auto& [h, win] : windows) v.push_back(h);
    return v;
}

const WindowClass* core_find_class(const char* name) {
    if (name == nullptr) return nullptr;
    const auto& classes = state().classes;
    auto it = classes.find(core_lower(name));
    return it == classes.end() ? nullptr : &it->second;
}

// The atom is dropped: registering an internal class twice returns 0 and changes nothing.
void core_register_internal_class(const WNDCLASSEXA& wc) { register_class(wc); }

// Insets as left, top, right, bottom; a 640x480 captioned top-level window has a 634x458 client
// area.
RECT core_frame_insets(DWORD style, bool child) {
    if (!child && (style & WS_CAPTION) == WS_CAPTION) return RECT{3, 19, 3, 3};
    if ((style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0) return RECT{1, 1, 1, 1};
    return RECT{0, 0, 0, 0};
}

// Tries the backend's client size, then derives one from the backend's frame, then falls back to
// the record minus the insets.
bool core_client_size(HWND w, std::int32_t& cw, std::int32_t& ch) {
    const Window* win = core_window(w);
    if (win == nullptr) return false;
    RECT outer{};
    POINT origin{};
    if (win->native && backend().client_size(w, cw, ch)) return true;
    // For example, outer {100,50,740,530} with client origin (103,72) gives side 3, width 634 and
    // height 530-72-3 = 455.
    if (win->native && backend().window_rect(w, outer, origin)) {
        // The native frame is taken to be as wide on the right and at the
        // bottom as on the left.
        const std::int32_t side = std::max(origin.x - outer.left, 0);
        cw = std::max(outer.right - outer.left - 2 * side, 0);
        ch = std::max(outer.bottom - origin.y - side, 0);
        return true;
    }
    const RECT in = core_frame_insets(win->style, win->parent != 0);
    cw = std::max(win->w - in.left - in.right, 0);
    ch = std::max(win->h - in.top - in.bottom, 0);
    return true;
}

// The backend's window_rect writes the client origin straight into p.
bool core_client_origin(HWND w, POINT& p) {
    const Window* win = core_window(w);
    if (win == nullptr) return false;
    RECT outer{};
    if (win->native && backend().window_rect(w, outer, p)) return true;
    const RECT r = record_screen_rect(*win);
    const RECT in = core_frame_insets(win->style, win->parent != 0);
    p = POINT{r.left + in.left, r.top + in.top};
    return true;
}

// Every window from w up to its top-level ancestor must be visible; an unknown w gives false.
bool core_visible_chain(HWND w) {
    for (const Window* win = core_window(w); win != nullptr; win = core_window(win->parent))
        if (!win->visible) return false;
    return core_window(w) != nullptr;
}

// outer is a screen rectangle from the native side; it is turned into parent-client coordinates
// and, unlike MoveWindow, neither moves the native window nor invalidates.
void core_configure(HWND w, const RECT& outer) {
    Window* win = core_window(w);
    if (win == nullptr) return;
    std::int32_t x = outer.left, y = outer.top;
    if (win->parent != 0) {
        POINT base{0, 0};
        core_client_origin(win->parent, base);
        x -= base.x;
        y -= base.y;
        win = core_window(w);
    }
    const std::int32_t nw = std::max(outer.right - outer.left, 0);
    const std::int32_t nh = std::max(outer.bottom - outer.top, 0);
    const bool moved = x != win->x || y != win->y;
    // Only what actually changed is reported through WM_MOVE and WM_SIZE.
    const bool sized = nw != win->w || nh != win->h;
    win->x = x;
    win->y = y;
    win->w = nw;
    win->h = nh;
    send_size_move(w, moved, sized);
}

// The live count drops by the table size and the module instance survives, so GetModuleInstance
// returns the same handle after a reset.
void core_reset_windows() {
    WindowState& s = state();
    // Youngest first, so a child's native window goes before its parent's.
    if (Backend* b = core_chosen_backend())
        for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it)
            if (it->second->native) b->destroy_window(it->first);
    live_counters().windows -= static_cast<std::int32_t>(s.windows.size());
    const HINSTANCE instance = s.instance;
    s = WindowState{};
    s.instance = instance;
}

// Clearing the native flag first keeps DestroyWindow from asking the backend to destroy a window
// it no longer has.
void core_native_gone(HWND w) {
    Window* win = core_window(w);
    if (win == nullptr) return;
    win->native = false;
    DestroyWindow(w);
}

// ------------------------------------------------------------------ API

HINSTANCE GetModuleInstance() {
    // Made on the first request and kept for the program's life.
    HINSTANCE& inst = state().instance;
    if (inst == 0) inst = new_handle();
    return inst;
}

// Always the normal show command.
std::int32_t GetStartupShowCommand() { return SW_SHOWNORMAL; }

// The menu name is copied but register_class does not store it, and the small icon is always 0.
ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (seams::take_failure("RegisterClassA")) return 0;
    // A class without a window procedure is refused.
    if (wc == nullptr || wc->lpfnWndProc == nullptr) return 0;
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    ex.hIconSm = 0;
    return register_class(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (seams::take_failure("RegisterClassExA")) return 0;
    if (wc == nullptr || wc->lpfnWndProc == nullptr) return 0;
    return register_class(*wc);
}

// The atom doubles as the result; lpszClassName is the caller's own pointer and the menu name is
// always null.
BOOL GetClassInfoExA(HINSTANCE, const char* name, WNDCLASSEXA* out) {
    const WindowClass* c = core_find_class(name);
    if (c == nullptr) return 0;
    if (out != nullptr) {
        out->cbSize = sizeof *out;
        out->style = c->style;
        out->lpfnWndProc = c->proc;
        out->cbClsExtra = c->cls_extra;
        out->cbWndExtra = c->wnd_extra;
        out->hInstance = c->instance;
        out->hIcon = c->icon;
        out->hCursor = c->cursor;
        out->hbrBackground = c->background;
        out->lpszMenuName = nullptr;
        out->lpszClassName = name;
        out->hIconSm = c->icon_small;
    }
    return c->atom;
}

BOOL UnregisterClassA(const char* name, HINSTANCE) {
    if (name == nullptr) return 0;
    const std::string key = core_lower(name);
    WindowState& s = state();
    auto it = s.classes.find(key);
    if (it == s.classes.end()) return 0;
    // A class cannot be removed while any window of it remains.
    for (const auto& [h, win] : s.windows)
        if (win->class_key == key) return 0;  // still in use
    s.classes.erase(it);
    return 1;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style,
                     std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     HWND parent, HMENU menu, HINSTANCE inst, void* param) {
    const HWND w = create_window(exStyle, className, title, style, x, y, width, height, parent,
                                 menu, inst, param, true);
    // The mark is made whether or not creation succeeded.
    rt::startup_mark("window");
    return w;
}

// Removes every copy of dc from the window's list.
void core_forget_dc(HWND w, HDC dc) {
    if (Window* win = core_window(w)) {
        auto& v = win->dcs;
        v.erase(std::remove(v.begin(), v.end(), dc), v.end());
    }
}

// Controls have no extended style, carry their identifier in the menu slot, use the module
// instance and leave the creation seam untouched.
HWND core_create_control(DWORD style, const char* className, const char* title, std::int32_t x,
                         std::int32_t y, std::int32_t width, std::int32_t height, HWND parent,
                         UINT id) {
    return create_window(0, className, title, style, x, y, width, height, parent, id,
                         GetModuleInstance(), nullptr, false);
}

// The destroying flag, set first, makes a nested DestroyWindow of the same window return 0 and
// keeps create_window from adding children to it.
BOOL DestroyWindow(HWND w) {
    Window* win = core_window(w);
    if (win == nullptr || win->destroying) return 0;
    win->destroying = true;
    core_capture_forget(w);
    // Children first, each completely, then the window itself.
    const std::vector<HWND> kids = core_window(w)->children;
    for (HWND k : kids) DestroyWindow(k);
    SendMessageA(w, WM_DESTROY, 0, 0);
    // The hooks run after WM_DESTROY, while the record still exists.
    run_window_destroy_hooks(w);
    // Looked up again after the messages and hooks.
    win = core_window(w);
    if (win->native) backend().destroy_window(w);
    if (Window* p = core_window(win->parent)) {
        auto& pc = p->children;
        pc.erase(std::remove(pc.begin(), pc.end(), w), pc.end());
    }
    // Device contexts of the window go with it (a later ReleaseDC finds
    // nothing and reports 0).
    for (HDC dc : win->dcs) {
        const DeviceContext* d = dc_find(dc);
        if (d != nullptr && d->window == w && !d->memory) dc_remove(dc);
    }
    core_forget_window(w);
    // Erasing frees the record; win must not be used past this line.
    state().windows.erase(w);
    --live_counters().windows;
    return 1;
}

BOOL IsWindow(HWND w) { return core_window(w) != nullptr ? 1 : 0; }

// Returns the previous visibility; a command that changes nothing sends no message. For example,
// SW_SHOWNA on a hidden top-level window shows and invalidates it without giving focus, and
// returns 0.
BOOL ShowWindow(HWND w, std::int32_t cmd) {
    Window* win = core_window(w);
    if (win == nullptr) return 0;
    const bool was = win->visible;
    const bool show = cmd != SW_HIDE;
    if (show == was) return was ? 1 : 0;
    SendMessageA(w, WM_SHOWWINDOW, show ? 1 : 0, 0);
    win = core_window(w);
    // The WM_SHOWWINDOW handler may have destroyed the window.
    if (win == nullptr) return was ? 1 : 0;
    win->visible = show;
    if (show) win->style |= WS_VISIBLE;
    else win->style &= ~WS_VISIBLE;
    if (win->native) backend().show_window(w, show);
    if (show) {
        invalidate(*win, nullptr, true);
        if (win->parent == 0 && activates(cmd)) backend().set_focus(w);
    } else if (Window* p = core_window(win->parent)) {
        // The parent shows through where the child was.
        RECT r{win->x, win->y, win->x + win->w, win->y + win->h};
        invalidate(*p, &r, true);
    }
    return was ? 1 : 0;
}

// Sends WM_PAINT only when an update is pending; succeeds either way.
BOOL UpdateWindow(HWND w) {
    const Window* win = core_window(w);
    if (win == nullptr) return 0;
    if (win->update_pending) SendMessageA(w, WM_PAINT, 0, 0);
    return 1;
}

BOOL InvalidateRect(HWND w, const RECT* r, BOOL erase) {
    // A null handle invalidates every window's whole client area; r is ignored.
    if (w == 0) {
        for (HWND h : core_windows())
            if (Window* win = core_window(h)) invalidate(*win, nullptr, erase != 0);
        return 1;
    }
    Window* win = core_window(w);
    if (win == nullptr) return 0;
    invalidate(*win, r, erase != 0);
    return 1;
}

BOOL ValidateRect(HWND w, const RECT* r) {
    Window* win = core_window(w);
    if (win == nullptr) return 0;
    validate(*win, r);
    return 1;
}

// Hands out the pending box and the erase flag, then validates the whole region, so invalidations
// made while painting start a new region.
HDC BeginPaint(HWND w, PAINTSTRUCT* ps) {
    Window* win = core_window(w);
    if (win == nullptr || ps == nullptr) return 0;
    *ps = PAINTSTRUCT{};
    // With nothing pending the paint rectangle is empty.
    ps->rcPaint = win->update_pending ? win->update : RECT{0, 0, 0, 0};
    ps->fErase = win->update_erase ? 1 : 0;
    validate(*win, nullptr);
    DeviceContext dc;
    dc.window = w;
    dc.paint = true;
    ps->hdc = dc_add(dc);
    // Tracked on the window so DestroyWindow can drop it if EndPaint never comes.
    win->dcs.push_back(ps->hdc);
    return ps->hdc;
}

BOOL EndPaint(HWND w, const PAINTSTRUCT* ps) {
    if (ps == nullptr) return 0;
    const DeviceContext* dc = dc_find(ps->hdc);
    // Only the paint context BeginPaint made for this window ends the paint.
    if (dc == nullptr || !dc->paint || dc->window != w) return 0;
    dc_remove(ps->hdc);
    core_forget_dc(w, ps->hdc);
    backend().flush();
    return 1;
}

// The record changes first, then the native window, then the invalidation, then WM_MOVE and
// WM_SIZE; positions are not clipped, only sizes are clamped to 0.
BOOL MoveWindow(HWND w, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                BOOL repaint) {
    Window* win = core_window(w);
    if (win == nullptr) return 0;
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool moved = x != win->x || y != win->y;
    const bool sized = width != win->w || height != win->h;
    win->x = x;
    win->y = y;
    win->w = width;
    win->h = height;
    if (win->native) backend().move_window(w, x, y, width, height);
    if (repaint != 0) invalidate(*win, nullptr, true);
    send_size_move(w, moved, sized);
    return 1;
}

BOOL GetWindowRect(HWND w, RECT* r) {
    const Window* win = core_window(w);
    if (win == nullptr || r == nullptr) return 0;
    POINT origin{};
    // The backend's rectangle is preferred; the record is the fallback.
    if (win->native && backend().window_rect(w, *r, origin)) return 1;
    *r = record_screen_rect(*win);
    return 1;
}

BOOL GetClientRect(HWND w, RECT* r) {
    std::int32_t cw = 0, ch = 0;
    if (r == nullptr || !core_client_size(w, cw, ch)) return 0;
    *r = RECT{0, 0, cw, ch};
    return 1;
}

BOOL GetWindowDrawableSize(HWND w, std::int32_t* width, std::int32_t* height) {
    const Window* win = core_window(w);
    if (win == nullptr || width == nullptr || height == nullptr) return 0;
    std::int32_t dw = 0, dh = 0;
    // Falls back to the client size when the window has no native drawable size.
    if (!win->native || !backend().drawable_size(w, dw, dh)) {
        if (!core_client_size(w, dw, dh)) return 0;
    }
    *width = dw;
    *height = dh;
    return 1;
}

BOOL ScreenToClient(HWND w, POINT* p) {
    POINT origin{};
    // Both conversions shift by the client origin from core_client_origin.
    if (p == nullptr || !core_client_origin(w, origin)) return 0;
    p->x -= origin.x;
    p->y -= origin.y;
    return 1;
}

BOOL ClientToScreen(HWND w, POINT* p) {
    POINT origin{};
    if (p == nullptr || !core_client_origin(w, origin)) return 0;
    p->x += origin.x;
    p->y += origin.y;
    return 1;
}

HWND GetParent(HWND w) {
    const Window* win = core_window(w);
    return win == nullptr ? 0 : win->parent;
}

std::int32_t GetDlgCtrlID(HWND w) {
    const Window* win = core_window(w);
    return win == nullptr ? 0 : static_cast<std::int32_t>(win->id);
}

BOOL SetWindowTextA(HWND w, const char* text) {
    Window* win = core_window(w);
    if (win == nullptr) return 0;
    win->title = text != nullptr ? text : "";
    // Only a native top-level window has a caption to update.
    if (win->native && win->parent == 0) backend().set_title(w, win->title.c_str());
    // A status control shows its text in its client area; other windows show
    // it in the caption only.
    if (win->class_key == kStatusClassName) invalidate(*win, nullptr, true);
    return 1;
}

std::int32_t GetWindowTextA(HWND w, char* buf, std::int32_t max) {
    const Window* win = core_window(w);
    // An unknown window still gets an empty string when a buffer is given.
    if (buf == nullptr || max <= 0) return 0;
    if (win == nullptr) {
        buf[0] = '\0';
        return 0;
    }
    // At most max-1 bytes are copied and the result is NUL-terminated; "Ready" with max 4 gives
    // "Rea" and returns 3.
    const std::size_t n = std::min(win->title.size(), static_cast<std::size_t>(max - 1));
    std::memcpy(buf, win->title.data(), n);
    buf[n] = '\0';
    return static_cast<std::int32_t>(n);
}

std::int32_t GetSystemMetrics(std::int32_t index) {
    std::int32_t w = 0, h = 0;
    // Only the screen width and height are known; every other index gives 0.
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
    backend().screen_size(w, h);
    return index == SM_CXSCREEN ? w : h;
}

LRESULT DefWindowProcA(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const Window* win = core_window(w);
    if (win == nullptr) return 0;
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the system command are masked off before comparing.
        if ((static_cast<UINT>(wp) & 0xFFF0u) == static_cast<UINT>(SC_CLOSE))
            SendMessageA(w, WM_CLOSE, 0, 0);
        return 0;
    case WM_RBUTTONUP: {
        // The context menu request carries screen coordinates: client origin (103,72) and a click
        // at (10,5) give (113,77).
        POINT o{0, 0};
        core_client_origin(w, o);
        SendMessageA(w, WM_CONTEXTMENU, static_cast<WPARAM>(w),
                     MAKELPARAM(o.x + GET_X_LPARAM(lp), o.y + GET_Y_LPARAM(lp)));
        return 0;
    }
    case WM_CONTEXTMENU:
        // A child leaves the request to its parent.
        if (win->parent != 0) return SendMessageA(win->parent, msg, wp, lp);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Running BeginPaint and EndPaint validates the region, so an unhandled WM_PAINT does not
        // stay pending.
        if (BeginPaint(w, &ps) != 0) EndPaint(w, &ps);
        return 0;
    }
    default:
        return 0;
    }
}

const CREATESTRUCTA* GetCreateStruct(LPARAM lp) {
    // Resolves only keys made with kPtrCreate, as create_window does for WM_CREATE.
    return static_cast<const CREATESTRUCTA*>(core_pointer(lp, kPtrCreate));
}

BOOL SetPropA(HWND w, const char* name, HANDLE value) {
    Window* win = core_window(w);
    if (win == nullptr || name == nullptr) return 0;
    // Property names are case-insensitive, and setting one again replaces its value.
    win->props[core_lower(name)] = value;
    return 1;
}

HANDLE GetPropA(HWND w, const char* name) {
    const Window* win = core_window(w);
    if (win == nullptr || name == nullptr) return 0;
    auto it = win->props.find(core_lower(name));
    return it == win->props.end() ? 0 : it->second;
}

// Returns the removed value, or 0 when there was none, which looks the same as a stored 0.
HANDLE RemovePropA(HWND w, const char* name) {
    Window* win = core_window(w);
    if (win == nullptr || name == nullptr) return 0;
    auto it = win->props.find(core_lower(name));
    if (it == win->props.end()) return 0;
    const HANDLE v = it->second;
    win->props.erase(it);
    return v;
}

}  // namespace plat
