// Tests of the window module without a display: creation and its failures,
// the window procedure's input handling, the frame loop, mouse view and the
// status bar.  The window and its OpenGL context come from the headless EGL
// backend; ticks, message boxes and the pointer come from the platform seams.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "Kalvox/KvxButtons.h"
#include "Kalvox/KvxRender.h"
#include "Kalvox/KvxWindow.h"
#include "platform/backend.h"
#include "platform/seams.h"

using namespace kvx;
using namespace plat;

namespace {

// ------------------------------------------------------------------ helpers
DWORD g_now = 0;

// Installs a tick source that reads g_now, so a test moves the clock by assigning g_now; `start`
// is the first tick seen.
void use_tick_variable(DWORD start) {
    g_now = start;
    seams::set_tick_source([] { return g_now; });
}

// Takes every pending message except the quit message, as a program would.
void pump() {
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
        // A quit message is removed from the queue here but not dispatched.
        if (m.message == WM_QUIT) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Peeks without removing, filtered to WM_QUIT alone, so the queue is unchanged.
bool quit_pending() {
    MSG m;
    return PeekMessageA(&m, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// ---- every test starts as a fresh run would: the window-system layer goes
// back to its start state through its reset seam, and the window module's
// globals (which the library defines and never resets) back to their initial
// values here.  Only a test whose subject ends the program (a failed creation
// exits with 1, a range check with 201) runs in a child process; the child
// prints the boxes it saw at exit and the parent matches the printout.
void reset_window_module_globals() {
    // Each global is put back to the value a fresh run sees; a global left out here keeps its
    // value from one test into the next.
    HWINDOW = 0;
    DCWINDOW = 0;
    RCWINDOW = 0;
    WIDTH = HEIGHT = BITS = 0;
    FULLSCREEN = false;
    ACTIVE = false;
    PIXEL_FORMAT_FLAGS = 0;
    SETTYPECURSOR = SETTYPEICON = 0;
    CURSORFILE = ICONFILE = nullptr;
    SHOWMENUBAR = false;
    CREATEMENUBAR = CREATEMOUSEMENU = nullptr;
    GETINPUTCOMMAND = nullptr;
    GETWINDOWMESSAGE = nullptr;
    SHOWSTATUSBAR = false;
    HSTATUS = 0;
    START = 0;
    FOGONOFF = false;
    OBJNULL = 0;
    WINDOWCLASSEX = WNDCLASSEXA{};
    detail::PFD = PIXELFORMATDESCRIPTOR{};
    SETKEY = {};
    LEFTMOUSEDOWN = RIGHTMOUSEDOWN = LEFTMOUSEDOWN2 = RIGHTMOUSEDOWN2 = false;
    MOUSEFREE = false;
    SETMX = SETMY = SETOMX = SETOMY = XCOORD = YCOORD = ZCOORD = 0;
    MPOS = POINT{};
    XROT = YROT = DEPTH = XROT2 = YROT2 = DEPTH2 = 0;
    MSPEED = 0;
    MY = TGLVERTEX{};
    FPSCOUNT = ELAPSEDTIME = 0;
    STATUSITEM = {};
    EDGES = {};
    MAXSTATUSITEM = 0;
    FILENAME = {};
    AWND = 0;
    GLVERT3FENABLEEDIT = GLVERT3FREMOVE = false;
}

// A fresh start on the given backend, answering message boxes with IDOK.
::testing::AssertionResult fresh_start(const char* backend_name = "egl") {
    // Order: window system, then module globals, then the backend choice; from then on boxes are
    // answered with IDOK and recorded for the test to read.
    seams::reset_window_system();
    reset_window_module_globals();
    // select_backend returns false when the named backend is not available; the failure message
    // names it.
    if (!select_backend(backend_name))
        return ::testing::AssertionFailure() << "no " << backend_name << " backend";
    seams::answer_message_boxes(IDOK);
    return ::testing::AssertionSuccess();
}

void print_boxes() {
    // One line per box as BOX[text|caption|style]; the exit tests' patterns match this form,
    // escaping the brackets and bars.
    for (const auto& b : seams::recorded_boxes())
        std::fprintf(stderr, "BOX[%s|%s|%u]\n", b.text.c_str(), b.caption.c_str(), b.style);
}

// In a child process that is expected to end the program: the boxes go to
// standard error at exit.
void child_start(const char* backend_name = "egl") {
    if (!fresh_start(backend_name)) {
        std::fprintf(stderr, "no %s backend\n", backend_name);
        // Exit code 99 differs from the 1 and 201 the exit tests expect, so a missing backend
        // cannot pass as the exit under test.
        std::exit(99);
    }
    // Registered with atexit so the boxes are printed even when the library itself ends the
    // program with exit.
    std::atexit(print_boxes);
}

class Creation : public ::testing::Test {
protected:
    void SetUp() override {
        // The threadsafe death-test style runs each expected exit in a freshly started copy of the
        // test binary instead of a plain fork of this process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_TRUE(fresh_start());
    }
    // Puts the window system and globals back so the next Creation test starts from scratch even
    // after a window was made.
    void TearDown() override {
        seams::reset_window_system();
        reset_window_module_globals();
    }
};

// BITS 32 goes into each buffer's bit count, the per-channel fields stay 0, and the given flags
// 0x100 appear in dwFlags 0x1167 beside 0x1067.
TEST_F(Creation, DescriptorRequestsBitsForEveryBuffer) {
    BITS = 32;
    PIXEL_FORMAT_FLAGS = 0x100;
    detail::FILLDESCRIPTOR();
    const PIXELFORMATDESCRIPTOR& p = detail::PFD;
    // 40 is the size of PIXELFORMATDESCRIPTOR in bytes.
    EXPECT_EQ(p.nSize, 40);
    EXPECT_EQ(p.nVersion, 1);
    EXPECT_EQ(p.dwFlags, 0x1167u);
    EXPECT_EQ(p.iPixelType, 0);
    for (BYTE v : {p.cColorBits, p.cAlphaBits, p.cAccumBits, p.cDepthBits, p.cStencilBits,
                   p.cAuxBuffers})
        EXPECT_EQ(v, 32);
    for (BYTE v : {p.cRedBits, p.cRedShift, p.cGreenBits, p.cGreenShift, p.cBlueBits,
                   p.cBlueShift, p.cAlphaShift, p.cAccumRedBits, p.cAccumGreenBits,
                   p.cAccumBlueBits, p.cAccumAlphaBits, p.bReserved})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(p.iLayerType, 1);
    EXPECT_EQ(p.dwLayerMask | p.dwVisibleMask | p.dwDamageMask, 0u);
}

TEST_F(Creation, DescriptorOutOfRangeStopsWithRangeCheck) {
    struct Case { std::int32_t bits, flags; };
    // 256 does not fit the BYTE fields BITS is copied into and -1 lies below them; both flag
    // values are negative.
    for (Case c : {Case{256, 0}, Case{-1, 0}, Case{32, -1}, Case{32, INT32_MIN}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " / " + std::to_string(c.flags));
        BITS = c.bits;
        PIXEL_FORMAT_FLAGS = c.flags;
        // Each case ends a child with exit code 201 and "range check" on standard error.
        EXPECT_EXIT(detail::FILLDESCRIPTOR(), ::testing::ExitedWithCode(201), "range check");
    }
}

// With no OpenGL context yet, OGLWINDOWSETTING makes no display list, turns both recording flags
// off, switches fog on, stores the cursor and icon kinds and file pointers, takes START from the
// tick count and centres the pointer.
TEST_F(Creation, SettingsBeforeAnyContext) {
    GLVERT3FENABLEEDIT = GLVERT3FREMOVE = true;
    MOUSEFREE = true;
    WIDTH = 801;
    HEIGHT = 601;
    use_tick_variable(777);
    static const char cur[] = "my.cur";
    static const char ico[] = "my.ico";
    // FILECURSOR and FILEICON are stored as kinds 7 and 2.
    OGLWINDOWSETTING(FILECURSOR, cur, FILEICON, ico);
    POINT pos{};
    GetCursorPos(&pos);
    EXPECT_EQ(OBJNULL, 0u) << "no display list without a context";
    EXPECT_FALSE(GLVERT3FENABLEEDIT || GLVERT3FREMOVE) << "recording off";
    EXPECT_TRUE(FOGONOFF);
    EXPECT_EQ(SETTYPECURSOR, 7);
    EXPECT_EQ(CURSORFILE, cur) << "cursor kept as pointer";
    EXPECT_EQ(SETTYPEICON, 2);
    EXPECT_EQ(ICONFILE, ico) << "icon kept as pointer";
    EXPECT_EQ(START, 777u) << "START from the tick count";
    // Integer halves of WIDTH and HEIGHT: 801 / 2 = 400 and 601 / 2 = 300.
    EXPECT_EQ(pos.x, 400) << "cursor centred";
    EXPECT_EQ(pos.y, 300);
}

// The "GLWindow" class record for every cursor kind with a stock cursor, and
// for kinds without one.
TEST_F(Creation, ClassRecordByCursorAndIconKind) {
    struct Case { std::int32_t kind; std::uintptr_t id; };
    // Each cursor kind is paired with the stock cursor its class record should carry; kinds 0 and
    // 17 have none, so hCursor is 0.
    const Case cases[] = {{ARROW, IDC_ARROW}, {IBEAM, IDC_IBEAM}, {WAIT, IDC_WAIT},
                          {CROSS, IDC_CROSS}, {UPARROW, IDC_UPARROW}, {SIZE, IDC_SIZE},
                          {SIZENWSE, IDC_SIZENWSE}, {SIZENESW, IDC_SIZENESW},
                          {SIZEWE, IDC_SIZEWE}, {SIZENS, IDC_SIZENS},
                          {SIZEALL, IDC_SIZEALL}, {NOCURSOR, IDC_NO}, {HAND, IDC_HAND},
                          {APPSTARTING, IDC_APPSTARTING}, {HELP, IDC_HELP},
                          {0, 0}, {17, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // Icon kind 3, tried with cursor kind 17, gives no icon; GENERIC gives the stock
        // application icon.
        OGLWINDOWSETTING(c.kind, "", c.kind == 17 ? 3 : GENERIC, "");
        ASSERT_TRUE(detail::WINDOWREGISTER());
        WNDCLASSEXA wc{};
        ASSERT_NE(GetClassInfoExA(GetModuleInstance(), "GLWindow", &wc), 0);
        EXPECT_EQ(wc.style, 3u);
        EXPECT_EQ(wc.lpfnWndProc, detail::GLWNDPROC);
        EXPECT_EQ(wc.cbClsExtra, 0);
        EXPECT_EQ(wc.cbWndExtra, 0);
        EXPECT_EQ(wc.hbrBackground, GetSysColorBrush(15));
        EXPECT_EQ(wc.lpszMenuName, nullptr);
        EXPECT_EQ(wc.hCursor, c.id ? LoadCursorA(0, c.id) : 0u);
        EXPECT_EQ(wc.hIcon, c.kind == 17 ? 0u : LoadIconA(0, IDI_APPLICATION));
        // Unregistered after each case so WINDOWREGISTER can register "GLWindow" again on the
        // next.
        UnregisterClassA("GLWindow", GetModuleInstance());
    }
}

// The image-button class is registered once per run, with its own record;
// whether that works never changes the registration's result.
TEST_F(Creation, ImageButtonClassOncePerRun) {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    WNDCLASSEXA wc{};
    // RegisterClassExA is the button class's call; "GLWindow" goes through RegisterClassA, as the
    // failure table below shows, so only the button class fails here.
    seams::fail_next("RegisterClassExA");
    EXPECT_TRUE(detail::WINDOWREGISTER()) << "a failed button class is not a failure";
    EXPECT_EQ(GetClassInfoExA(0, "IMAGEBUTTON", &wc), 0) << "no button class yet";
    UnregisterClassA("GLWindow", GetModuleInstance());

    // No button class exists yet, so this call registers it.
    EXPECT_TRUE(detail::WINDOWREGISTER());
    ASSERT_NE(GetClassInfoExA(0, "IMAGEBUTTON", &wc), 0);
    EXPECT_EQ(wc.style, 0u);
    EXPECT_EQ(wc.lpfnWndProc, HOVERBUTTONHANDLER);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    EXPECT_EQ(wc.hIcon, LoadIconA(0, IDI_APPLICATION));
    EXPECT_EQ(wc.hIconSm, LoadIconA(0, IDI_APPLICATION));
    EXPECT_EQ(wc.hCursor, LoadCursorA(0, IDC_ARROW));
    EXPECT_EQ(wc.hbrBackground, GetStockObject(5));
    // WINDOWCLASSEX keeps the button record that was registered; cbSize is 48 bytes.
    EXPECT_EQ(WINDOWCLASSEX.cbSize, 48u);
    EXPECT_EQ(WINDOWCLASSEX.lpfnWndProc, HOVERBUTTONHANDLER);
    UnregisterClassA("GLWindow", GetModuleInstance());

    // Already there: looked up, not registered again.
    seams::fail_next("RegisterClassExA");
    EXPECT_TRUE(detail::WINDOWREGISTER());
    EXPECT_TRUE(seams::take_failure("RegisterClassExA")) << "no second registration";
}

// Windowed and full-screen forms on a 1024 by 768 screen.
TEST_F(Creation, WindowedAndFullScreenSizes) {
    struct Case { bool full; std::int32_t w, h; };
    // On the 1024 by 768 screen the windowed form keeps the requested 800 by 600 and the
    // full-screen form takes the whole screen.
    for (Case c : {Case{false, 800, 600}, Case{true, 1024, 768}}) {
        SCOPED_TRACE(c.full ? "full screen" : "windowed");
        // Each form needs its own fresh start, since a second CREATEOGLWINDOW in one run fails at
        // registration.
        ASSERT_TRUE(fresh_start());
        OGLWINDOWSETTING(ARROW, "", GENERIC, "");
        EXPECT_TRUE(CREATEOGLWINDOW("Probe", 800, 600, 32, c.full));
        RECT r{};
        GetWindowRect(HWINDOW, &r);
        EXPECT_EQ(WIDTH, c.w);
        EXPECT_EQ(HEIGHT, c.h);
        EXPECT_EQ(r.left, 0) << "outer rectangle at the top-left corner";
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, c.w);
        EXPECT_EQ(r.bottom, c.h);
        EXPECT_TRUE(ACTIVE && IsWindow(HWINDOW)) << "active window";
        EXPECT_NE(DCWINDOW, 0u);
        EXPECT_NE(RCWINDOW, 0u);
        EXPECT_EQ(wglGetCurrentContext(), RCWINDOW) << "context current";
        EXPECT_EQ(detail::PFD.cColorBits, 32) << "BITS applies";
        EXPECT_TRUE(seams::recorded_boxes().empty()) << "no message";
        // DELETEOGLWINDOW destroys the window and releases the context but leaves the old handle
        // value in HWINDOW.
        DELETEOGLWINDOW();
        EXPECT_FALSE(IsWindow(HWINDOW)) << "destroyed";
        EXPECT_NE(HWINDOW, 0u) << "handle kept";
        EXPECT_EQ(seams::live_counts().contexts, 0) << "context released";
    }
}

// Each failure shows its message captioned "Error" and ends the program with
// exit code 1; the menu routine and the status bar still run first.
void menu_hook() { std::fprintf(stderr, "MENU[%u]\n", HWINDOW); }

TEST_F(Creation, FailuresShowTheirMessageAndExitWithOne) {
    struct Case { const char* operation; const char* expect; };
    // The patterns match the output of print_boxes; each message is a fixed text, the caption is
    // "Error" and the style prints as 0.
    const Case cases[] = {
        {"RegisterClassA", "BOX\\[Errore di registro per la rispettiva applicazione!\\|Error\\|0\\]"},
        {"CreateWindowExA",
         "MENU\\[0\\].*BOX\\[Impossibile creare la finestra per la rispettiva applicazione!\\|Error\\|0\\]"},
        // The fixed message says nothing of the cause; the line before it does.
        {"ChoosePixelFormat",
         "kvx: CREATEOGLWINDOW: no OpenGL context: EGL's surfaceless platform could not give the window an "
         "OpenGL \\(EGL\\) pixel format and context\n"
         ".*BOX\\[la rispettiva applicazione non è stata inizilizata!\\|Error\\|0\\]"},
        {"wglCreateContext", "no OpenGL context: .*BOX\\[la rispettiva applicazione non è stata inizilizata!\\|Error\\|0\\]"},
        {"wglMakeCurrent", "BOX\\[la rispettiva applicazione non è stata inizilizata!\\|Error\\|0\\]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Only a child that ends with exit code 1 passes: if CREATEOGLWINDOW returned, the child
        // would print RETURNED and exit with 0.
        EXPECT_EXIT(
            {
                child_start();
                SHOWMENUBAR = true;
                CREATEMENUBAR = menu_hook;
                SHOWSTATUSBAR = true;
                OGLWINDOWSETTING(ARROW, "", GENERIC, "");
                seams::fail_next(c.operation);
                CREATEOGLWINDOW("Probe", 800, 600, 32, false);
                std::fprintf(stderr, "RETURNED\n");
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), c.expect);
    }
}

// With box answering stopped, the box's caption and text reach standard error after the diagnostic
// line, as the pattern shows.
TEST_F(Creation, NullBackendHasNoPixelFormat) {
    EXPECT_EXIT(
        {
            child_start("null");
            seams::stop_answering_message_boxes();
            OGLWINDOWSETTING(ARROW, "", GENERIC, "");
            CREATEOGLWINDOW("Probe", 800, 600, 32, false);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "kvx: CREATEOGLWINDOW: no OpenGL context: the \"null\" backend has no display and no OpenGL\n"
        "Error\nla rispettiva applicazione non è stata inizilizata!");
}

// The pattern is anchored at both ends, so no BOX line from print_boxes may follow: the loop stops
// with its diagnostic line before any box is shown.
TEST_F(Creation, FrameLoopBeforeTheWindowStopsInsteadOfDrawingForEver) {
    EXPECT_EXIT(
        {
            child_start();
            SETGLMSGWITHFPS(DCWINDOW, nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "^kvx: SETGLMSGWITHFPS called before CREATEOGLWINDOW: there is no window to draw in \\(call "
        "CREATEOGLWINDOW first\\)\n$");
}

// The first window keeps "GLWindow" registered, so the second creation fails at registration and
// exits with 1.
TEST_F(Creation, SecondWindowFailsAtRegistration) {
    EXPECT_EXIT(
        {
            child_start();
            OGLWINDOWSETTING(ARROW, "", GENERIC, "");
            CREATEOGLWINDOW("One", 800, 600, 32, false);
            std::fprintf(stderr, "FIRST\n");
            CREATEOGLWINDOW("Two", 800, 600, 32, false);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "FIRST\n.*BOX\\[Errore di registro per la rispettiva applicazione!\\|Error\\|0\\]");
}

// Destroying the window directly runs the procedure's destroy handling, which clears ACTIVE and
// posts the quit message; DELETEOGLWINDOW afterwards reports nothing and leaves no live window or
// context.
TEST_F(Creation, DeleteAfterCloseReportsNothing) {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    ASSERT_TRUE(CREATEOGLWINDOW("Probe", 800, 600, 32, false));
    DestroyWindow(HWINDOW);  // as the close box does
    EXPECT_FALSE(ACTIVE) << "destroy handling ran";
    EXPECT_TRUE(quit_pending());
    DELETEOGLWINDOW();
    EXPECT_TRUE(seams::recorded_boxes().empty()) << "nothing reported";
    EXPECT_EQ(seams::live_counts().windows, 0);
    EXPECT_EQ(seams::live_counts().contexts, 0);
}

// ------------------------------------------------------------------ one window
// Each suite below shares one window with a status bar of three parts, made
// after a fresh start when the suite begins (a run can create it once).
class WithWindow : public ::testing::Test {
protected:
    // The parts end at 200 and 400 pixels and at -1, a last part running to the right edge;
    // STATUSITEM is counted from index 1, and the pump handles what creation posted.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fresh_start());
        SHOWSTATUSBAR = true;
        STATUSITEM[1] = 200;
        STATUSITEM[2] = 400;
        STATUSITEM[3] = -1;
        MAXSTATUSITEM = 3;
        OGLWINDOWSETTING(ARROW, "", GENERIC, "");
        CREATEOGLWINDOW("Probe", 800, 600, 32, false);
        pump();
    }
    // The next suite creates its own window from a fresh start.
    static void TearDownTestSuite() {
        seams::reset_window_system();
        reset_window_module_globals();
    }

    // A quit message left behind would end the next frame loop at entry, so the queue is emptied
    // and any quit message dropped; then the window is active, no key or button is down, the view
    // is zero and focus is on the window.
    void SetUp() override {
        pump();
        while (quit_pending()) {
            MSG m;
            PeekMessageA(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE);
        }
        ACTIVE = true;
        for (auto& k : SETKEY) k = 0;
        LEFTMOUSEDOWN = RIGHTMOUSEDOWN = LEFTMOUSEDOWN2 = RIGHTMOUSEDOWN2 = false;
        MOUSEFREE = false;
        SETMX = SETMY = SETOMX = SETOMY = XCOORD = YCOORD = ZCOORD = 0;
        XROT = YROT = DEPTH = XROT2 = YROT2 = DEPTH2 = 0;
        MSPEED = 0;
        seams::set_null_focus(HWINDOW);
    }
    // A tick variable installed by a test is cleared here so the next test reads the default
    // source.
    void TearDown() override { seams::clear_tick_source(); }
};

// ------------------------------------------------------------------ window procedure
struct Step {
    UINT msg;
    WPARAM wp;
    int x, y;
};
// A mouse scenario: settings before the steps, the steps, and the view and coordinates expected
// after them.
struct Scenario {
    const char* name;
    std::int32_t mspeed;
    bool mousefree;
    POINT cursor;         // pointer position seen in free look
    float yrot0;          // YROT and YROT2 before the steps
    std::vector<Step> steps;
    float xrot, yrot, depth;
    std::int32_t xcoord, ycoord;
    POINT cursor_after;   // {-1, -1}: not checked
};

// At speed 2 a left drag from (100, 100) to (110, 104) adds the x move 10 to YROT and the y move 4
// to XROT; a right drag 50 up adds 10 to DEPTH, and with both buttons 4 down takes 0.8 off. Moves
// add up from the previous position, negative coordinates included. In free look the pointer's
// offset from the centre (400, 300) counts instead, x into XROT and y into YROT at 1 degree per 50
// pixels, YROT stops at 60 either way and the pointer returns to the centre.
const Scenario kScenarios[] = {
    {"left drag", 2, false, {0, 0}, 0,
     {{WM_LBUTTONDOWN, MK_LBUTTON, 100, 100}, {WM_MOUSEMOVE, MK_LBUTTON, 110, 104}},
     4, 10, 0, 110, 104, {-1, -1}},
    {"left drag beyond the left edge", 2, false, {0, 0}, 0,
     {{WM_LBUTTONDOWN, MK_LBUTTON, 10, 100}, {WM_MOUSEMOVE, MK_LBUTTON, -5, 101},
      {WM_MOUSEMOVE, MK_LBUTTON, -30, 103}},
     3, -40, 0, -30, 103, {-1, -1}},
    {"left button up ends the drag", 2, false, {0, 0}, 0,
     {{WM_LBUTTONDOWN, MK_LBUTTON, 100, 100}, {WM_LBUTTONUP, 0, 120, 130},
      {WM_MOUSEMOVE, 0, 140, 150}},
     0, 0, 0, 0, 0, {-1, -1}},
    {"right drag", 2, false, {0, 0}, 0,
     {{WM_RBUTTONDOWN, MK_RBUTTON, 50, 200}, {WM_MOUSEMOVE, MK_RBUTTON, 50, 150}},
     0, 0, 10, 0, 0, {-1, -1}},
    {"both buttons in one move", 2, false, {0, 0}, 0,
     {{WM_LBUTTONDOWN, MK_LBUTTON, 100, 100}, {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 100, 100},
      {WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 110, 104}},
     4, 10, -0.8f, 110, 104, {-1, -1}},
    {"speed 0 records positions only", 0, false, {0, 0}, 0,
     {{WM_LBUTTONDOWN, MK_LBUTTON, 100, 100}, {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 100, 100},
      {WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 110, 104}},
     0, 0, 0, 110, 104, {-1, -1}},
    {"free look", 2, true, {450, 250}, 0,
     {{WM_MOUSEMOVE, 0, 7, 9}}, 1, -1, 0, 0, 0, {400, 300}},
    {"free look clamps above", 2, true, {400, 350}, 59.5f,
     {{WM_MOUSEMOVE, 0, 7, 9}}, 0, 60, 0, 0, 0, {400, 300}},
    {"free look clamps below", 2, true, {400, 250}, -59.5f,
     {{WM_MOUSEMOVE, 0, 7, 9}}, 0, -60, 0, 0, 0, {400, 300}},
    {"free look ignores the right drag", 2, true, {400, 300}, 0,
     {{WM_RBUTTONDOWN, MK_RBUTTON, 50, 200}, {WM_MOUSEMOVE, MK_RBUTTON, 50, 150}},
     0, 0, 0, 0, 0, {400, 300}},
};

// The shared-window fixture combined with a Scenario parameter.
class Procedure : public WithWindow, public ::testing::WithParamInterface<Scenario> {};

TEST_P(Procedure, MouseScenario) {
    const Scenario& s = GetParam();
    MSPEED = s.mspeed;
    MOUSEFREE = s.mousefree;
    YROT = YROT2 = s.yrot0;
    // The pointer position the free-look handling reads; the coordinates in the steps' messages
    // play no part there.
    seams::set_null_cursor_pos(s.cursor.x, s.cursor.y);
    int last_x = 0, last_y = 0;
    for (const Step& st : s.steps) {
        SendMessageA(HWINDOW, st.msg, st.wp, MAKELPARAM(st.x, st.y));
        // SETOMX and SETOMY record every move's position, with or without a button, so they must
        // equal the last move sent, or 0 when there was none.
        if (st.msg == WM_MOUSEMOVE) last_x = st.x, last_y = st.y;
    }
    EXPECT_FLOAT_EQ(XROT, s.xrot);
    EXPECT_FLOAT_EQ(YROT, s.yrot);
    EXPECT_FLOAT_EQ(DEPTH, s.depth);
    // XROT2, YROT2 and DEPTH2 follow the main values in each scenario.
    EXPECT_EQ(XROT2, XROT);
    EXPECT_EQ(YROT2, YROT);
    EXPECT_EQ(DEPTH2, DEPTH);
    EXPECT_EQ(XCOORD, s.xcoord);
    EXPECT_EQ(YCOORD, s.ycoord);
    EXPECT_EQ(SETOMX, last_x);
    EXPECT_EQ(SETOMY, last_y);
    if (s.cursor_after.x >= 0) {
        POINT p{};
        GetCursorPos(&p);
        EXPECT_EQ(p.x, s.cursor_after.x);
        EXPECT_EQ(p.y, s.cursor_after.y);
    }
}

// Test names may only hold letters, digits and underscores, so spaces and other signs become '_'.
INSTANTIATE_TEST_SUITE_P(Table, Procedure, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& p) {
                             std::string n = p.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A left press records its position in SETMX and SETMY and captures the mouse; a right press
// records its y in ZCOORD; a left release zeroes SETMX and SETMY, and capture ends once both
// buttons are up.
TEST_F(WithWindow, ButtonsSetFlagsAndPressPositions) {
    SendMessageA(HWINDOW, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
    EXPECT_TRUE(LEFTMOUSEDOWN && LEFTMOUSEDOWN2);
    EXPECT_EQ(SETMX, 12);
    EXPECT_EQ(SETMY, 34);
    EXPECT_EQ(GetCapture(), HWINDOW);
    SendMessageA(HWINDOW, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(12, 56));
    EXPECT_TRUE(RIGHTMOUSEDOWN && RIGHTMOUSEDOWN2);
    EXPECT_EQ(ZCOORD, 56);
    SendMessageA(HWINDOW, WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(1, 1));
    EXPECT_FALSE(LEFTMOUSEDOWN || LEFTMOUSEDOWN2);
    EXPECT_EQ(SETMX, 0);
    EXPECT_EQ(SETMY, 0);
    SendMessageA(HWINDOW, WM_RBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_FALSE(RIGHTMOUSEDOWN || RIGHTMOUSEDOWN2);
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(WithWindow, KeysThroughTheQueue) {
    MSG m{};
    m.hwnd = HWINDOW;
    m.message = WM_KEYDOWN;
    m.wParam = 'A';
    // inject_input feeds the message in as input, so it reaches the window through the queue and
    // TranslateMessage, unlike SendMessageA.
    seams::inject_input(m);
    m.message = WM_SYSKEYDOWN;  // Alt combinations and F10 are not tracked
    m.wParam = VK_F10;
    seams::inject_input(m);
    pump();
    // A held key reads -1 in SETKEY.
    EXPECT_EQ(SETKEY['A'], -1);
    EXPECT_EQ(SETKEY[VK_F10], 0);

    MOUSEFREE = true;
    m.message = WM_KEYUP;
    m.wParam = 'A';
    seams::inject_input(m);
    pump();
    EXPECT_EQ(SETKEY['A'], 0);
    EXPECT_FALSE(MOUSEFREE) << "any key release ends free look";
    EXPECT_TRUE(ACTIVE);
}

// The frame loop handles the queued Escape before drawing: it clears ACTIVE and the key's entry
// and returns with no frame drawn, no quit message posted and the window still open.
TEST_F(WithWindow, EscapeEndsTheLoopButKeepsTheWindow) {
    MSG m{};
    m.hwnd = HWINDOW;
    m.message = WM_KEYDOWN;
    m.wParam = VK_ESCAPE;
    seams::inject_input(m);
    int frames = 0;
    // A lambda converted to a plain function pointer cannot capture, so the frame counter is
    // reached through a static pointer.
    static int* frames_p;
    frames_p = &frames;
    SETGLMSGWITHFPS(DCWINDOW, [] { ++*frames_p; });
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(ACTIVE);
    EXPECT_EQ(SETKEY[VK_ESCAPE], 0);
    EXPECT_TRUE(IsWindow(HWINDOW));
    EXPECT_FALSE(quit_pending());
}

TEST_F(WithWindow, CommandsReachTheHookOnlyWithTheMenuSwitch) {
    // Static for the same reason: the hook is a captureless lambda.
    static int commands;
    commands = 0;
    GETINPUTCOMMAND = [](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_COMMAND && wp == 42) ++commands;
        return 7;
    };
    // The procedure returns 0 whatever the hook returns; the hook's 7 never comes back, and
    // without SHOWMENUBAR the hook is not called.
    EXPECT_EQ(SendMessageA(HWINDOW, WM_COMMAND, 42, 0), 0);
    EXPECT_EQ(commands, 0);
    SHOWMENUBAR = true;
    EXPECT_EQ(SendMessageA(HWINDOW, WM_COMMAND, 42, 0), 0);
    EXPECT_EQ(commands, 1);
    GETINPUTCOMMAND = nullptr;
    EXPECT_EQ(SendMessageA(HWINDOW, WM_COMMAND, 42, 0), 0);  // no hook: skipped
    SHOWMENUBAR = false;
}

// Default processing repaints the status bar when WPARAM is 0.
TEST_F(WithWindow, ZeroWparamRepaintsTheStatusBar) {
    ASSERT_NE(HSTATUS, 0u);
    auto status_paint_pending = [] {
        MSG m;
        return PeekMessageA(&m, HSTATUS, WM_PAINT, WM_PAINT, PM_NOREMOVE) != 0;
    };
    InvalidateRect(HSTATUS, nullptr, 1);
    // A nonzero wParam leaves the status bar's invalidated area pending.
    SendMessageA(HWINDOW, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, 1));
    EXPECT_TRUE(status_paint_pending());
    // With wParam 0 the message goes to default processing, which repaints the status bar, so no
    // paint is pending afterwards.
    SendMessageA(HWINDOW, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    EXPECT_FALSE(status_paint_pending());
    InvalidateRect(HSTATUS, nullptr, 1);
    InvalidateRect(HWINDOW, nullptr, 1);
    // WM_PAINT with wParam 0 repaints the status bar the same way and returns 0.
    EXPECT_EQ(SendMessageA(HWINDOW, WM_PAINT, 0, 0), 0);
    EXPECT_FALSE(status_paint_pending());
}

// ------------------------------------------------------------------ frame loop
// The drawing routine under test: runs `on_frame` (if set) once per frame and
// posts the quit message after `quit_after` frames (a safety stop at 1000).
struct Drawer {
    // Called with the frame number counted from 1.
    std::function<void(int)> on_frame;
    int quit_after = 1;
    int frames = 0;
};
// SETGLMSGWITHFPS takes a plain function, so the drawer reaches it through this global.
Drawer* g_drawer = nullptr;
void draw_frame() {
    Drawer& d = *g_drawer;
    ++d.frames;
    if (d.on_frame) d.on_frame(d.frames);
    // Posting the quit message ends SETGLMSGWITHFPS after this frame.
    if (d.frames >= d.quit_after || d.frames >= 1000) PostQuitMessage(0);
}
// Returns once the loop has seen the quit message.
void run_loop(Drawer& d) {
    g_drawer = &d;
    SETGLMSGWITHFPS(DCWINDOW, draw_frame);
}

class FrameLoop : public WithWindow {};

// A quit message already queued ends the loop at entry: no frame, FPSCOUNT and ELAPSEDTIME
// untouched, and the quit message taken from the queue.
TEST_F(FrameLoop, QuitPendingAtEntryDrawsNothing) {
    FPSCOUNT = 17;
    ELAPSEDTIME = 33;
    PostQuitMessage(0);
    Drawer d;
    run_loop(d);
    EXPECT_EQ(d.frames, 0);
    EXPECT_EQ(FPSCOUNT, 17);
    EXPECT_EQ(ELAPSEDTIME, 33);
    EXPECT_FALSE(quit_pending());
}

TEST_F(FrameLoop, MessagesGoFirstOnePerPass) {
    // Three moves queued before entry are all dispatched before the first
    // frame; a move posted by a frame is dispatched before the next one.
    for (int x : {1, 2, 3}) PostMessageA(HWINDOW, WM_MOUSEMOVE, 0, MAKELPARAM(x, 0));
    std::vector<int> seen;
    Drawer d;
    d.quit_after = 3;
    d.on_frame = [&](int n) {
        // SETOMX shows which moves were handled before this frame.
        seen.push_back(SETOMX);
        PostMessageA(HWINDOW, WM_MOUSEMOVE, 0, MAKELPARAM(10 + n, 0));
    };
    run_loop(d);
    // 3 is the last move queued before entry; 11 and 12 were posted by frames 1 and 2.
    EXPECT_EQ(seen, (std::vector<int>{3, 11, 12}));
    EXPECT_FALSE(quit_pending());
    // The move frame 3 posted is still queued; the pump clears it for the next test.
    pump();
}

// The WM_COMMAND hook moves the clock between entry and the first frame.
void advance_clock_by_command(DWORD to) {
    // Static because the hook is a captureless lambda that cannot capture `to`.
    static DWORD target;
    target = to;
    SHOWMENUBAR = true;
    GETINPUTCOMMAND = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        g_now = target;
        return 0;
    };
    // Posted, not sent, so the loop handles it after reading its entry tick and before the first
    // frame.
    PostMessageA(HWINDOW, WM_COMMAND, 1, 0);
}
void stop_clock_hook() {
    SHOWMENUBAR = false;
    GETINPUTCOMMAND = nullptr;
}

// At each frame ELAPSEDTIME becomes (ELAPSEDTIME + ticks since the loop's entry) / 2: entry at
// 1000, the first frame at 1010 gives (0 + 10) / 2 = 5, then 1020 gives (5 + 20) / 2 = 12 and 1030
// gives (12 + 30) / 2 = 21.
TEST_F(FrameLoop, ElapsedTimeIsTheRunningMeanAndCountersPersist) {
    FPSCOUNT = 0;
    ELAPSEDTIME = 0;
    use_tick_variable(1000);
    advance_clock_by_command(1010);
    std::vector<int> elapsed;
    Drawer d;
    d.quit_after = 3;
    d.on_frame = [&](int) {
        elapsed.push_back(ELAPSEDTIME);
        g_now += 10;
    };
    run_loop(d);
    EXPECT_EQ(elapsed, (std::vector<int>{5, 12, 21}));
    // FPSCOUNT grows by one per frame drawn.
    EXPECT_EQ(FPSCOUNT, 3);

    // A second call counts on and measures from its own entry.
    g_now = 5000;
    advance_clock_by_command(5004);
    elapsed.clear();
    Drawer d2;
    d2.on_frame = [&](int) { elapsed.push_back(ELAPSEDTIME); };
    run_loop(d2);
    stop_clock_hook();
    EXPECT_EQ(elapsed, (std::vector<int>{12}));  // (21 + 4) div 2
    EXPECT_EQ(FPSCOUNT, 4);
}

// With ticks since entry growing 10 per frame, the halving mean settles 10 behind them: x = (x +
// 10n) / 2 holds for x = 10n - 10.
TEST_F(FrameLoop, ConvergesToElapsedMinusTheInterval) {
    ELAPSEDTIME = 0;
    use_tick_variable(0);
    advance_clock_by_command(10);
    Drawer d;
    d.quit_after = 60;
    d.on_frame = [&](int) { g_now += 10; };
    run_loop(d);
    stop_clock_hook();
    // The last frame was drawn at tick 600.
    EXPECT_NEAR(ELAPSEDTIME, 590, 1);
}

// Tick differences are taken modulo 2^32, so 5 - 0xFFFFFFF0 is 21, and FPSCOUNT wraps from
// INT32_MAX without stopping the loop.
TEST_F(FrameLoop, TickWrapAndCounterWrapDoNotStop) {
    ELAPSEDTIME = 0;
    FPSCOUNT = INT32_MAX;
    use_tick_variable(0xFFFFFFF0u);
    advance_clock_by_command(5);  // 21 ms later, past the wrap
    std::vector<int> elapsed;
    Drawer d;
    d.quit_after = 2;
    d.on_frame = [&](int) {
        elapsed.push_back(ELAPSEDTIME);
        g_now += 10;
    };
    run_loop(d);
    stop_clock_hook();
    EXPECT_EQ(elapsed, (std::vector<int>{10, 20}));  // (0+21)/2, (10+31)/2
    // INT32_MAX plus two frames wraps to INT32_MIN + 1.
    EXPECT_EQ(FPSCOUNT, INT32_MIN + 1);
    // Reset so later tests do not start near the wrap.
    FPSCOUNT = 0;
}

// With no drawing routine no frame can post the quit message, so the tick source posts it on its
// fourth read.
TEST_F(FrameLoop, NullRoutineDrawsEmptyFrames) {
    static int ticks;
    ticks = 0;
    seams::set_tick_source([] {
        if (++ticks == 4) PostQuitMessage(0);  // entry and three frames
        return DWORD{0};
    });
    const std::int32_t count0 = FPSCOUNT;
    SETGLMSGWITHFPS(DCWINDOW, nullptr);
    // Empty frames are still counted.
    EXPECT_EQ(FPSCOUNT, count0 + 3);
}

// A due timer message takes one loop pass without drawing; with quit_after 1 the loop draws
// exactly one frame.
TEST_F(FrameLoop, TimerMessageCostsAPassWithoutAFrame) {
    use_tick_variable(100000);
    SETGLTIMER(FPS_TIMER, FPS_INTERVAL);
    g_now += FPS_INTERVAL;  // the timer is due at entry
    const std::int32_t count0 = FPSCOUNT;
    bool timer_left = true;
    Drawer d;
    d.on_frame = [&](int) {
        MSG m;
        timer_left = PeekMessageA(&m, HWINDOW, WM_TIMER, WM_TIMER, PM_NOREMOVE) != 0;
    };
    run_loop(d);
    // Killed so no timer message reaches later tests.
    KillTimer(HWINDOW, FPS_TIMER);
    EXPECT_FALSE(timer_left) << "the due timer message was taken before the frame";
    EXPECT_EQ(FPSCOUNT, count0 + 1);
}

// GETWINDOWMESSAGE sees each message before the library handles it, the timer message with
// FPS_TIMER as wParam included; its return value does not stop the library's own handling.
TEST_F(FrameLoop, WindowMessageHookSeesTheTimerAndEverythingElseFirst) {
    static std::vector<UINT> seen;
    seen.clear();
    GETWINDOWMESSAGE = [](HWND w, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        EXPECT_EQ(w, HWINDOW);
        if (msg == WM_TIMER) {
            EXPECT_EQ(wp, static_cast<WPARAM>(FPS_TIMER));
        }
        if (msg == WM_KEYDOWN) {
            EXPECT_EQ(SETKEY['K'], 0) << "the hook runs before the library";
        }
        seen.push_back(msg);
        return 0;
    };
    use_tick_variable(100000);
    SETGLTIMER(FPS_TIMER, FPS_INTERVAL);
    g_now += FPS_INTERVAL;  // the timer is due at entry
    PostMessageA(HWINDOW, WM_KEYDOWN, 'K', 0);
    Drawer d;
    run_loop(d);
    KillTimer(HWINDOW, FPS_TIMER);
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_TIMER), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_KEYDOWN), seen.end());
    EXPECT_EQ(SETKEY['K'], -1) << "and the library still handles the message";
}

// ------------------------------------------------------------------ mouse view
struct Mat {
    // Element (row r, column c) is at index c * 4 + r.
    double m[16];  // column-major, as OpenGL
};
Mat identity() {
    Mat r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
}
// The product a * b in that layout, the order in which OpenGL multiplies a new matrix onto the
// current one, so mul(mul(T, R1), R2) is the matrix after translating and then rotating twice.
Mat mul(const Mat& a, const Mat& b) {
    Mat r{};
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr)
            for (int k = 0; k < 4; ++k) r.m[c * 4 + rr] += a.m[k * 4 + rr] * b.m[c * 4 + k];
    return r;
}
Mat translation(double x, double y, double z) {
    Mat r = identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}
// Right-handed rotation by `deg` about the unit axis (x, y, z).
Mat rotation(double deg, double x, double y, double z) {
    // The axis-angle rotation matrix, written by rows and copied into column-major order below.
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    Mat r = identity();
    const double rows[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                               {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                               {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[j * 4 + i] = rows[i][j];
    return r;
}

class MouseView : public WithWindow {};

// In each axis mode the model-view matrix becomes a translation by -DEPTH along one axis, then a
// rotation by XROT and one by YROT about other axes, and MY holds that translation; for GL_MY the
// XROT rotation is about -z.
TEST_F(MouseView, AxisModesAgainstTheModelViewMatrix) {
    XROT = 30;
    YROT = 45;
    DEPTH = 5;
    struct Case { std::int32_t mode; Mat expect; TGLVERTEX my; };
    const Case cases[] = {
        {GL_M0, mul(mul(translation(0, 0, -5), rotation(30, 1, 0, 0)), rotation(45, 0, 1, 0)), {0, 0, -5}},
        {GL_MX, mul(mul(translation(0, -5, 0), rotation(30, 1, 0, 0)), rotation(45, 0, 0, 1)), {0, -5, 0}},
        {GL_MY, mul(mul(translation(-5, 0, 0), rotation(30, 0, 0, -1)), rotation(45, 0, 1, 0)), {-5, 0, 0}},
        {GL_MZ, mul(mul(translation(0, 0, -5), rotation(30, 0, 1, 0)), rotation(45, 1, 0, 0)), {0, 0, -5}},
    };
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        glLoadIdentity();
        // The second argument is the speed, stored in MSPEED.
        SETGLMOUSEMOVE(c.mode, 3 + c.mode);
        EXPECT_EQ(MSPEED, 3 + c.mode);
        EXPECT_EQ(MY.X, c.my.X);
        EXPECT_EQ(MY.Y, c.my.Y);
        EXPECT_EQ(MY.Z, c.my.Z);
        float got[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, got);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], c.expect.m[i], 1e-5) << "element " << i;
    }
}

TEST_F(MouseView, OtherModesOnlySetTheSpeedAndZeroViewChangesNothing) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    float before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    MY = {7, 8, 9};
    XROT = YROT = 10;
    DEPTH = 4;
    // Mode 4 is none of the axis modes, so only MSPEED changes; MY and the matrix stay as they
    // were.
    SETGLMOUSEMOVE(4, 9);
    EXPECT_EQ(MSPEED, 9);
    EXPECT_EQ(MY.X, 7);
    EXPECT_EQ(MY.Z, 9);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);

    XROT = YROT = DEPTH = 0;
    // With all three view values 0 the axis mode multiplies the matrix by identities, leaving it
    // unchanged.
    SETGLMOUSEMOVE(GL_M0, 2);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);
}

// Unlike the test before any context, OGLWINDOWSETTING now makes the empty display list in the
// suite's current context.
TEST_F(MouseView, EmptyListMadeInTheCurrentContext) {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    EXPECT_NE(OBJNULL, 0u);
    EXPECT_TRUE(glIsList(OBJNULL));
}

// ------------------------------------------------------------------ status bar
TEST_F(WithWindow, StatusBarTextAndParts) {
    ASSERT_NE(HSTATUS, 0u);
    char text[64] = {};
    GetWindowTextA(HSTATUS, text, sizeof text);
    // The status bar starts with the text "Percorso file".
    EXPECT_STREQ(text, "Percorso file");
    std::int32_t parts[20] = {};
    // The edges in STATUSITEM[1] to [3] become parts 0 to 2; EDGES keeps them at the same 1-based
    // indices.
    ASSERT_EQ(SendMessagePtr(HSTATUS, SB_GETPARTS, 20, static_cast<void*>(parts)), 3);
    EXPECT_EQ(parts[0], 200);
    EXPECT_EQ(parts[1], 400);
    EXPECT_EQ(parts[2], -1);
    EXPECT_EQ(EDGES[1], 200);
    EXPECT_EQ(EDGES[3], -1);
}

// A size the window system imposes (a tiling window manager, a maximize):
// WIDTH and HEIGHT change as the client size does (this backend's client is
// the window less its frame), the viewport and the projection's aspect
// follow at once, and the status bar lies along the new bottom edge; a
// minimized window's size of 0 changes nothing.
TEST_F(WithWindow, ImposedSizeIsFollowed) {
    // Sets up the projection whose aspect each resize below must then match.
    OPENGL_INIT(100, 0, 0, 0, 0);
    RECT outer{}, client0{};
    ASSERT_TRUE(GetWindowRect(HWINDOW, &outer));
    ASSERT_TRUE(GetClientRect(HWINDOW, &client0));
    // The frame is the part of the window outside the client area; WIDTH starts at 800, the outer
    // width.
    const std::int32_t frame_w = WIDTH - client0.right, frame_h = HEIGHT - client0.bottom;
    struct Case {
        std::int32_t w, h;
    };
    for (const Case c : {Case{1000, 500}, Case{300, 700}, Case{800, 600}}) {
        // Adding the outer size's difference from 800 by 600 makes the new outer size c.w by c.h.
        MoveWindow(HWINDOW, outer.left, outer.top, c.w + (outer.right - outer.left - 800),
                   c.h + (outer.bottom - outer.top - 600), 1);
        pump();
        RECT client{};
        ASSERT_TRUE(GetClientRect(HWINDOW, &client));
        EXPECT_EQ(WIDTH, client.right + frame_w) << c.w;
        EXPECT_EQ(HEIGHT, client.bottom + frame_h) << c.h;
        EXPECT_EQ(WIDTH, c.w);
        GLint vp[4] = {};
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(vp[2], WIDTH);
        EXPECT_EQ(vp[3], HEIGHT);
        GLdouble m[16] = {};
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        // The ratio of the projection's y and x scales equals width over height: 2 for 1000 by
        // 500.
        EXPECT_NEAR(m[5] / m[0], static_cast<double>(c.w) / c.h, 1e-6) << "aspect " << c.w;
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        // The resize handling leaves the model-view matrix current.
        EXPECT_EQ(mode, GL_MODELVIEW);
        POINT bottom{0, client.bottom};
        ClientToScreen(HWINDOW, &bottom);
        RECT bar{};
        ASSERT_TRUE(GetWindowRect(HSTATUS, &bar));
        // The bar's bottom edge meets the client area's bottom edge in screen coordinates, and the
        // bar spans the client width.
        EXPECT_EQ(bar.bottom, bottom.y) << "status bar along the bottom at " << c.w << "x" << c.h;
        EXPECT_EQ(bar.right - bar.left, client.right);
    }
    // A minimized window reports a size of 0 by 0; WIDTH and HEIGHT keep the last size, 800 by
    // 600.
    SendMessageA(HWINDOW, WM_SIZE, 1 /* minimized */, MAKELPARAM(0, 0));
    EXPECT_EQ(WIDTH, 800);
    EXPECT_EQ(HEIGHT, 600);
}

TEST_F(WithWindow, StatusBarWithoutPartsAndAStaleBuffer) {
    const auto suite_edges = EDGES;  // the suite's bar's, for the tests after this one
    // Filling FILENAME with 'x' shows that CREATESTATUSBAR clears the whole buffer, not only the
    // bytes of its text.
    std::memset(FILENAME.data(), 'x', FILENAME.size());
    MAXSTATUSITEM = 0;
    EDGES[1] = 0;
    const HWND bar = CREATESTATUSBAR(HWINDOW);
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(AWND, bar);
    EXPECT_STREQ(FILENAME.data(), "Percorso file");
    // "Percorso file" is 13 characters; every byte from its end through index 260 is zero.
    for (std::size_t i = 13; i <= 260; ++i) ASSERT_EQ(FILENAME[i], 0) << i;
    EXPECT_EQ(EDGES[1], 0) << "no edge copied";
    std::int32_t parts[20] = {};
    // With no parts the bar reports at most one.
    EXPECT_LE(SendMessagePtr(bar, SB_GETPARTS, 20, static_cast<void*>(parts)), 1);
    // The extra bar is destroyed and MAXSTATUSITEM and EDGES restored so the suite's bar stays the
    // one later tests read.
    DestroyWindow(bar);
    MAXSTATUSITEM = 3;
    EDGES = suite_edges;
}

TEST_F(WithWindow, TooManyStatusPartsStopWithRangeCheck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 21 parts end the child with exit code 201 and "range check"; the parent's value is restored
    // afterwards.
    MAXSTATUSITEM = 21;
    EXPECT_EXIT(CREATESTATUSBAR(HWINDOW), ::testing::ExitedWithCode(201), "range check");
    MAXSTATUSITEM = 3;
}

}  // namespace
