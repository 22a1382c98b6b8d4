// Private to the Wayland backend (wayland/*.cpp): the backend object, its
// native-window and cursor records and the helpers its files share.
// Includes libwayland (client, egl, cursor), xkbcommon, EGL and the protocol
// headers wayland-scanner generates at build time; never include it from any
// other file.
// Depends on platform/backend.h, libwayland, xkbcommon, EGL, xdg-shell,
// xdg-decoration, pointer-constraints and relative-pointer (generated).
#pragma once

#include "platform/backend.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include "platform/wayland/shm.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// libdecor's objects (decor.cpp; libdecor.h is included there only).
struct libdecor;
struct libdecor_frame;
struct libdecor_configuration;

namespace plat::wl {

// A libdecor frame around a surface the backend draws itself (a message
// box, decor.cpp): the content keeps the size w x h (logical), the title bar
// shows the caption, and the frame's close button calls closed.
struct OwnFrame {
    libdecor_frame* frame = nullptr;
    wl_surface* surface = nullptr;
    xdg_toplevel* parent = nullptr;      // kept above it, once the frame's toplevel exists
    std::int32_t w = 1, h = 1;
    bool configured = false;
    std::function<void()> on_configure;  // after each configure was committed
    std::function<void()> on_close;
};

// One wl_output as the compositor describes it.
struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;      // the registry name
    std::int32_t scale = 1;      // integer buffer scale
    std::int32_t mode_w = 0, mode_h = 0;  // current mode, device pixels
};

// What 2-D drawing (the status bar, image buttons, a picture BitBlt into a
// window) goes into (child.cpp): a canvas of device pixels (logical size x
// the top-level's scale) that is copied into whichever of two shared-memory
// buffers the compositor is not holding when it is committed.  Pixels
// outside a shape are left transparent.
struct Canvas {
    bool dirty = false;                  // the canvas changed since the last commit
    bool state_dirty = false;            // input region or visibility to commit
    RECT damage{};                       // device pixels changed since the last commit
    std::int32_t scale_sent = 0;         // buffer scale last committed
    std::int32_t canvas_w = 0, canvas_h = 0;
    std::vector<std::uint32_t> canvas;   // premultiplied ARGB, device pixels
    bool shaped = false;                 // shape: the rectangles below
    std::vector<RECT> shape;             // window (= client) coordinates
    std::unique_ptr<ShmBuffer> buffers[2];
};

// A child window's own part (child.cpp): a wl_subsurface of its parent's
// surface, placed and sized in the parent's client coordinates (the logical
// coordinates of the surfaces), drawn in 2-D only.
struct ChildSurface : Canvas {
    wl_subsurface* subsurface = nullptr;
    std::int32_t x = 0, y = 0;           // in the parent's client area
    bool visible = false;
};

// One native window.  Top-level windows are xdg_toplevel surfaces and the GL
// picture goes to their own wl_surface; child windows (status bar, image
// buttons) are subsurfaces (child below).
//
// Sizes: the program sees logical pixels (the compositor's surface
// coordinates) and GL draws in device pixels: a window asked for as
// 800 x 600 has an 800 x 600 surface and client area wherever it is, and on
// an output of scale 2 an 1600 x 1200 GL buffer (buffer scale 2).  Mouse
// positions are surface coordinates.  logical_w/h are the surface's size
// (the client area); the GL buffer is logical * scale.
// A captioned window (WS_CAPTION: title bar and border).
inline bool is_caption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }
// A window the user may resize (WS_THICKFRAME: a sizing border).
inline bool is_sizable(DWORD style) { return (style & WS_THICKFRAME) != 0; }

struct NativeWin {
    HWND hwnd = 0;
    HWND parent = 0;
    DWORD style = 0;
    bool full_screen = false;
    std::string title;
    HCURSOR cursor = 0;

    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    // A window framed by libdecor (decor.cpp) has its role objects inside
    // the frame: xdg and toplevel above stay null.
    libdecor_frame* frame = nullptr;
    bool shown = false;        // the xdg role objects exist
    bool configured = false;   // the first configure of the role objects was acked
    std::int32_t want_w = 1, want_h = 1;        // size the program asked for (logical)
    std::int32_t logical_w = 1, logical_h = 1;  // the surface's size (logical)
    std::int32_t scale = 1;                     // buffer scale in use
    bool scale_sent = false;                    // set_buffer_scale sent for scale
    // The compositor fixes the size (full screen, maximized, tiled).
    bool constrained = false;
    // The configure being received (xdg_toplevel.configure, then
    // xdg_surface.configure applies it).
    std::int32_t pending_w = 0, pending_h = 0;
    bool pending_constrained = false;
    bool pending_full_screen = false;
    std::vector<wl_output*> outputs;  // outputs the surface is on

    // OpenGL
    std::int32_t format = 0;
    wl_egl_window* egl_window = nullptr;
    EGLSurface egl_surface = EGL_NO_SURFACE;

    std::unique_ptr<ChildSurface> child;  // child windows only
    // A top-level window without GL that the program draws in 2-D (a splash
    // painted with BitBlt) or shapes: made on the first drawing or shape.
    std::unique_ptr<Canvas> picture;

    std::int32_t client_w() const { return logical_w; }
    std::int32_t client_h() const { return logical_h; }
    std::int32_t buffer_w() const { return logical_w * scale; }  // GL buffer, device pixels
    std::int32_t buffer_h() const { return logical_h * scale; }
};

// A native cursor: a theme cursor by name (drawn at the output's scale) or
// an image of our own in a shared-memory buffer.
struct NativeCursor {
    std::vector<std::string> names;  // theme cursor names, in order of preference
    wl_buffer* buffer = nullptr;     // image cursor
    std::int32_t width = 0, height = 0, hot_x = 0, hot_y = 0;
};

class WaylandBackend;

// Compiles the keymap a wl_keyboard sent (an xkb text keymap in fd, which is
// closed) and makes it and a fresh state the current ones, releasing the old;
// leaves them as they were when the keymap cannot be read or compiled.  The
// context is made on first use.  (input.cpp)
void load_keymap(std::uint32_t format, int fd, std::uint32_t size, xkb_context*& context,
                 xkb_keymap*& keymap, xkb_state*& state);

// Key repeat, which a Wayland client makes itself at the rate and delay the
// compositor gives (wl_keyboard.repeat_info; rate 0: no repeat): the last key
// pressed that the keymap says repeats, until it is released.  (input.cpp)
class KeyRepeat {
public:
    void info(std::int32_t rate, std::int32_t delay);
    // A key (xkb key code) went down or up.
    void key(xkb_keymap* keymap, std::uint32_t code, bool press);
    void stop() { key_ = 0; }
    // Milliseconds until the next repeat is due (-1: none).
    std::int32_t wait_ms() const;
    // The key whose repeat is due now, the next one scheduled (0: none due).
    // One repeat per call, never a burst after a stall.
    std::uint32_t due();

private:
    std::int32_t rate_ = 25, delay_ = 600;
    std::uint32_t key_ = 0;
    std::chrono::steady_clock::time_point next_{};
};

// The listener data of a window's xdg objects: the backend and the window's
// handle (events may arrive for a window already destroyed: its handle is
// then simply unknown).  Kept while the backend lives.
struct WinRef {
    WaylandBackend* backend;
    HWND hwnd;
};

class WaylandBackend final : public Backend {
public:
    WaylandBackend() = default;
    ~WaylandBackend() override;
    // Connects (WAYLAND_DISPLAY) and binds the globals; false when no
    // compositor with xdg-shell answers.
    bool start();

    const char* name() const override { return "wayland"; }
    bool has_display() const override { return true; }
    void screen_size(std::int32_t& w, std::int32_t& h) override;

    bool create_window(HWND hwnd, const NativeWindowSpec& desc) override;
    void destroy_window(HWND hwnd) override;
    void show_window(HWND hwnd, bool show) override;
    void set_title(HWND hwnd, const char* utf8) override;
    void move_window(HWND hwnd, std::int32_t x, std::int32_t y, std::int32_t w,
                     std::int32_t h) override;
    bool window_rect(HWND hwnd, RECT& outer, POINT& client_origin) override;
    bool client_size(HWND hwnd, std::int32_t& w, std::int32_t& h) override;
    bool drawable_size(HWND hwnd, std::int32_t& w, std::int32_t& h) override;
    void set_shape(HWND hwnd, const RECT* rects, std::int32_t n) override;
    void set_cursor(HWND hwnd, HCURSOR cursor) override;
    void set_focus(HWND) override {}

    // 2-D drawing into child windows (child.cpp); top-level windows are GL's.
    void fill_rect(HWND hwnd, const RECT& r, COLORREF color) override;
    void draw_line(HWND hwnd, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                   std::int32_t y1, COLORREF color) override;
    void draw_text(HWND hwnd, const RECT& r, const char* utf8, COLORREF color) override;
    void put_image(HWND hwnd, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   const std::uint32_t* pixels, std::int32_t stride_pixels) override;
    void flush() override;

    std::uintptr_t stock_cursor(std::uintptr_t id) override;
    std::uintptr_t image_cursor(std::int32_t w, std::int32_t h, std::int32_t hot_x,
                                std::int32_t hot_y, const std::uint32_t* argb) override;
    void set_icon(HWND, std::int32_t, std::int32_t, const std::uint32_t*) override {}

    bool get_cursor_pos(POINT& p) override;
    void set_cursor_pos(std::int32_t x, std::int32_t y) override;  // lock.cpp
    bool grab_pointer(HWND hwnd) override;
    void ungrab_pointer() override;
    HWND focus_window() override { return keyboard_focus_; }

    bool next_event(NativeEvent& ev) override;
    void wait_events(std::int32_t timeout_ms) override;

    // A box of its own (msgbox.cpp); modal: see held_back.
    std::int32_t message_box(const char* text, const char* caption, UINT style) override;

    std::int32_t pixel_format_count() override;
    bool describe_pixel_format(std::int32_t format, PIXELFORMATDESCRIPTOR& out) override;
    bool set_pixel_format(HWND hwnd, std::int32_t format) override;
    void* create_context(HWND hwnd) override;
    bool make_current(HWND hwnd, void* ctx) override;
    void delete_context(void* ctx) override;
    bool swap_buffers(HWND hwnd) override;

    // ---- shared by the backend's files (the listeners are plain functions
    // that reach the backend through their data pointer)
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    std::uint32_t compositor_version = 0;
    wl_shm* shm = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zxdg_decoration_manager_v1* decoration_manager = nullptr;
    zwp_pointer_constraints_v1* constraints = nullptr;             // free look (lock.cpp)
    zwp_relative_pointer_manager_v1* relative_manager = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t seat_version = 0;
    std::vector<std::unique_ptr<Output>> outputs;

    // Ends the program when the connection is gone or broken (one line on
    // standard error, exit code 1); returns otherwise.
    void check_connection();
    // Reads and dispatches what the compositor sent, waiting at most
    // timeout_ms (0: not at all, -1: forever) for something to arrive.
    void pump(std::int32_t timeout_ms);

    NativeWin* find(HWND hwnd);
    NativeWin* by_surface(wl_surface* s);
    Output* output_of(wl_output* o);
    // The scale a window's surface should have: the largest of the outputs
    // it is on, else the largest of all outputs.
    std::int32_t scale_for(const NativeWin& w) const;
    // Applies a new scale or logical size: the GL buffer follows, and the
    // core hears of a new client size.
    void resized(NativeWin& w, std::int32_t logical_w, std::int32_t logical_h,
                 std::int32_t scale);
    // The end of a configure, with xdg-shell's or libdecor's frame: the first
    // one gives the window its first Expose, and without GL (which commits
    // with each frame) the surface is committed at once.
    void configure_done(NativeWin& w, bool first);
    void push(const NativeEvent& ev);

    // Message boxes (msgbox.cpp).  While one is up (modal_boxes > 0), push()
    // drops what held_back() says: pointer and keyboard input for the
    // program's windows, except the release of a button held since before
    // the box opened (modal_buttons), and their close requests.
    std::int32_t modal_boxes = 0;
    WPARAM modal_buttons = 0;
    bool held_back(const NativeEvent& ev);

    // Input (input.cpp)
    void seat_capabilities(std::uint32_t caps);
    void release_input();
    void pointer_enter(std::uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y);
    void pointer_leave(wl_surface* s);
    void pointer_motion(std::uint32_t time, wl_fixed_t x, wl_fixed_t y);
    void pointer_button(std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                        std::uint32_t state);
    void keyboard_keymap(std::uint32_t format, int fd, std::uint32_t size);
    void keyboard_enter(wl_surface* s);
    void keyboard_leave(wl_surface* s);
    void keyboard_key(std::uint32_t time, std::uint32_t key, std::uint32_t state);
    void keyboard_modifiers(std::uint32_t depressed, std::uint32_t latched,
                            std::uint32_t locked, std::uint32_t group);
    void keyboard_repeat_info(std::int32_t rate, std::int32_t delay);
    // Shows the cursor of the window under the pointer.
    void apply_cursor();
    // Milliseconds until the next key repeat is due (-1: none).
    std::int32_t repeat_wait_ms() const;
    // Queues the key repeats that are due.
    void run_repeat();
    void forget_window_input(HWND hwnd);
    // The program moves top-level window w while the left button pressed on
    // it is held (a drag by the window's body): the move is handed to the
    // compositor (xdg_toplevel.move), and the program sees the button go up.
    // False when there is no such press.
    bool hand_over_move(NativeWin& w);

    // Child windows (child.cpp)
    bool create_child(HWND hwnd, const NativeWindowSpec& desc);
    void destroy_child(NativeWin& w);
    void show_child(NativeWin& w, bool show);
    void move_child(NativeWin& w, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height);
    // Commits the canvases (children's and top-level windows' pictures)
    // that changed and are on the screen (one whose two buffers are both
    // held by the compositor waits for a later call).
    void commit_canvases();
    void commit_canvas(NativeWin& w, Canvas& c);
    // The top-level window's size or scale changed: its picture and its
    // children's canvases follow.
    void refit_canvases(NativeWin& top, bool new_scale);
    // The canvas 2-D drawing on hwnd goes into: a child's, or a top-level
    // window's picture (made now; none while the window has GL).
    Canvas* canvas_of(NativeWin& w);
    // The top-level window of hwnd (itself for a top-level window), and
    // where hwnd's client area lies in the top-level's client area.
    NativeWin* top_of(HWND hwnd);
    POINT offset_in_top(HWND hwnd);

    // Capture (capture.cpp): the pointer message msg at pointer_pos_ in
    // pointer_focus_, given to the capture window while there is one.
    void deliver_pointer(UINT msg, std::uint32_t time);
    // After each dispatch of what the compositor sent: a capture window
    // whose pointer has left all the program's surfaces hears of it.
    void pointer_settle();
    // Queues pointer message msg for target at client point client (in_top:
    // the same point in its top-level window), with the held buttons and
    // modifiers; time 0 lets the core stamp it.
    void push_pointer(HWND target, UINT msg, POINT client, POINT in_top, std::uint32_t time);

    // Free look (lock.cpp): the pointer locked on a window and moved by
    // relative motion where other window systems warp it.
    void start_relative_pointer();  // once the seat's pointer exists
    void stop_relative_pointer();   // before the seat's pointer goes
    // Ends free look; hint: leave the pointer where the program saw it.
    void end_free_look(bool hint);
    // Pointer motion to hwnd at surface coordinates x, y: the client
    // position to report (counted from the last one while a lock is asked
    // for but not holding).
    POINT free_look_motion(HWND hwnd, wl_fixed_t x, wl_fixed_t y);
    void free_look_relative(std::uint32_t time, wl_fixed_t dx, wl_fixed_t dy);
    void free_look_locked(bool locked);
    // next_event hands ev to the core; swap_buffers ends a frame of hwnd.
    void free_look_handed(const NativeEvent& ev);
    void free_look_frame(HWND hwnd);

    // Client-side frames (decor.cpp): libdecor draws them where the
    // compositor does not (no xdg-decoration; KVX_WAYLAND_DECORATIONS=client
    // or =server decides instead).
    bool wants_client_decorations() const;
    // The size limits of a plain xdg_toplevel (min = max = the program's
    // size for windows without a sizing border); applied on the next commit.
    void declare_size_limits(NativeWin& w);
    // The same for a libdecor frame's content (decor.cpp).
    void fix_frame_size(NativeWin& w);
    // Frames f.surface with libdecor (the title, the app id) and maps it;
    // false where frames are not wanted or libdecor is missing (decor.cpp).
    bool frame_own_surface(OwnFrame& f, const char* title, const char* app_id);
    void own_frame_resized(OwnFrame& f);  // after f.w or f.h changed
    void destroy_own_frame(OwnFrame& f);
    // Gives w its role through a libdecor frame and maps it; false when the
    // window takes the plain xdg-shell path (frames not wanted, no libdecor).
    bool show_decorated(NativeWin& w);
    void decorated_configure(NativeWin& w, libdecor_configuration* c);
    void decorated_resized(NativeWin& w);  // after the program's MoveWindow
    void decorated_title(NativeWin& w);
    void destroy_decorated(NativeWin& w);
    void end_decorations();  // at the end, before the connection closes
    // The xdg_toplevel inside w's libdecor frame (null without one): the
    // parent of a message box (msgbox.cpp).
    xdg_toplevel* decorated_toplevel(NativeWin& w);

    // Surfaces (backend.cpp)
    void surface_enter(wl_surface* s, wl_output* o);
    void surface_leave(wl_surface* s, wl_output* o);
    void toplevel_configure(NativeWin& w, std::int32_t width, std::int32_t height,
                            wl_array* states);
    void surface_configure(NativeWin& w, std::uint32_t serial);
    void toplevel_close(NativeWin& w);

private:
    bool load_egl();
    void load_formats();
    void destroy_roles(NativeWin& w);
    void destroy_gl(NativeWin& w);
    wl_cursor_theme* theme_for(std::int32_t scale);
    WinRef* ref_for(HWND hwnd);

    std::map<HWND, std::unique_ptr<NativeWin>> wins_;
    std::map<HWND, std::unique_ptr<WinRef>> refs_;
    std::unordered_map<wl_surface*, HWND> by_surface_;
    std::deque<NativeEvent> events_;
    std::string app_id_;

    // EGL
    EGLDisplay egl_ = EGL_NO_DISPLAY;
    bool egl_tried_ = false;
    bool formats_loaded_ = false;
    std::vector<EGLConfig> formats_;  // index + 1 = format number
    std::set<EGLContext> contexts_;
    EGLContext current_ = EGL_NO_CONTEXT;
    PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC create_window_surface_ = nullptr;

    // Pointer
    wl_pointer* pointer_ = nullptr;
    zwp_relative_pointer_v1* relative_pointer_ = nullptr;
    double abs_x_ = 0, abs_y_ = 0;  // the last pointer motion, surface coordinates
    struct FreeLook {
        HWND hwnd = 0;                          // the window holding the pointer
        zwp_locked_pointer_v1* lock = nullptr;  // asked for (one-shot)
        bool active = false;                    // the compositor holds the pointer
        bool handed = false;                    // a move went to the core since set_cursor_pos
        double x = 0, y = 0;                    // where the pointer stands (client)
    };
    FreeLook look_;

    // libdecor (decor.cpp), started with the first framed window.
    libdecor* decor_context();  // made on the first call; null when it cannot be had
    libdecor* decor_ = nullptr;
    bool decor_tried_ = false;
    std::uint32_t pointer_serial_ = 0;
    HWND pointer_focus_ = 0;
    POINT pointer_pos_{};      // client (surface) coordinates in pointer_focus_
    bool pointer_known_ = false;
    WPARAM buttons_ = 0;       // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON held
    // The left button's last press (its serial) and whether it was handed
    // to the compositor for a move, whose release then is not the program's.
    std::uint32_t left_press_serial_ = 0;
    bool left_handed_over_ = false;
    HWND grab_ = 0;
    bool pointer_gone_ = false;  // left our surfaces, not yet told to the capture window
    POINT last_top_pos_{};       // the pointer's last place in its top-level's client area
    HWND last_top_ = 0;          // that top-level window
    POINT grab_last_{};          // its last place in the capture window's top-level
    wl_surface* cursor_surface_ = nullptr;
    std::map<std::int32_t, wl_cursor_theme*> themes_;  // by scale
    std::vector<std::unique_ptr<NativeCursor>> cursors_;
    std::map<std::uintptr_t, std::uintptr_t> stock_cursors_;  // stock id -> cursor

    // Keyboard
    wl_keyboard* keyboard_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* xkb_state_ = nullptr;
    HWND keyboard_focus_ = 0;
    bool key_down_[256] = {};
    KeyRepeat repeat_;
    void emit_key(std::uint32_t keycode, bool press, std::uint32_t time);
    WPARAM modifier_state() const;
};

}  // namespace plat::wl
