// Tests of the X11 backend: the keyboard translation tables, and the backend
// itself on a real X server (Xvfb, no window manager): GL formats and
// contexts, windows and their placement, input events, capture, shapes,
// drawing, cursors, message boxes answered with xdotool, and the error and
// lost-connection handlers.
// The portable headers and GoogleTest come before X's, whose macros (None,
// Expose, Bool...) would break them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/core/keys.h"
#include "tests/support/private_xserver.h"

namespace {
// Named here, before the X headers, because Xlib defines Expose as a macro: after those includes
// NativeEvent::Expose would be rewritten, so the expose test uses this constant instead.
constexpr plat::NativeEvent::Kind kExposeEvent = plat::NativeEvent::Expose;
}  // namespace

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

// Passed to posix_spawn so the answering shells inherit the environment, including the DISPLAY
// that SetUpTestSuite points at the private server.
extern char** environ;

namespace {

using namespace plat;

// ------------------------------------------------------------------ pure tables
TEST(X11Keys, KeysymsMapToVirtualKeys) {
    // One keysym with the virtual key it must translate to; a vk of 0 means the keysym has no
    // translation.
    struct Case {
        unsigned long keysym;
        WPARAM vk;
    };
    // Lower and upper case letters both give the upper-case letter code, keypad keys share the
    // codes of their main-block twins (KP_Enter gives VK_RETURN, KP_Home gives VK_HOME), and the
    // last three rows check that a dead key, VoidSymbol and a function key past F24 all give 0.
    const Case cases[] = {
        {XK_a, 'A'},          {XK_z, 'Z'},           {XK_Q, 'Q'},
        {XK_0, '0'},          {XK_9, '9'},           {XK_Escape, VK_ESCAPE},
        {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_Tab, VK_TAB},
        {XK_ISO_Left_Tab, VK_TAB}, {XK_BackSpace, VK_BACK}, {XK_space, VK_SPACE},
        {XK_Left, VK_LEFT},   {XK_Up, VK_UP},        {XK_Right, VK_RIGHT},
        {XK_Down, VK_DOWN},   {XK_Insert, VK_INSERT}, {XK_Delete, VK_DELETE},
        {XK_Home, VK_HOME},   {XK_End, VK_END},      {XK_Prior, VK_PRIOR},
        {XK_Next, VK_NEXT},   {XK_F1, VK_F1},        {XK_F10, VK_F10},
        {XK_F12, VK_F12},     {XK_F24, VK_F24},      {XK_Shift_L, VK_SHIFT},
        {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
        {XK_Alt_L, VK_MENU},  {XK_Alt_R, VK_MENU},   {XK_KP_0, VK_NUMPAD0},
        {XK_KP_9, VK_NUMPAD0 + 9}, {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT},
        {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Decimal, VK_DECIMAL},
        {XK_KP_Home, VK_HOME}, {XK_KP_Left, VK_LEFT}, {XK_KP_Delete, VK_DELETE},
        {XK_semicolon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS}, {XK_comma, VK_OEM_COMMA},
        {XK_minus, VK_OEM_MINUS}, {XK_period, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2},
        {XK_grave, VK_OEM_3}, {XK_bracketleft, VK_OEM_4}, {XK_backslash, VK_OEM_5},
        {XK_bracketright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7}, {XK_less, VK_OEM_102},
        {XK_Pause, VK_PAUSE}, {XK_Caps_Lock, VK_CAPITAL}, {XK_Num_Lock, VK_NUMLOCK},
        {XK_Print, VK_SNAPSHOT}, {XK_Super_L, VK_LWIN}, {XK_Menu, VK_APPS},
        {XK_dead_acute, 0},   {XK_VoidSymbol, 0},    {XK_F25, 0},
    };
    // On failure the keysym is printed in hex, the form in which keysyms are listed in
    // keysymdef.h.
    for (const Case& c : cases)
        EXPECT_EQ(plat::keysym_to_vk(static_cast<std::uint32_t>(c.keysym)), c.vk)
            << "keysym 0x" << std::hex << c.keysym;
}

// Translation by key position: each scan code is paired with the key expected at that place. Codes
// such as 1, 14, 28, 42, 57 and 0 must give 0, so only the letter, digit and punctuation places
// translate this way.
TEST(X11Keys, KeysOfOtherLayoutsMapByTheirPlace) {
    struct Case {
        std::uint32_t scan;
        WPARAM vk;
    };
    // Place 86 gives VK_OEM_102, the same key that XK_less gives in the keysym table above.
    const Case cases[] = {
        {2, '1'},  {10, '9'},  {11, '0'},  {16, 'Q'},  {25, 'P'},          {30, 'A'},
        {38, 'L'}, {44, 'Z'},  {50, 'M'},  {12, VK_OEM_MINUS}, {13, VK_OEM_PLUS},
        {26, VK_OEM_4}, {39, VK_OEM_1}, {41, VK_OEM_3}, {43, VK_OEM_5}, {53, VK_OEM_2},
        {86, VK_OEM_102}, {1, 0},  {14, 0},   {28, 0},  {42, 0},  {57, 0},  {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::scan_code_to_vk(c.scan), c.vk) << "scan code " << c.scan;
}

// key_message picks the message from the key, the press/release flag and the alt flag.
TEST(X11Keys, AltAndF10GiveSystemKeyMessages) {
    struct Case {
        WPARAM vk;
        bool press, alt;
        UINT msg;
    };
    // With alt, any press or release becomes a system message (VK_F1 + 3 included); F10 is a
    // system key even without alt, while VK_F1 + 8 without alt stays plain; VK_MENU itself gives a
    // system press without the alt flag and a system release with it.
    const Case cases[] = {
        {'A', true, false, WM_KEYDOWN},       {'A', false, false, WM_KEYUP},
        {'A', true, true, WM_SYSKEYDOWN},     {'A', false, true, WM_SYSKEYUP},
        {VK_F1 + 3, true, true, WM_SYSKEYDOWN},   {VK_F10, true, false, WM_SYSKEYDOWN},
        {VK_F10, false, false, WM_SYSKEYUP},  {VK_F1 + 8, true, false, WM_KEYDOWN},
        {VK_MENU, true, false, WM_SYSKEYDOWN}, {VK_MENU, false, true, WM_SYSKEYUP},
        {VK_ESCAPE, true, false, WM_KEYDOWN},
    };
    // The failure message prints all three inputs, so a wrong case in the table can be found from
    // the log alone.
    for (const Case& c : cases)
        EXPECT_EQ(plat::key_message(c.vk, c.press, c.alt), c.msg)
            << "vk " << c.vk << " press " << c.press << " alt " << c.alt;
}

// Worked values: 30 is 0x1E, which lands in bits 16-23, and the low word is a repeat count of 1,
// giving 0x001E0001. The second argument adds bit 30 (0x40000000), the second and third together
// add bits 30 and 31 (0xC0000000), and the fourth adds bit 29 (0x20000000), here with 45 = 0x2D.
TEST(X11Keys, KeyLparamCarriesScanCodeAndTransitionBits) {
    EXPECT_EQ(static_cast<std::uint32_t>(plat::key_lparam(30, false, false, false)), 0x001E0001u);
    EXPECT_EQ(static_cast<std::uint32_t>(plat::key_lparam(30, true, false, false)), 0x401E0001u);
    EXPECT_EQ(static_cast<std::uint32_t>(plat::key_lparam(30, true, true, false)), 0xC01E0001u);
    EXPECT_EQ(static_cast<std::uint32_t>(plat::key_lparam(45, false, false, true)), 0x202D0001u);
    // 0x1FF keeps only its low byte 0xFF: the scan code field is 8 bits wide and the extra bit
    // does not spill into bit 24.
    EXPECT_EQ(static_cast<std::uint32_t>(plat::key_lparam(0x1FF, false, false, false)),
              0x00FF0001u);
}

// ------------------------------------------------------------------ the backend on a server
constexpr DWORD kWindowed = 0x96CA0000;    // the library's windowed form
constexpr DWORD kFullScreen = 0x96880000;  // the library's full-screen form

// The pixel format request used by most tests: it asks 32 for colour, alpha, accumulation, depth,
// stencil and aux buffers, so choose_pixel_format has to settle for the nearest format. The first
// format test expects 24 colour bits back on this 24-bit screen.
PIXELFORMATDESCRIPTOR library_request() {
    PIXELFORMATDESCRIPTOR p{};
    p.nSize = 40;
    p.nVersion = 1;
    p.dwFlags = 0x1067;
    p.iPixelType = PFD_TYPE_RGBA;
    p.cColorBits = p.cAlphaBits = p.cAccumBits = p.cDepthBits = p.cStencilBits = 32;
    p.cAuxBuffers = 32;
    p.iLayerType = 1;
    return p;
}

// The PID suffix keeps titles apart from other test processes that share a server, and lets
// find_by_name and xdotool's anchored name regex match exactly one window.
std::string unique_title(const char* what) {
    return std::string("kvx-x11-") + what + "-" + std::to_string(getpid());
}

// Runs a shell command with a time limit; its exit status.
int run(const std::string& cmd) {
    // system() returns a wait status, so the exit code is unpacked. timeout ends a hung xdotool
    // after 20 s with a non-zero status, and a shell killed by a signal gives -1.
    const int rc = std::system(("timeout 20 " + cmd).c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A 32-bit CARDINAL property's value, -1 when the window has none.
long cardinal(Display* d, ::Window w, const char* name) {
    // Reads at most one 32-bit item of type CARDINAL; a missing property, or any mismatch in type,
    // format or item count, leaves the result at -1.
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = nullptr;
    long v = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &n, &left, &data) == Success &&
        type == XA_CARDINAL && format == 32 && n == 1 && data != nullptr)
        v = reinterpret_cast<long*>(data)[0];
    // Freed whenever XGetWindowProperty allocated it, even when the checks above rejected the
    // value.
    if (data != nullptr) XFree(data);
    return v;
}

// What every top-level window of the program carries: WM_DELETE_WINDOW and
// _NET_WM_PING among its protocols, the program's PID and the host it runs on.
void expect_top_level_properties(Display* d, ::Window w) {
    // The protocols must equal exactly these two atoms in this order; vector equality also fails
    // on any extra protocol.
    Atom* protocols = nullptr;
    int np = 0;
    ASSERT_TRUE(XGetWMProtocols(d, w, &protocols, &np));
    const std::vector<Atom> got(protocols, protocols + np);
    XFree(protocols);
    EXPECT_EQ(got, (std::vector<Atom>{XInternAtom(d, "WM_DELETE_WINDOW", False),
                                      XInternAtom(d, "_NET_WM_PING", False)}));
    EXPECT_EQ(cardinal(d, w, "_NET_WM_PID"), static_cast<long>(getpid()));
    char host[256] = {};
    // size - 1 keeps the zeroed last byte as a terminator even if the host name is truncated.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    XTextProperty machine{};
    ASSERT_TRUE(XGetWMClientMachine(d, w, &machine));
    // The text property is built from its length (nitems) rather than read up to a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
    XFree(machine.value);
}

// One private server, one backend and one probe connection are shared by every test of the suite;
// the probe is a second client that watches the backend's windows from outside, as another program
// would.
class X11Backend : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string display;
        // start_private_server returns 0 when no server could be started; the statics then stay
        // null and SetUp fails each test with a message instead of crashing.
        server_ = testx::start_private_server(display, "1280x1024x24");
        if (server_ == 0) return;
        setenv("DISPLAY", display.c_str(), 1);  // for the backend, the probe and xdotool
        // Held as a raw static pointer so it outlives single tests; TearDownTestSuite deletes it.
        backend_ = make_x11_backend().release();
        // Opened only after DISPLAY is set, so it reaches the same private server as the backend.
        probe_ = XOpenDisplay(nullptr);
    }
    static void TearDownTestSuite() {
        // The backend is deleted before the probe is closed; the server itself is left running.
        delete backend_;
        backend_ = nullptr;
        if (probe_ != nullptr) XCloseDisplay(probe_);
        probe_ = nullptr;
        // The server stays up until the process ends (it dies with it): the
        // layer's own backend, made while message boxes ran, is still
        // connected to it and closes its connection at exit.
    }
    // Each test starts from an empty queue, so wait_for cannot match an event left over from an
    // earlier test.
    void SetUp() override {
        ASSERT_NE(server_, 0) << "no private X server (Xvfb) started";
        ASSERT_NE(backend_, nullptr) << "the X11 backend did not start";
        ASSERT_NE(probe_, nullptr);
        drain();
    }
    void TearDown() override {
        // made_ can hold handles the test already destroyed (for example through a destroyed
        // parent); these tests rely on a second destroy being harmless.
        for (HWND h : made_) backend_->destroy_window(h);
        drain();
    }

    Backend& b() { return *backend_; }

    // Handles are chosen here, not by the backend: a static counter starting after 0x7000 gives
    // each window of the whole run a fresh handle. A failed create_window is reported, but the
    // handle is still returned and tracked for TearDown.
    HWND make(const char* title, DWORD style, std::int32_t x, std::int32_t y, std::int32_t w,
              std::int32_t h, HWND parent = 0, bool visible = true, bool full_screen = false) {
        static HWND next = 0x7000;
        const HWND hwnd = ++next;
        NativeWindowSpec desc;
        desc.parent = parent;
        desc.x = x;
        desc.y = y;
        desc.width = w;
        desc.height = h;
        desc.style = style;
        desc.title = title;
        desc.class_name = "KvxTest";
        desc.visible = visible;
        desc.full_screen = full_screen;
        EXPECT_TRUE(b().create_window(hwnd, desc));
        made_.push_back(hwnd);
        return hwnd;
    }

    // A round trip on the backend's connection: the server has done all it asked.
    void sync() {
        // The probe's own round trip follows, so whatever the tests read next through the probe
        // already reflects the backend's requests.
        POINT p{};
        b().get_cursor_pos(p);
        XSync(probe_, False);
    }

    // Discards only what is queued now; it never blocks, so events still in flight can arrive
    // afterwards.
    void drain() {
        NativeEvent ev;
        while (b().next_event(ev)) {
        }
    }

    // Pumps the backend until an event satisfies pred (or time runs out).
    bool wait_for(const std::function<bool(const NativeEvent&)>& pred, NativeEvent& out,
                  int timeout_ms = 2000) {
        // Every event that does not match is consumed and lost, so a test waiting for a second
        // event must not have waited past it first; between passes wait_events blocks for up to 20
        // ms.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            NativeEvent ev;
            while (b().next_event(ev))
                if (pred(ev)) {
                    out = ev;
                    return true;
                }
            b().wait_events(20);
        }
        return false;
    }
    // Matches an input message of one window, e.g. WM_KEYDOWN for w, ignoring other windows' input
    // and non-input events.
    bool wait_input(HWND h, UINT message, NativeEvent& out, int timeout_ms = 2000) {
        return wait_for(
            [&](const NativeEvent& e) {
                return e.kind == NativeEvent::Input && e.hwnd == h && e.msg.message == message;
            },
            out, timeout_ms);
    }

    // The top-level X window whose WM_NAME is title (the probe's view).
    ::Window find_by_name(const std::string& title) {
        ::Window root = DefaultRootWindow(probe_), r = 0, p = 0, *kids = nullptr;
        unsigned n = 0;
        ::Window found = 0;
        // Settles the probe's own requests before the tree is read. Only the root's direct
        // children are searched; with no window manager nothing reparents top-level windows.
        XSync(probe_, False);
        if (!XQueryTree(probe_, root, &r, &p, &kids, &n)) return 0;
        // The first match wins and ends the loop; 0 means no child of the root has that WM_NAME.
        for (unsigned i = 0; i < n && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(probe_, kids[i], &name) && name != nullptr) {
                if (title == name) found = kids[i];
                XFree(name);
            }
        }
        if (kids != nullptr) XFree(kids);
        return found;
    }

    // pid of the private X server; 0 means none was started.
    static pid_t server_;
    static Backend* backend_;
    static Display* probe_;
    // Every window this test made through make(), destroyed in TearDown.
    std::vector<HWND> made_;
};

pid_t X11Backend::server_ = 0;
Backend* X11Backend::backend_ = nullptr;
Display* X11Backend::probe_ = nullptr;

// Choosing twice must give the same number, so a format number stays valid between calls.
TEST_F(X11Backend, ClosestFormatForTheLibraryRequestAndDescription) {
    const PIXELFORMATDESCRIPTOR want = library_request();
    const std::int32_t f = choose_pixel_format(b(), want);
    ASSERT_GT(f, 0);
    EXPECT_EQ(choose_pixel_format(b(), want), f) << "the numbering is stable";
    PIXELFORMATDESCRIPTOR d{};
    ASSERT_TRUE(b().describe_pixel_format(f, d));
    EXPECT_EQ(d.nSize, 40);
    EXPECT_EQ(d.cColorBits, 24);
    EXPECT_GE(d.cDepthBits, 24);
    // The request asks 32 bits of both depth and stencil; the chosen format must keep at least 8
    // stencil bits even if that costs depth bits.
    EXPECT_GE(d.cStencilBits, 8) << "a missing stencil buffer is worse than a smaller depth";
    EXPECT_EQ(d.cAlphaBits, 8);
    EXPECT_GT(d.cAccumBits, 0);
    EXPECT_NE(d.dwFlags & PFD_DOUBLEBUFFER, 0u);
    EXPECT_NE(d.dwFlags & PFD_DRAW_TO_WINDOW, 0u);
    EXPECT_NE(d.dwFlags & PFD_SUPPORT_OPENGL, 0u);

    // Double buffering is a requirement, a single-buffered request prefers one.
    PIXELFORMATDESCRIPTOR single = want;
    // A request without PFD_DOUBLEBUFFER, asking no accumulation, aux or stencil bits.
    single.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    single.cAccumBits = single.cAuxBuffers = single.cStencilBits = 0;
    const std::int32_t s = choose_pixel_format(b(), single);
    ASSERT_GT(s, 0);
    ASSERT_TRUE(b().describe_pixel_format(s, d));
    EXPECT_EQ(d.dwFlags & PFD_DOUBLEBUFFER, 0u);
    // With 0 accumulation bits asked, the format with the fewest accumulation bits is taken.
    EXPECT_EQ(d.cAccumBits, 0) << "nothing asked, the smallest wins";

    PIXELFORMATDESCRIPTOR index = want;
    // Any pixel type other than RGBA, here 1, finds no format and gives 0.
    index.iPixelType = 1;  // colour index
    EXPECT_EQ(choose_pixel_format(b(), index), 0);
    // Format numbers start at 1, so 0 is never valid, and a number far beyond pixel_format_count
    // is refused.
    EXPECT_FALSE(b().describe_pixel_format(0, d));
    EXPECT_FALSE(b().describe_pixel_format(100000, d));
}

// The backend reads the formats' attributes in bulk through
// glXChooseFBConfig; here they are read the plain way, every attribute of every configuration on the
// probe's connection, and must come out the same, in the same order.
std::string describe_fields(const PIXELFORMATDESCRIPTOR& d) {
    // 200 bytes is room for all the fields; snprintf would truncate rather than overflow.
    char s[200];
    std::snprintf(s, sizeof s,
                  "flags %#lx rgb %d/%d/%d a %d shifts %d/%d/%d/%d colour %d accum %d/%d/%d/%d=%d "
                  "depth %d stencil %d aux %d",
                  static_cast<unsigned long>(d.dwFlags), d.cRedBits, d.cGreenBits, d.cBlueBits,
                  d.cAlphaBits, d.cRedShift, d.cGreenShift, d.cBlueShift, d.cAlphaShift,
                  d.cColorBits, d.cAccumRedBits, d.cAccumGreenBits, d.cAccumBlueBits,
                  d.cAccumAlphaBits, d.cAccumBits, d.cDepthBits, d.cStencilBits, d.cAuxBuffers);
    return s;
}

// The backend's format count and the description of each numbered format must match this
// independent enumeration, config by config and in the same order.
TEST_F(X11Backend, FormatsAreTheWindowConfigurationsOfTheRootDepthReadOneByOne) {
    const std::int32_t count = b().pixel_format_count();
    Display* d = probe_;
    const int screen = DefaultScreen(d);
    int n = 0;
    // The server's own order of configurations; format i is the i-th configuration that passes the
    // filter below.
    GLXFBConfig* all = glXGetFBConfigs(d, screen, &n);
    ASSERT_NE(all, nullptr);
    // A failed attribute query reads as 0, which makes the filter below drop the configuration.
    auto get = [&](GLXFBConfig c, int a) {
        int v = 0;
        return glXGetFBConfigAttrib(d, c, a, &v) == Success ? v : 0;
    };
    // The position of a mask's lowest set bit, e.g. 0xFF0000 gives 16; a zero mask gives 0, since
    // countr_zero(0) would be the full width of the type.
    auto shift = [](unsigned long m) { return m == 0 ? 0 : std::countr_zero(m); };
    std::vector<std::string> want;
    for (int i = 0; i < n; ++i) {
        const GLXFBConfig c = all[i];
        // Only RGBA configurations that can draw to windows, are X-renderable, sit in the main
        // plane (level 0) and use a TrueColor visual become formats.
        if ((get(c, GLX_RENDER_TYPE) & GLX_RGBA_BIT) == 0 ||
            (get(c, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) == 0 || !get(c, GLX_X_RENDERABLE) ||
            get(c, GLX_LEVEL) != 0 || get(c, GLX_X_VISUAL_TYPE) != GLX_TRUE_COLOR)
            continue;
        XVisualInfo* vi = glXGetVisualFromFBConfig(d, c);
        if (vi == nullptr) continue;
        // The visual must also have the root window's depth, 24 on this server started with
        // 1280x1024x24, so deeper visuals that pass the filter above do not count.
        if (vi->depth == DefaultDepth(d, screen) && vi->c_class == TrueColor) {
            PIXELFORMATDESCRIPTOR f{};
            f.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
            if (get(c, GLX_DOUBLEBUFFER)) f.dwFlags |= PFD_DOUBLEBUFFER;
            if (get(c, GLX_STEREO)) f.dwFlags |= PFD_STEREO;
            // A configuration marked slow is reported as a generic format.
            if (get(c, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG) f.dwFlags |= PFD_GENERIC_FORMAT;
            f.cRedBits = static_cast<BYTE>(get(c, GLX_RED_SIZE));
            f.cGreenBits = static_cast<BYTE>(get(c, GLX_GREEN_SIZE));
            f.cBlueBits = static_cast<BYTE>(get(c, GLX_BLUE_SIZE));
            f.cAlphaBits = static_cast<BYTE>(get(c, GLX_ALPHA_SIZE));
            // The colour bit count leaves alpha out: 8 + 8 + 8 gives 24.
            f.cColorBits = static_cast<BYTE>(f.cRedBits + f.cGreenBits + f.cBlueBits);
            f.cRedShift = static_cast<BYTE>(shift(vi->red_mask));
            f.cGreenShift = static_cast<BYTE>(shift(vi->green_mask));
            f.cBlueShift = static_cast<BYTE>(shift(vi->blue_mask));
            // Alpha is placed above all colour bits: masks 0xFF0000, 0xFF00 and 0xFF together have
            // 24 bits set, giving an alpha shift of 24; without alpha the shift stays 0.
            f.cAlphaShift = static_cast<BYTE>(
                f.cAlphaBits > 0 ? std::popcount(vi->red_mask | vi->green_mask | vi->blue_mask) : 0);
            f.cAccumRedBits = static_cast<BYTE>(get(c, GLX_ACCUM_RED_SIZE));
            f.cAccumGreenBits = static_cast<BYTE>(get(c, GLX_ACCUM_GREEN_SIZE));
            f.cAccumBlueBits = static_cast<BYTE>(get(c, GLX_ACCUM_BLUE_SIZE));
            f.cAccumAlphaBits = static_cast<BYTE>(get(c, GLX_ACCUM_ALPHA_SIZE));
            // The accumulation total is the sum of its four channels.
            f.cAccumBits = static_cast<BYTE>(f.cAccumRedBits + f.cAccumGreenBits +
                                             f.cAccumBlueBits + f.cAccumAlphaBits);
            f.cDepthBits = static_cast<BYTE>(get(c, GLX_DEPTH_SIZE));
            f.cStencilBits = static_cast<BYTE>(get(c, GLX_STENCIL_SIZE));
            f.cAuxBuffers = static_cast<BYTE>(get(c, GLX_AUX_BUFFERS));
            want.push_back(describe_fields(f));
        }
        // The visual info is freed whether or not the configuration became a format.
        XFree(vi);
    }
    XFree(all);
    // The backend must count exactly the configurations kept here.
    ASSERT_EQ(count, static_cast<std::int32_t>(want.size()));
    // Format numbers run from 1, so format i is compared with want[i - 1].
    for (std::int32_t i = 1; i <= count; ++i) {
        PIXELFORMATDESCRIPTOR got{};
        ASSERT_TRUE(b().describe_pixel_format(i, got));
        EXPECT_EQ(got.nSize, sizeof(PIXELFORMATDESCRIPTOR));
        EXPECT_EQ(got.iPixelType, PFD_TYPE_RGBA);
        EXPECT_EQ(got.iLayerType, PFD_MAIN_PLANE);
        EXPECT_EQ(describe_fields(got), want[static_cast<std::size_t>(i - 1)]) << "format " << i;
    }
}

TEST_F(X11Backend, ContextRendersIntoTheWindowsBackBuffer) {
    const HWND w = make(unique_title("gl").c_str(), kWindowed, 0, 0, 320, 240);
    const std::int32_t f = choose_pixel_format(b(), library_request());
    ASSERT_GT(f, 0);
    // A context can only be made once the window has a pixel format.
    EXPECT_EQ(b().create_context(w), nullptr) << "no context before the format";
    ASSERT_TRUE(b().set_pixel_format(w, f));
    EXPECT_TRUE(b().set_pixel_format(w, f));
    // Setting the same format again succeeds, but f == 1 ? 2 : 1 picks any other number, and that
    // must be refused.
    EXPECT_FALSE(b().set_pixel_format(w, f == 1 ? 2 : 1)) << "a window's format is set once";
    void* ctx = b().create_context(w);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(b().make_current(w, ctx));
    // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153; the checks below allow 1 either way for
    // rounding.
    glClearColor(0.2f, 0.4f, 0.6f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glReadBuffer(GL_BACK);
    unsigned char px[4] = {};
    // Reads the back buffer at the centre of the 320 x 240 client area.
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_NEAR(px[0], 51, 1);
    EXPECT_NEAR(px[1], 102, 1);
    EXPECT_NEAR(px[2], 153, 1);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 320);  // the GL child fills the client area
    EXPECT_EQ(vp[3], 240);
    EXPECT_TRUE(b().swap_buffers(w));
    // A null window and context release the current one, which must succeed.
    EXPECT_TRUE(b().make_current(0, nullptr));
    EXPECT_FALSE(b().make_current(w, reinterpret_cast<void*>(0x1234))) << "not a context of ours";
    // The second delete must do nothing; afterwards the deleted context can no longer be made
    // current.
    b().delete_context(ctx);
    b().delete_context(ctx);  // a second delete is harmless
    EXPECT_FALSE(b().make_current(w, ctx));
    // 0x6FFF is below every handle make() hands out, so no window has it.
    EXPECT_FALSE(b().swap_buffers(0x6FFF));
}

TEST_F(X11Backend, WindowedFormSitsAtTheRequestedPlaceWithItsTitleAndSize) {
    const std::string title = unique_title("top");
    const HWND w = make(title.c_str(), kWindowed, 0, 0, 800, 600);
    const ::Window xw = find_by_name(title);
    ASSERT_NE(xw, 0u) << "no top-level window has the title";
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(probe_, xw, &a));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 800);  // no window manager: the client is the whole size
    EXPECT_EQ(a.height, 600);
    EXPECT_EQ(a.map_state, IsViewable);
    // xdotool search exits with 0 only when a window matches; the regex is anchored at both ends,
    // so the whole title has to match.
    EXPECT_EQ(run("xdotool search --name '^" + title + "$' >/dev/null"), 0);

    // res_class must be the class name make() passes in; both strings are allocated by Xlib and
    // freed here.
    XClassHint ch{};
    ASSERT_TRUE(XGetClassHint(probe_, xw, &ch));
    EXPECT_STREQ(ch.res_class, "KvxTest");
    XFree(ch.res_name);
    XFree(ch.res_class);
    expect_top_level_properties(probe_, xw);
    EXPECT_EQ(cardinal(probe_, xw, "_NET_WM_BYPASS_COMPOSITOR"), -1) << "only when full-screen";

    // window_rect gives the outer rectangle and the client area's origin, both in screen
    // coordinates; without a window manager the two coincide.
    RECT outer{};
    POINT origin{};
    ASSERT_TRUE(b().window_rect(w, outer, origin));
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, 800);
    EXPECT_EQ(outer.bottom, 600);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    EXPECT_EQ(b().focus_window(), w) << "without a window manager the program takes the focus";

    // A UTF-8 title reaches _NET_WM_NAME unchanged.
    const std::string utf8 = title + " \xC3\xA8 \xE2\x82\xAC";
    b().set_title(w, utf8.c_str());
    sync();
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = nullptr;
    // AnyPropertyType accepts whatever type the backend chose; 256 longs is room for 1024 bytes of
    // title. With format 8, n counts bytes.
    ASSERT_EQ(XGetWindowProperty(probe_, xw, XInternAtom(probe_, "_NET_WM_NAME", False), 0, 256,
                                 False, AnyPropertyType, &type, &format, &n, &left, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), n), utf8);
    XFree(data);
}

TEST_F(X11Backend, FullScreenFormCoversTheScreenWithAThinBorderAndNoDecorations) {
    std::int32_t sw = 0, sh = 0;
    b().screen_size(sw, sh);
    // screen_size must report the screen as the server sees it.
    EXPECT_EQ(sw, DisplayWidth(probe_, DefaultScreen(probe_)));
    EXPECT_EQ(sh, DisplayHeight(probe_, DefaultScreen(probe_)));
    const std::string title = unique_title("full");
    const HWND w = make(title.c_str(), kFullScreen, 0, 0, sw, sh, 0, true, true);
    RECT outer{};
    POINT origin{};
    ASSERT_TRUE(b().window_rect(w, outer, origin));
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, sw);
    EXPECT_EQ(outer.bottom, sh);
    // The client origin one pixel in from each edge is the thin border: the outer rectangle still
    // covers the whole screen.
    EXPECT_EQ(origin.x, 1);
    EXPECT_EQ(origin.y, 1);
    const ::Window xw = find_by_name(title);
    ASSERT_NE(xw, 0u);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom motif = XInternAtom(probe_, "_MOTIF_WM_HINTS", False);
    // _MOTIF_WM_HINTS holds five longs; element 0 is the flags word and element 2 the decorations
    // word.
    ASSERT_EQ(XGetWindowProperty(probe_, xw, motif, 0, 5, False, motif, &type, &format, &n, &left,
                                 &data),
              Success);
    ASSERT_EQ(n, 5u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[0], 2);  // decorations given...
    EXPECT_EQ(reinterpret_cast<long*>(data)[2], 0);  // ...as none
    XFree(data);
    // Bypassing the compositor is asked only for the full-screen form, as the windowed test
    // checks.
    EXPECT_EQ(cardinal(probe_, xw, "_NET_WM_BYPASS_COMPOSITOR"), 1);
    expect_top_level_properties(probe_, xw);
}

TEST_F(X11Backend, WindowManagersPingIsAnsweredWhenEventsAreRead) {
    const std::string title = unique_title("ping");
    make(title.c_str(), kWindowed, 0, 0, 200, 100);
    const ::Window xw = find_by_name(title);
    ASSERT_NE(xw, 0u);
    // Empties the queue so the 300 ms check below sees only what the ping causes.
    drain();
    // As a window manager: listen on the root, ping the window.
    const ::Window root = DefaultRootWindow(probe_);
    // EWMH clients answer a ping by sending it back to the root window with substructure masks;
    // selecting SubstructureNotifyMask on the root makes the probe receive that answer.
    XSelectInput(probe_, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(probe_, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(probe_, "_NET_WM_PING", False);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xw;
    ev.xclient.message_type = protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(ping);
    ev.xclient.data.l[1] = 4242;  // the ping's time stamp
    ev.xclient.data.l[2] = static_cast<long>(xw);
    // With no event mask and no propagation, XSendEvent delivers the message to the client that
    // created the window, that is the backend.
    XSendEvent(probe_, xw, False, NoEventMask, &ev);
    XSync(probe_, False);
    NativeEvent got;
    // The backend must answer the ping itself and queue no NativeEvent for it.
    EXPECT_FALSE(wait_for([](const NativeEvent&) { return true; }, got, 300))
        << "a ping is no event for the program";
    bool answered = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the probe's queue for up to 5 s without blocking, sleeping 10 ms between empty checks;
    // the first ClientMessage on the root decides whether the answer is right.
    while (!answered && std::chrono::steady_clock::now() < until) {
        XEvent e;
        if (XCheckTypedWindowEvent(probe_, root, ClientMessage, &e))
            answered = e.xclient.message_type == protocols &&
                       static_cast<Atom>(e.xclient.data.l[0]) == ping &&
                       e.xclient.data.l[1] == 4242 &&
                       static_cast<::Window>(e.xclient.data.l[2]) == xw;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Stops watching the root so later tests' probe queues fill with nothing from it.
    XSelectInput(probe_, root, NoEventMask);
    EXPECT_TRUE(answered) << "no answer to the ping on the root window";
}

// The top window's client area starts at (40, 30), so a child at (10, 20) within it has its origin
// at (50, 50) on the screen.
TEST_F(X11Backend, ChildWindowsLieInTheParentsClientArea) {
    const HWND top = make(unique_title("parent").c_str(), kWindowed, 40, 30, 400, 300);
    const HWND child = make("", WS_CHILD | WS_VISIBLE, 10, 20, 100, 30, top);
    RECT outer{};
    POINT origin{};
    ASSERT_TRUE(b().window_rect(child, outer, origin));
    EXPECT_EQ(origin.x, 50);
    EXPECT_EQ(origin.y, 50);
    EXPECT_EQ(outer.right - outer.left, 100);
    EXPECT_EQ(outer.bottom - outer.top, 30);
    // Moving the child to (0, 270) in the client area puts its origin at (40, 300).
    b().move_window(child, 0, 270, 400, 30);
    ASSERT_TRUE(b().window_rect(child, outer, origin));
    EXPECT_EQ(origin.x, 40);
    EXPECT_EQ(origin.y, 300);
    EXPECT_EQ(outer.right - outer.left, 400);
    // The spec names 0x6FFF, a handle no test creates, as the parent, so creation must fail.
    EXPECT_FALSE(b().create_window(0x6FF0, NativeWindowSpec{0x6FFF, 0, 0, 10, 10}))
        << "a child of an unknown parent";
    // Destroying the parent takes the child's native window with it; the
    // child's own destroy afterwards is quiet.
    b().destroy_window(top);
    EXPECT_FALSE(b().window_rect(child, outer, origin));
    // Stderr is captured across the child's destroy, the round trip and the drain, so any X error
    // the destroy causes is written before the check.
    testing::internal::CaptureStderr();
    b().destroy_window(child);
    sync();
    drain();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(X11Backend, DeadNativeWindowIsReportedAndDoesNotEndTheProgram) {
    const std::string title = unique_title("dead");
    const HWND w = make(title.c_str(), kWindowed, 0, 0, 200, 100);
    const ::Window xw = find_by_name(title);
    ASSERT_NE(xw, 0u);
    // The backend still holds w and its X window id.
    XDestroyWindow(probe_, xw);  // from another client, behind the backend's back
    XSync(probe_, False);
    testing::internal::CaptureStderr();
    b().move_window(w, 5, 5, 100, 100);  // BadWindow from the server
    NativeEvent ev;
    // The backend must notice the window is gone and report it as Destroyed for w.
    const bool gone = wait_for(
        [&](const NativeEvent& e) { return e.kind == NativeEvent::Destroyed && e.hwnd == w; }, ev);
    sync();  // the error reply arrives
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(gone);
    // The error handler writes one line with the program's prefix and the error's name.
    EXPECT_NE(err.find("Kalvox: X error"), std::string::npos) << err;
    EXPECT_NE(err.find("BadWindow"), std::string::npos) << err;
    RECT outer{};
    POINT origin{};
    // After Destroyed the handle has no rectangle.
    EXPECT_FALSE(b().window_rect(w, outer, origin));
    b().destroy_window(w);
    b().set_title(w, "still here");  // a dead handle is harmless
}

TEST_F(X11Backend, KeysBecomeKeyMessagesWithSystemKeysForAltAndF10) {
    const HWND w = make(unique_title("keys").c_str(), kWindowed, 0, 0, 300, 200);
    // Without a window manager the newly shown window already has the focus.
    ASSERT_EQ(b().focus_window(), w);
    NativeEvent ev;
    ASSERT_EQ(run("xdotool key a"), 0);
    ASSERT_TRUE(wait_input(w, WM_KEYDOWN, ev));
    EXPECT_EQ(ev.msg.wParam, 'A');
    // A first press has bits 31 and 30 clear and a repeat count of 1 in the low word; the mask
    // 0xC000FFFF checks exactly those.
    EXPECT_EQ(static_cast<std::uint32_t>(ev.msg.lParam) & 0xC000FFFFu, 1u);
    EXPECT_EQ((static_cast<std::uint32_t>(ev.msg.lParam) >> 16) & 0xFF, 30u);  // the A key
    ASSERT_TRUE(wait_input(w, WM_KEYUP, ev));
    EXPECT_EQ(ev.msg.wParam, 'A');
    // A release sets both bits 31 and 30.
    EXPECT_EQ(static_cast<std::uint32_t>(ev.msg.lParam) & 0xC0000000u, 0xC0000000u);

    // alt+x yields Alt's own press and then X's, both as system key-downs, with bit 29 set on X.
    ASSERT_EQ(run("xdotool key alt+x"), 0);
    ASSERT_TRUE(wait_input(w, WM_SYSKEYDOWN, ev));
    EXPECT_EQ(ev.msg.wParam, VK_MENU);
    ASSERT_TRUE(wait_input(w, WM_SYSKEYDOWN, ev));
    EXPECT_EQ(ev.msg.wParam, 'X');
    EXPECT_NE(static_cast<std::uint32_t>(ev.msg.lParam) & (1u << 29), 0u);
    // Drops the key-ups of alt+x so the next waits start fresh.
    drain();

    // F10 alone is a system key; Escape, pressed next, is a plain key-down.
    ASSERT_EQ(run("xdotool key F10 Escape"), 0);
    ASSERT_TRUE(wait_input(w, WM_SYSKEYDOWN, ev));
    EXPECT_EQ(ev.msg.wParam, VK_F10);
    ASSERT_TRUE(wait_input(w, WM_KEYDOWN, ev));
    EXPECT_EQ(ev.msg.wParam, VK_ESCAPE);

    // Autorepeat: repeated key-downs with the previous-state bit, one key-up.
    ASSERT_EQ(run("xdotool keydown b sleep 0.8 keyup b"), 0);
    int downs = 0, ups = 0, repeats = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    // Stops at the first key-up or after 1.5 s, whichever comes first.
    while (std::chrono::steady_clock::now() < until && ups == 0) {
        while (b().next_event(ev)) {
            if (ev.kind != NativeEvent::Input || ev.msg.wParam != 'B') continue;
            if (ev.msg.message == WM_KEYDOWN) {
                ++downs;
                if ((static_cast<std::uint32_t>(ev.msg.lParam) & (1u << 30)) != 0) ++repeats;
            }
            if (ev.msg.message == WM_KEYUP) ++ups;
        }
        b().wait_events(20);
    }
    EXPECT_EQ(ups, 1);
    EXPECT_GE(downs, 2);
    EXPECT_EQ(repeats, downs - 1);
}

TEST_F(X11Backend, MouseMessagesCarryClientCoordinatesAndButtonState) {
    // The window sits at (200, 150) on the screen, so the pointer at (250, 190) is at (50, 40) in
    // its client area.
    const HWND w = make(unique_title("mouse").c_str(), kWindowed, 200, 150, 300, 200);
    // A GL child covers the client area: its events still reach the window.
    const std::int32_t f = choose_pixel_format(b(), library_request());
    ASSERT_TRUE(b().set_pixel_format(w, f));
    drain();
    NativeEvent ev;
    ASSERT_EQ(run("xdotool mousemove 250 190"), 0);
    ASSERT_TRUE(wait_input(w, WM_MOUSEMOVE, ev));
    EXPECT_EQ(GET_X_LPARAM(ev.msg.lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(ev.msg.lParam), 40);
    // No button or modifier is held during this move, so wParam is 0.
    EXPECT_EQ(ev.msg.wParam, 0);

    ASSERT_EQ(run("xdotool keydown shift mousedown 1"), 0);
    ASSERT_TRUE(wait_input(w, WM_LBUTTONDOWN, ev));
    // Shift held while button 1 goes down gives MK_LBUTTON | MK_SHIFT.
    EXPECT_EQ(ev.msg.wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(GET_X_LPARAM(ev.msg.lParam), 50);

    // Captured, a drag past the top-left corner gives negative coordinates.
    ASSERT_TRUE(b().grab_pointer(w));
    ASSERT_EQ(run("xdotool mousemove 150 100"), 0);
    ASSERT_TRUE(wait_input(w, WM_MOUSEMOVE, ev));
    EXPECT_EQ(GET_X_LPARAM(ev.msg.lParam), -50);
    EXPECT_EQ(GET_Y_LPARAM(ev.msg.lParam), -50);
    EXPECT_EQ(ev.msg.wParam, MK_LBUTTON | MK_SHIFT);
    ASSERT_EQ(run("xdotool mouseup 1 keyup shift"), 0);
    ASSERT_TRUE(wait_input(w, WM_LBUTTONUP, ev));
    // The release message no longer reports the released button, only Shift.
    EXPECT_EQ(ev.msg.wParam, MK_SHIFT);
    EXPECT_EQ(GET_X_LPARAM(ev.msg.lParam), -50);
    b().ungrab_pointer();

    // (260, 200) is (60, 50) in the client area; button 3 is the right button.
    ASSERT_EQ(run("xdotool mousemove 260 200 click 3"), 0);
    ASSERT_TRUE(wait_input(w, WM_RBUTTONDOWN, ev));
    EXPECT_EQ(ev.msg.wParam, MK_RBUTTON);
    // Its release reports no button held.
    ASSERT_TRUE(wait_input(w, WM_RBUTTONUP, ev));
    EXPECT_EQ(ev.msg.wParam, 0);

    // Middle button and wheel: no messages.
    ASSERT_EQ(run("xdotool click 2 click 4 click 5"), 0);
    EXPECT_FALSE(wait_for(
        [&](const NativeEvent& e) {
            return e.kind == NativeEvent::Input && e.msg.message != WM_MOUSEMOVE;
        },
        ev, 300));
}

// A button held when its release can no longer reach the window (the window
// hidden, the focus gone elsewhere, or the grab lost so that the pointer
// moves with the button up) is released for the program: it gets the
// release message, once, before anything that follows.
TEST_F(X11Backend, HeldButtonIsReleasedWhenItsReleaseCannotCome) {
    // The three ways a held button's release can be cut off, run one after another on a fresh
    // window each time.
    enum How { Unmapped, FocusMoved, MovedWithTheButtonUp };
    // Indexed by How, so the order must match the enum.
    const char* names[] = {"unmapped", "focus moved", "moved with the button up"};
    for (How how : {Unmapped, FocusMoved, MovedWithTheButtonUp}) {
        // Each failure names the case it occurred in.
        SCOPED_TRACE(names[how]);
        const std::string title = unique_title("held");
        const HWND w = make(title.c_str(), kWindowed, 100, 100, 300, 200);
        const ::Window xw = find_by_name(title);
        ASSERT_NE(xw, 0u);
        drain();
        // A button event of the window's as the server would send it.
        auto send_pointer = [&](int type, int x, int y) {
            XEvent e{};
            e.xbutton.type = type;
            e.xbutton.window = xw;
            e.xbutton.root = DefaultRootWindow(probe_);
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.x_root = 100 + x;
            e.xbutton.y_root = 100 + y;
            e.xbutton.button = Button1;
            e.xbutton.same_screen = True;
            XSendEvent(probe_, xw, False, type == ButtonPress ? ButtonPressMask : PointerMotionMask,
                       &e);
            XSync(probe_, False);
        };
        // The last case only fakes the press: the server's pointer has no button down, so the
        // following motion arrives with no button held.
        if (how == MovedWithTheButtonUp)
            send_pointer(ButtonPress, 50, 60);
        else
            ASSERT_EQ(run("xdotool mousemove 200 180 mousedown 1"), 0);
        NativeEvent ev;
        ASSERT_TRUE(wait_input(w, WM_LBUTTONDOWN, ev));
        HWND other = 0;
        switch (how) {
            case Unmapped:
                // Another client unmaps the window while the button is still down.
                XUnmapWindow(probe_, xw);
                XSync(probe_, False);
                break;
            case FocusMoved:  // a new window takes the focus (no window manager)
                // A new window takes the focus while the button is down.
                other = make(unique_title("other").c_str(), kWindowed, 600, 100, 100, 100);
                break;
            case MovedWithTheButtonUp:
                // A motion whose state shows no button held, though the program saw a press.
                send_pointer(MotionNotify, 70, 80);
                break;
        }
        // Moves are skipped; the first other input of w must be the release made up for the
        // program.
        ASSERT_TRUE(wait_for(
            [&](const NativeEvent& e) {
                return e.kind == NativeEvent::Input && e.hwnd == w && e.msg.message != WM_MOUSEMOVE;
            },
            ev));
        EXPECT_EQ(ev.msg.message, WM_LBUTTONUP);
        EXPECT_EQ(ev.msg.wParam & MK_LBUTTON, 0u);
        if (how == MovedWithTheButtonUp) {
            ASSERT_TRUE(b().next_event(ev)) << "the move comes after the release";
            EXPECT_EQ(ev.msg.message, WM_MOUSEMOVE);
            EXPECT_EQ(GET_X_LPARAM(ev.msg.lParam), 70);
        } else {
            // Lets go of the real button so the next case starts with it up.
            ASSERT_EQ(run("xdotool mouseup 1"), 0);
        }
        // The window still shown hears the real release too; otherwise that
        // was the one release.
        if (how != FocusMoved) {
            // A second WM_LBUTTONUP within 300 ms means the release was delivered twice.
            EXPECT_FALSE(wait_input(w, WM_LBUTTONUP, ev, 300)) << "released twice";
        }
        // Destroyed here so each pass ends clean; TearDown destroys them again harmlessly.
        if (other != 0) b().destroy_window(other);
        b().destroy_window(w);
        drain();
    }
}

TEST_F(X11Backend, GrabNeedsAViewableWindowAndEndsWithTheWindow) {
    const HWND hidden = make(unique_title("hidden").c_str(), kWindowed, 0, 0, 100, 100, 0, false);
    // A grab of an unmapped window fails without writing anything to stderr.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(b().grab_pointer(hidden));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const HWND w = make(unique_title("grab").c_str(), kWindowed, 0, 0, 100, 100);
    ASSERT_TRUE(b().grab_pointer(w));
    // Destroying the grabbing window must release the grab along with it.
    b().destroy_window(w);
    sync();
    // The grab is gone: another client can grab the pointer now.
    EXPECT_EQ(XGrabPointer(probe_, DefaultRootWindow(probe_), False, ButtonPressMask,
                           GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime),
              GrabSuccess);
    XUngrabPointer(probe_, CurrentTime);
    XSync(probe_, False);
}

TEST_F(X11Backend, ExposeConfigureAndCloseEvents) {
    const std::string title = unique_title("events");
    // Made hidden and then shown, so an Expose follows the map.
    const HWND w = make(title.c_str(), kWindowed, 0, 0, 200, 100, 0, false);
    b().show_window(w, true);
    NativeEvent ev;
    ASSERT_TRUE(wait_for(
        [&](const NativeEvent& e) { return e.kind == kExposeEvent && e.hwnd == w; }, ev));
    // The exposed rectangle is not empty.
    EXPECT_GT(ev.rect.right, ev.rect.left);

    b().move_window(w, 30, 40, 250, 120);
    // Only the Configure with left 30 matches, skipping any earlier one; 30 + 250 gives right 280
    // and 40 + 120 gives bottom 160.
    ASSERT_TRUE(wait_for(
        [&](const NativeEvent& e) {
            return e.kind == NativeEvent::Configure && e.hwnd == w && e.rect.left == 30;
        },
        ev));
    EXPECT_EQ(ev.rect.top, 40);
    EXPECT_EQ(ev.rect.right, 280);
    EXPECT_EQ(ev.rect.bottom, 160);

    // The close box of a window manager: WM_DELETE_WINDOW.
    const ::Window xw = find_by_name(title);
    ASSERT_NE(xw, 0u);
    XEvent ce{};
    ce.xclient.type = ClientMessage;
    ce.xclient.window = xw;
    ce.xclient.message_type = XInternAtom(probe_, "WM_PROTOCOLS", False);
    ce.xclient.format = 32;
    ce.xclient.data.l[0] = static_cast<long>(XInternAtom(probe_, "WM_DELETE_WINDOW", False));
    // No mask and no propagation deliver the message to the window's creator, the backend, as a
    // window manager's close button would.
    XSendEvent(probe_, xw, False, NoEventMask, &ce);
    XSync(probe_, False);
    ASSERT_TRUE(wait_for(
        [&](const NativeEvent& e) { return e.kind == NativeEvent::Close && e.hwnd == w; }, ev));

    // Hidden again, the window must no longer be viewable from the probe's side.
    b().show_window(w, false);
    sync();
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(probe_, xw, &a));
    EXPECT_NE(a.map_state, IsViewable);
}

TEST_F(X11Backend, ShapesAreSetAndRemoved) {
    const std::string title = unique_title("shape");
    const HWND w = make(title.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    const ::Window xw = find_by_name(title);
    ASSERT_NE(xw, 0u);
    // Two rectangles, 50 and 20 wide, so the widths sum to 70.
    const RECT rects[] = {{0, 0, 50, 10}, {10, 10, 30, 40}};
    b().set_shape(w, rects, 2);
    sync();
    int count = 0, ordering = 0;
    XRectangle* got = XShapeGetRectangles(probe_, xw, ShapeBounding, &count, &ordering);
    ASSERT_EQ(count, 2);
    // The server may return the rectangles in its own order, so only their sum is checked.
    EXPECT_EQ(got[0].width + got[1].width, 70);
    XFree(got);
    // A null list with count -1 removes the shape.
    b().set_shape(w, nullptr, -1);
    sync();
    Bool bounding = True, clip = True;
    int bx, by, cx, cy;
    unsigned bw, bh, cw, ch;
    ASSERT_TRUE(XShapeQueryExtents(probe_, xw, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy,
                                   &cw, &ch));
    // No bounding shape remains, so the window is a plain rectangle again.
    EXPECT_FALSE(bounding);
}

TEST_F(X11Backend, DrawingReachesTheWindow) {
    const HWND top = make(unique_title("draw").c_str(), kWindowed, 0, 0, 200, 100);
    // A child bar 30 high at y = 70 across the whole client area.
    const HWND bar = make("", WS_CHILD | WS_VISIBLE, 0, 70, 200, 30, top);
    drain();
    std::uint32_t img[4 * 2];
    // Each pixel is 0xRRGGBB in the low 24 bits.
    for (std::uint32_t& p : img) p = 0x00FF8000u;  // red 255, green 128, blue 0
    // Blue fill first, then the image, line and text on top of it, in that order.
    b().fill_rect(bar, RECT{0, 0, 200, 30}, RGB(0, 0, 255));
    // The 4 x 2 image at (10, 5) covers x 10 to 13 and y 5 to 6, so the pixel (11, 6) read below
    // lies inside it.
    b().put_image(bar, 10, 5, 4, 2, img, 4);
    b().draw_line(bar, 0, 29, 199, 29, RGB(0, 255, 0));
    b().draw_text(bar, RECT{40, 0, 200, 30}, "Percorso file", RGB(255, 255, 255));
    // A negative width must be refused without drawing or failing.
    b().put_image(bar, 0, 0, -1, 5, img, 4);  // refused, harmlessly
    sync();
    // Read back from the screen through the probe.
    RECT outer{};
    POINT origin{};
    ASSERT_TRUE(b().window_rect(bar, outer, origin));
    // Reads the bar's area from the root window at its screen origin, so what is checked is what
    // the screen shows.
    XImage* shot = XGetImage(probe_, DefaultRootWindow(probe_), origin.x, origin.y, 200, 30,
                             AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    // The mask keeps the 24 colour bits of the 24-bit screen.
    EXPECT_EQ(XGetPixel(shot, 11, 6) & 0xFFFFFF, 0xFF8000u);
    EXPECT_EQ(XGetPixel(shot, 2, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(XGetPixel(shot, 100, 29) & 0xFFFFFF, 0x00FF00u);
    int text_pixels = 0;
    // Any pixel in rows 0 to 28 right of x = 40 that is not the blue fill is taken as text; row 29
    // holds the green line.
    for (int y = 0; y < 29; ++y)
        for (int x = 40; x < 200; ++x)
            if ((XGetPixel(shot, x, y) & 0xFFFFFF) != 0x0000FFu) ++text_pixels;
    EXPECT_GT(text_pixels, 30);
    XDestroyImage(shot);
}

TEST_F(X11Backend, CursorsFromStockIdsAndImages) {
    const std::uintptr_t ids[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,     IDC_CROSS,
                                  IDC_UPARROW,  IDC_SIZE,     IDC_ICON,     IDC_SIZENWSE,
                                  IDC_SIZENESW, IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEALL,
                                  IDC_NO,       IDC_HAND,     IDC_APPSTARTING, IDC_HELP};
    for (std::uintptr_t id : ids) {
        // Every stock id gives a cursor, and asking again gives the same one.
        EXPECT_NE(b().stock_cursor(id), 0u) << id;
        EXPECT_EQ(b().stock_cursor(id), b().stock_cursor(id)) << "made once";
    }
    // An unknown id falls back to the arrow.
    EXPECT_EQ(b().stock_cursor(12345), b().stock_cursor(IDC_ARROW));
    EXPECT_NE(b().stock_cursor(IDC_HAND), b().stock_cursor(IDC_ARROW));
    std::uint32_t argb[4] = {0xFF000000u, 0x80FFFFFFu, 0, 0xFFFF0000u};
    // A 2 x 2 picture of ARGB pixels, including a transparent one, gives a cursor; a 0 as the
    // first argument or a null pixel array gives 0.
    EXPECT_NE(b().image_cursor(2, 2, 1, 1, argb), 0u);
    EXPECT_EQ(b().image_cursor(0, 2, 0, 0, argb), 0u);
    EXPECT_EQ(b().image_cursor(2, 2, 0, 0, nullptr), 0u);
}

TEST_F(X11Backend, CursorPositionRoundTrips) {
    b().set_cursor_pos(123, 45);
    POINT p{};
    ASSERT_TRUE(b().get_cursor_pos(p));
    EXPECT_EQ(p.x, 123);
    EXPECT_EQ(p.y, 45);
    // 640, 512 is the centre of the 1280 x 1024 screen.
    b().set_cursor_pos(640, 512);
    ASSERT_TRUE(b().get_cursor_pos(p));
    EXPECT_EQ(p.x, 640);
    EXPECT_EQ(p.y, 512);
}

// Answers a message box from another process as a person would: waits for
// the box by its caption, then runs the xdotool commands `then` (given the
// box's geometry as X, Y, WIDTH, HEIGHT).
class Answerer {
public:
    // getwindowgeometry --shell prints X=, Y=, WIDTH= and HEIGHT= lines; eval turns them into
    // shell variables for `then`. The shell is spawned before message_box blocks and reaped in the
    // destructor, so the object's scope must enclose the message_box call. If the spawn fails,
    // pid_ stays 0 and nothing is waited for.
    Answerer(const std::string& caption, const std::string& then) {
        const std::string cmd = "eval $(timeout 20 xdotool search --sync --name '^" + caption +
                                "$' getwindowgeometry --shell) && timeout 20 " + then;
        const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
        posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
    }
    ~Answerer() {
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

private:
    // The child shell's pid; 0 when none was started.
    pid_t pid_ = 0;
};

TEST_F(X11Backend, MessageBoxIsAnsweredByKeyboardAndMouse) {
    struct Case {
        const char* then;
        UINT style;
        std::int32_t answer;
    };
    // n and y answer No and Yes, Return takes the default (Yes, or OK), Tab moves to No before
    // Return, and Escape answers No on a yes/no box.
    const Case cases[] = {
        {"xdotool key n", MB_YESNO | MB_ICONQUESTION, IDNO},
        {"xdotool key Return", MB_YESNO | MB_ICONQUESTION, IDYES},
        {"xdotool key --delay 50 Tab Return", MB_YESNO, IDNO},
        {"xdotool key y", MB_YESNO, IDYES},
        {"xdotool key Escape", MB_YESNO, IDNO},
        {"xdotool key Return", MB_OK, IDOK},
        // A click on the last button (No), near the box's bottom-right corner.
        {"xdotool mousemove $((X+WIDTH-62)) $((Y+HEIGHT-32)) click 1", MB_YESNO, IDNO},
        // A press outside every button answers nothing; Return then does.
        {"xdotool mousemove $((X+5)) $((Y+5)) click 1 sleep 0.2 key Return", MB_YESNO, IDYES},
    };
    // The program's own window must not see the keys typed into the box.
    const HWND w = make(unique_title("owner").c_str(), kWindowed, 0, 0, 200, 100);
    drain();
    int i = 0;
    for (const Case& c : cases) {
        // A fresh caption per box, numbered, so xdotool finds only the current one.
        const std::string caption = unique_title("box") + "-" + std::to_string(i++);
        alarm(60);  // a box nobody answers must not hang the run
        std::int32_t got = 0;
        {
            Answerer a(caption, c.then);
            got = b().message_box("Settare lo schermo intero?  ", caption.c_str(), c.style);
        }
        alarm(0);
        EXPECT_EQ(got, c.answer) << c.then;
        // Once answered, no top-level window with the caption remains.
        EXPECT_EQ(find_by_name(caption), 0u) << "the box is gone";
    }
    NativeEvent ev;
    EXPECT_FALSE(wait_for(
        [&](const NativeEvent& e) {
            return e.kind == NativeEvent::Input && e.hwnd == w &&
                   (e.msg.message == WM_KEYDOWN || e.msg.message == WM_KEYUP);
        },
        ev, 200));
}

TEST_F(X11Backend, MessageBoxWrapsLongTextAndIsCentred) {
    const std::string caption = unique_title("wrap");
    std::string text;
    // 40 short words and then one 200-character word wider than the box.
    for (int k = 0; k < 40; ++k) text += "parola ";
    text += std::string(200, 'x');  // one word wider than the box
    alarm(60);
    std::int32_t got = 0;
    {
        // Look at the box before answering it.
        const std::string cmd =
            "exec timeout 20 sh -c \"xdotool search --sync --name '^" + caption +
            "$' getwindowgeometry --shell > /tmp/kvx-x11-geom-" + std::to_string(getpid()) +
            " && xdotool search --name '^" + caption + "$' key Return\"";
        const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
        pid_t pid = 0;
        posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
        got = b().message_box(text.c_str(), caption.c_str(), MB_OK);
        // The shell is reaped before the file it wrote is read.
        waitpid(pid, nullptr, 0);
    }
    alarm(0);
    EXPECT_EQ(got, IDOK);
    const std::string path = "/tmp/kvx-x11-geom-" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    int x = -1, y = -1, width = -1, height = -1;
    char line[128];
    // Each line is tried against all four patterns; only the matching one sets its variable, and a
    // value missing from the file stays -1.
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::sscanf(line, "X=%d", &x);
        std::sscanf(line, "Y=%d", &y);
        std::sscanf(line, "WIDTH=%d", &width);
        std::sscanf(line, "HEIGHT=%d", &height);
    }
    std::fclose(f);
    std::remove(path.c_str());
    std::int32_t sw = 0, sh = 0;
    b().screen_size(sw, sh);
    // Wrapped text keeps the box at most 600 wide and makes it taller than 100.
    EXPECT_LE(width, 600) << "long text wraps";
    EXPECT_GT(height, 100) << "into several lines";
    // The box's centre must lie within 2 pixels of the screen's centre, (640, 512) here.
    EXPECT_NEAR(x + width / 2, sw / 2, 2);
    EXPECT_NEAR(y + height / 2, sh / 2, 2);
}

// A window's picture, read back from a binary PPM file (P6, 8 bits).
struct Shot {
    // Width and height in pixels and three bytes per pixel, row by row from the top.
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    // Reads "P6 width height 255", then the single whitespace byte fgetc takes, then the pixels.
    // Any other maximum value, a non-positive size or a short read makes it return false with rgb
    // empty.
    bool load(const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) return false;
        int maxval = 0;
        const bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && maxval == 255 &&
                        std::fgetc(f) != EOF && w > 0 && h > 0;
        if (ok) {
            rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
            if (std::fread(rgb.data(), 1, rgb.size(), f) != rgb.size()) rgb.clear();
        }
        std::fclose(f);
        return ok && !rgb.empty();
    }
    // The pixel at (x, y) as 0xRRGGBB.
    std::uint32_t at(int x, int y) const {
        // Pixel (x, y) starts at byte (y * w + x) * 3; x and y must lie within w and h.
        const unsigned char* p =
            &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3];
        return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    }
};

// Whether two colours (0xRRGGBB) lie within d of each other in every channel.
bool near(std::uint32_t a, std::uint32_t b, int d) {
    // Compares blue, green and red, at shifts 0, 8 and 16: 0xF3EEF0 is within 4 of 0xF0F0F0, since
    // no channel differs by more than 3.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        if (x - y > d || y - x > d) return false;
    }
    return true;
}

// Sets the root window's RESOURCE_MANAGER (as `xrdb` does); null removes it.
void set_resources(Display* d, const char* res) {
    // XSync makes the property change reach the server before the next message box reads it.
    const ::Window root = DefaultRootWindow(d);
    if (res == nullptr)
        XDeleteProperty(d, root, XA_RESOURCE_MANAGER);
    else
        XChangeProperty(d, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(res),
                        static_cast<int>(std::strlen(res)));
    XSync(d, False);
}

// A message box as a person sees it: its picture once drawn, taken from
// another process, then answered with Return.
struct BoxLook {
    // The button message_box returned, and the picture taken while the box was open.
    std::int32_t answer = 0;
    Shot shot;
};

// The shell finds the box, then retries ImageMagick's import every 0.1 s until the picture holds
// more than 8 distinct colours (convert's %k) or 50 tries pass, and presses Return either way. If
// no picture was saved, the shot stays empty and callers skip their picture checks.
BoxLook look_at_box(Backend& b, const std::string& caption, const char* text, UINT style) {
    const std::string ppm = "/tmp/kvx-x11-box-" + std::to_string(getpid()) + ".ppm";
    // Removes any file left over from an earlier look, so a stale picture cannot pass for this
    // one.
    std::remove(ppm.c_str());
    // Drawn: more than a handful of colours.
    const std::string cmd =
        "W=$(timeout 20 xdotool search --sync --name '^" + caption + "$' | head -n1) && i=0 && "
        "until import -window $W -depth 8 ppm:" + ppm + " 2>/dev/null && "
        "[ $(convert " + ppm + " -format %k info:) -gt 8 ]; do "
        "i=$((i+1)); [ $i -gt 50 ] && break; sleep 0.1; done; timeout 20 xdotool key Return";
    const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
    pid_t pid = 0;
    BoxLook look;
    alarm(60);  // a box nobody answers must not hang the run
    posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
    look.answer = b.message_box(text, caption.c_str(), style);
    waitpid(pid, nullptr, 0);
    alarm(0);
    EXPECT_TRUE(look.shot.load(ppm)) << "no picture of the box " << caption;
    std::remove(ppm.c_str());
    return look;
}

// The colours of the icon's square (size x size at (pad, pad)): how many
// pixels are near the fill, near the mark on it, the background, and others
// (the anti-aliased edges between them).
struct IconColours {
    int fill = 0, mark = 0, background = 0, other = 0;
};
// Each pixel of the square, clipped to the shot, is counted in the first class it is near, in the
// order background (within 4 of 0xF0F0F0), fill (within 24), mark (within 12) and otherwise other.
IconColours icon_colours(const Shot& s, int pad, int size, std::uint32_t fill, std::uint32_t mark) {
    IconColours c;
    for (int y = pad; y < pad + size && y < s.h; ++y)
        for (int x = pad; x < pad + size && x < s.w; ++x) {
            const std::uint32_t p = s.at(x, y);
            if (near(p, 0xF0F0F0, 4)) ++c.background;
            else if (near(p, fill, 24)) ++c.fill;
            else if (near(p, mark, 12)) ++c.mark;
            else ++c.other;
        }
    return c;
}

TEST_F(X11Backend, MessageBoxShowsTheIconOfItsStyleLeftOfTheText) {
    struct Case {
        const char* name;
        UINT style;
        // The icon's main colour and the colour of the mark drawn on it.
        std::uint32_t fill, mark;  // 0: no icon
        int min_fill;              // of the 32 x 32 square's 1024 pixels
    };
    const Case cases[] = {
        {"question", MB_YESNO | MB_ICONQUESTION, 0x0067C0, 0xFFFFFF, 500},
        {"error", MB_OK | MB_ICONERROR, 0xDC2626, 0xFFFFFF, 500},
        {"warning", MB_OK | MB_ICONWARNING, 0xFCC800, 0x282828, 300},
        {"information", MB_OK | MB_ICONINFORMATION, 0x0067C0, 0xFFFFFF, 500},
        {"none", MB_OK, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxLook look = look_at_box(b(), unique_title("icon") + "-" + c.name,
                                         "Settare lo schermo intero?  ", c.style);
        // Return takes the default button: Yes on a yes/no box, OK otherwise.
        EXPECT_EQ(look.answer, (c.style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK);
        if (look.shot.rgb.empty()) continue;
        // One line of text; the icon, when there is one, sets the height.
        EXPECT_EQ(look.shot.h, c.fill != 0 ? 114 : 101);
        EXPECT_GE(look.shot.w, 260);
        if (c.fill == 0) {
            // No icon: nothing of any icon's colour where it would be.
            for (std::uint32_t fill : {0x0067C0u, 0xDC2626u, 0xFCC800u}) {
                // Passing the same colour as fill and mark counts every pixel near it as fill.
                const IconColours k = icon_colours(look.shot, 18, 32, fill, fill);
                EXPECT_EQ(k.fill, 0) << std::hex << fill;
            }
            continue;
        }
        const IconColours k = icon_colours(look.shot, 18, 32, c.fill, c.mark);
        EXPECT_GE(k.fill, c.min_fill);
        EXPECT_GE(k.mark, 12) << "the mark on the icon";
        EXPECT_GE(k.background, 100) << "the icon is a shape, not a square";
        EXPECT_GE(k.other, 20) << "anti-aliased edges";
        // The text stands right of the icon (from x = 62): nothing of its
        // black left of there, outside the icon, above the buttons.
        int black_left = 0;
        // Rows above the bottom 46, which hold the buttons, and columns left of 62, outside the 32
        // x 32 square from (18, 18) to (49, 49), must hold no near-black pixel.
        for (int y = 0; y < look.shot.h - 46; ++y)
            for (int x = 0; x < 62; ++x)
                if ((x < 18 || x >= 50 || y < 18 || y >= 50) &&
                    near(look.shot.at(x, y), 0x000000, 60))
                    ++black_left;
        EXPECT_EQ(black_left, 0);
    }
}

TEST_F(X11Backend, MessageBoxFollowsTheDesktopScale) {
    // How many rows the text's ink spans, right of from_x and above to_y.
    auto text_rows = [](const Shot& s, int from_x, int to_y) {
        int first = -1, last = -1;
        for (int y = 0; y < to_y && y < s.h; ++y)
            for (int x = from_x; x < s.w; ++x)
                if (near(s.at(x, y), 0x000000, 40)) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    };
    struct Case {
        const char* resources;  // the root window's RESOURCE_MANAGER (null: none)
        int height;             // of the question box
        int pad, icon;          // the icon's place and size
    };
    // The icon's place and size scale with the resolution: 192 dpi doubles 114, 18 and 32 to 228,
    // 36 and 64, 144 dpi multiplies them by 1.5. A missing resource and a value that is not a
    // number behave like 96.
    const Case cases[] = {
        {nullptr, 114, 18, 32},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 228, 36, 64},
        {"Xft.dpi: 144\n", 171, 27, 48},
        {"Xft.dpi:\tplenty\n", 114, 18, 32},  // not a resolution: 96
        {"Xft.dpi:\t96\n", 114, 18, 32},
    };
    // Filled by the first 96-dpi case, which must come first, since the other cases are compared
    // with it.
    int text_96 = 0, width_96 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources != nullptr ? c.resources : "no resources");
        set_resources(probe_, c.resources);
        const BoxLook look = look_at_box(b(), unique_title("scale"), "Settare lo schermo intero?  ",
                                         MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(look.answer, IDYES);
        if (look.shot.rgb.empty()) continue;
        EXPECT_EQ(look.shot.h, c.height);
        const IconColours k = icon_colours(look.shot, c.pad, c.icon, 0x0067C0, 0xFFFFFF);
        EXPECT_GE(k.fill * 2, c.icon * c.icon) << "the icon at its scale";
        // The buttons' top edge as derived from the icon: at 96 dpi 114 - 18 - 32 * 28 / 32 gives
        // 68.
        const int buttons_top = c.height - c.pad - c.icon * 28 / 32;
        // Text rows are searched right of the icon and a 4-pixel gap.
        const int text = text_rows(look.shot, c.pad + c.icon + 4, buttons_top);
        if (c.height == 114) {
            // The first 114-high case sets the reference; later 96-dpi cases must match it
            // exactly.
            if (text_96 == 0) text_96 = text, width_96 = look.shot.w;
            EXPECT_EQ(text, text_96);
            EXPECT_EQ(look.shot.w, width_96) << "at 96 dpi nothing changes";
        } else {
            ASSERT_GT(text_96, 0);
            // The scale is read from the expected height: 228 / 114 gives 2.
            const double scale = c.height / 114.0;
            // Text height is allowed 20 % either way of the scaled reference, and the width 6
            // pixels per unit of scale.
            EXPECT_NEAR(text, text_96 * scale, text_96 * scale * 0.2) << "the font is scaled";
            EXPECT_NEAR(look.shot.w, width_96 * scale, 6 * scale);
        }
    }
    // Removes the resources again, so later tests see none.
    set_resources(probe_, nullptr);
}

// ------------------------------------------------------------------ losing the server
void lose_the_server() {
    // Runs in the death test's child, on a server of its own, so killing that server leaves the
    // suite's server running.
    std::string display;
    const pid_t server = testx::start_private_server(display, "640x480x24");
    // Exit codes 3 and 4 mark a failed set-up and cannot be mistaken for the expected 1.
    if (server == 0) std::_Exit(3);
    setenv("DISPLAY", display.c_str(), 1);
    std::unique_ptr<Backend> lost = make_x11_backend();
    if (!lost) std::_Exit(4);
    // The server is killed and reaped, so the backend's connection is now closed from the other
    // end.
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    // Loops until the backend's handling of the lost connection ends the process; no exit is
    // reached here.
    for (;;) {
        NativeEvent ev;
        lost->next_event(ev);
        lost->wait_events(50);
        lost->flush();
    }
}

TEST(X11BackendDeathTest, LosingTheServerEndsTheProgramWithOneClearLine) {
    // The threadsafe style re-runs the test binary for the child instead of forking the threaded
    // parent as it is.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must exit with code 1, and its stderr must contain this line.
    EXPECT_EXIT(lose_the_server(), ::testing::ExitedWithCode(1),
                "Kalvox: lost the connection to the X server");
}

// A persistent error (the same failing request, over and over) is written
// once, then counted: the count comes when another error does and at exit.
void repeat_errors() {
    // Takes whatever server DISPLAY names at the time.
    std::unique_ptr<Backend> b = make_x11_backend();  // installs the error handlers
    Display* d = XOpenDisplay(nullptr);
    if (!b || d == nullptr) std::_Exit(4);
    const XID unused = XAllocID(d);  // names no resource of this or any client
    // 100 failing MapWindow requests give one written line and then a count of the 99 repeats; the
    // 4 FreePixmap errors give one line and a count of 3. The pixmap error brings out the window
    // count, and exit brings out the last.
    for (int i = 0; i < 100; ++i) {
        XMapWindow(d, unused);
        XSync(d, False);
    }
    for (int i = 0; i < 4; ++i) {
        XFreePixmap(d, unused);
        XSync(d, False);
    }
    // std::exit runs the handlers at exit, where the final count is written; std::_Exit would skip
    // them.
    std::exit(0);
}

TEST(X11BackendDeathTest, RepeatedErrorIsWrittenOnceThenCounted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is anchored at both ends, so these four lines must be all of stderr. The request
    // numbers are the core protocol opcodes of MapWindow (8) and FreePixmap (54).
    EXPECT_EXIT(repeat_errors(), ::testing::ExitedWithCode(0),
                "^Kalvox: X error: BadWindow[^\n]*\\(request 8\\.0, resource 0x[0-9a-f]+\\)\n"
                "Kalvox: X error: BadWindow[^\n]*\\(request 8\\.0\\) repeated 99 more times\n"
                "Kalvox: X error: BadPixmap[^\n]*\\(request 54\\.0, resource 0x[0-9a-f]+\\)\n"
                "Kalvox: X error: BadPixmap[^\n]*\\(request 54\\.0\\) repeated 3 more times\n$");
}

// An X server that accepts the connection and never answers its set-up: the
// program ends with one line and exit code 1 instead of waiting for ever.
int free_display_number() {
    // Starts at display 4300 and skips every number that has a socket or a lock file, so an
    // existing server is never picked.
    int n = 4300;
    while (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0)
        ++n;
    return n;
}

// Listens on the socket a client of display n connects to, accepts each connection and reads until
// the client closes, never writing a byte, so the client's connection set-up waits for a reply.
void open_a_silent_server(int n) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    // Creates the socket directory with sticky, world-writable mode if it is missing; if it
    // exists, the call fails and is ignored.
    mkdir("/tmp/.X11-unix", 01777);
    // A failed socket, bind or listen ends the child with 3, not the expected 1.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) std::_Exit(3);
    std::thread([fd] {
        for (;;) {
            const int c = accept(fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[256];
            while (read(c, buf, sizeof buf) > 0) {
            }
        }
    }).detach();
    alarm(60);  // the bound not kept: the child ends with SIGALRM
    setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
    std::unique_ptr<Backend> b = make_x11_backend();
    // Exit code 0 or 2 means make_x11_backend returned, which the test counts as failure; the
    // expected 1 comes from the backend's own time limit.
    std::_Exit(b ? 0 : 2);
}

TEST(X11BackendDeathTest, SilentServerEndsTheProgramWithOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int n = free_display_number();
    // The whole of stderr must be this one line, with the display name quoted.
    EXPECT_EXIT(open_a_silent_server(n), ::testing::ExitedWithCode(1),
                "^Kalvox: the X server at \":" + std::to_string(n) + "\" did not answer within 10 s\n$");
    // The parent removes the socket the child left behind.
    unlink(("/tmp/.X11-unix/X" + std::to_string(n)).c_str());
}

TEST(X11BackendStart, NoDisplayGivesNoBackend) {
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old != nullptr ? old : "";
    // No server listens at display 9999 here, so the backend cannot connect and must return null.
    setenv("DISPLAY", ":9999", 1);
    EXPECT_EQ(make_x11_backend(), nullptr);
    // Puts DISPLAY back as it was, or removes it if it was unset.
    if (old != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
