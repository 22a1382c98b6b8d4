// Tests of the window-system layer's portable core on the null backend:
// the message queue's order and synthesis rules, sent messages, window
// creation and destruction, classes, properties, timers, capture, message
// boxes, the status control, the WGL operations, the EGL backend, and the
// reset of the whole layer.
// This file replaces operator new/delete with malloc/free to count
// allocations; GCC cannot see that the pair matches once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <time.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/core/objects.h"
#include "platform/gdi/bitmap.h"
#include "platform/seams.h"
#include "platform/win.h"

using namespace plat;

// Counts allocations while g_counting is set (the frame loop's queue check
// must allocate nothing).
namespace {
bool g_counting = false;
long g_allocations = 0;
}  // namespace
// Counts an allocation only while g_counting is set, so setup work outside the measured window
// never shows. A request for 0 bytes still asks malloc for 1, which gives each zero-sized new its
// own non-null block, and a failed malloc throws std::bad_alloc as the throwing form must.
void* operator new(std::size_t n) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// Every replaced new hands out malloc blocks, so each delete form, sized or not, passes the
// pointer straight to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too (std::stable_sort's buffer): a run-time library that
// supplies its own would hand out blocks these deletes cannot free.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // Counted like the throwing form, but a failed malloc returns null here instead of throwing,
    // as the nothrow contract requires.
    if (g_counting) ++g_allocations;
    return std::malloc(n == 0 ? 1 : n);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Runs once before any test and puts the layer on the null backend, so windows need no display;
// tests that switch to EGL switch back to it.
class NullBackendEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(select_backend("null")); }
};
// gtest takes ownership of the environment; the pointer is kept only so the registration happens
// during static initialisation.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new NullBackendEnvironment);

// One record per call into test_proc, kept in arrival order so tests can check both which messages
// came and in what sequence.
struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
// Cleared in SetUp, and again inside tests just before the step whose messages they want to
// inspect.
std::vector<Logged> g_log;
// When empty, test_proc falls back to default processing; tests set it to answer or refuse
// particular messages and reset it so a lambda holding their locals cannot outlive them.
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> g_handler;
// The tick source in Core tests returns this value, so timers fall due only when a test advances
// it.
DWORD g_tick = 0;

// Logs before calling the handler, so even a message the handler refuses, such as a WM_CREATE
// answered with -1, leaves a record.
LRESULT test_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    g_log.push_back({w, m, wp, lp});
    if (g_handler) return g_handler(w, m, wp, lp);
    return DefWindowProcA(w, m, wp, lp);
}

// Returns the window of each logged message of the given kind in delivery order, which lets a test
// compare the count and the order in one check, as with WM_DESTROY.
std::vector<UINT> logged(UINT msg) {
    std::vector<UINT> v;
    for (const Logged& l : g_log)
        if (l.msg == msg) v.push_back(l.hwnd);
    return v;
}

// All other class fields stay zero; the name "TestWnd" is what make and SetUp look up.
ATOM register_test_class() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = test_proc;
    wc.hInstance = GetModuleInstance();
    wc.lpszClassName = "TestWnd";
    return RegisterClassA(&wc);
}

constexpr DWORD kPopup = WS_POPUP | WS_VISIBLE;
constexpr DWORD kCaptioned = 0x96CA0000;  // pop-up, visible, caption, system menu...

class Core : public ::testing::Test {
protected:
    // The class is registered only when missing, because the reset test unregisters every class.
    // The tick source is pinned to g_tick so timer behaviour depends only on what the test sets,
    // and leftover forced failures are cleared so they cannot hit this test's first call.
    void SetUp() override {
        // Registered again after a test that reset the layer.
        if (GetClassInfoExA(0, "TestWnd", nullptr) == 0) {
            ASSERT_NE(register_test_class(), 0);
        }
        g_log.clear();
        g_handler = nullptr;
        g_tick = 0;
        seams::set_tick_source([] { return g_tick; });
        seams::clear_failures();
    }

    // Destroys every window make created, including ones a test already destroyed, which just
    // return 0. The queue is then drained with a bound of 1000 so a message that keeps being
    // generated cannot hang the run, and the live counts confirm no window or GL context leaked.
    void TearDown() override {
        g_handler = nullptr;
        for (HWND w : made_) DestroyWindow(w);
        MSG m;
        for (int i = 0; i < 1000 && PeekMessageA(&m, 0, 0, 0, PM_REMOVE); ++i) {
        }
        seams::clear_tick_source();
        seams::clear_failures();
        seams::stop_answering_message_boxes();
        seams::clear_recorded_boxes();
        EXPECT_EQ(seams::live_counts().windows, 0);
        EXPECT_EQ(seams::live_counts().contexts, 0);
    }

    // Only successful handles go into made_, so TearDown never destroys a null handle.
    HWND make(DWORD style = kPopup, HWND parent = 0, std::int32_t x = 0, std::int32_t y = 0,
              std::int32_t w = 100, std::int32_t h = 80, UINT id = 0) {
        const HWND hwnd = CreateWindowExA(0, "TestWnd", "t", style, x, y, w, h, parent, id,
                                          GetModuleInstance(), nullptr);
        if (hwnd != 0) made_.push_back(hwnd);
        return hwnd;
    }

    std::vector<HWND> made_;
};

// Timer names carry their id so the order of several timers shows; messages without a name print
// as a number, so WM_USER + 1 appears as "1025".
std::string name_of(const MSG& m) {
    switch (m.message) {
    case WM_USER: return "USER";
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_QUIT: return "QUIT";
    case WM_PAINT: return "PAINT";
    case WM_TIMER: return "TIMER " + std::to_string(m.wParam);
    case WM_MOUSEMOVE: return "MOUSEMOVE";
    default: return std::to_string(m.message);
    }
}

// ------------------------------------------------------------------ queue order

struct QueueScenario {
    const char* name;
    // Runs on a fresh window whose creation paint has already been validated.
    std::function<void(HWND)> setup;
    int paints_before_validate;  // WM_PAINT handled this many times before it validates
    std::vector<std::string> expected;
};

// Each scenario drains the queue and compares the delivered sequence, showing which messages come
// from the queue itself and which the layer synthesises (quit, paint, timer) and in what priority.
TEST_F(Core, QueueOrderAndSynthesis) {
    const auto inject_key = [](HWND w) {
        MSG k{};
        k.hwnd = w;
        k.message = WM_KEYDOWN;
        k.wParam = 'A';
        seams::inject_input(k);
    };
    // The first scenario fixes the full priority: posted messages, then input, then quit, then
    // paint, then timers.
    const std::vector<QueueScenario> scenarios = {
        {"posted, input, quit, paint, timer",
         [&](HWND w) {
             // The calls run in the reverse of the expected delivery order, so the result comes
             // from the queue's rules and not from call order. A 100 ms timer with the tick at 150
             // is due.
             SetTimer(w, 1, 100, nullptr);
             g_tick = 150;
             InvalidateRect(w, nullptr, 0);
             PostQuitMessage(0);
             inject_key(w);
             PostMessageA(w, WM_USER, 0, 0);
         },
         1,
         {"USER", "KEYDOWN", "QUIT", "PAINT", "TIMER 1"}},
        {"quit waits for a message posted after it",
         [](HWND w) {
             // The quit is requested first with exit code 3, yet the message posted after it is
             // still delivered ahead of it.
             PostQuitMessage(3);
             PostMessageA(w, WM_USER, 0, 0);
         },
         1,
         {"USER", "QUIT"}},
        {"quit waits for input", [&](HWND w) {
             PostQuitMessage(0);
             inject_key(w);
         },
         1, {"KEYDOWN", "QUIT"}},
        {"quit is delivered once", [](HWND) {
             // Two requests collapse into a single WM_QUIT.
             PostQuitMessage(0);
             PostQuitMessage(0);
         },
         1, {"QUIT"}},
        {"paint repeats until validated", [](HWND w) { InvalidateRect(w, nullptr, 0); }, 3,
         {"PAINT", "PAINT", "PAINT"}},
        {"one message per due timer, however late",
         [](HWND w) {
             // With the tick at 450, timer 1 is four periods late and timer 2 two periods late,
             // yet each yields exactly one message.
             SetTimer(w, 1, 100, nullptr);
             SetTimer(w, 2, 200, nullptr);
             g_tick = 450;
         },
         1,
         {"TIMER 1", "TIMER 2"}},
        {"a hidden window gets no paint",
         [](HWND w) {
             ShowWindow(w, SW_HIDE);
             InvalidateRect(w, nullptr, 0);
         },
         1,
         {}},
        {"posted messages keep their order",
         [](HWND w) {
             PostMessageA(w, WM_USER, 0, 0);
             PostMessageA(w, WM_USER + 1, 0, 0);
             PostMessageA(w, WM_USER, 0, 0);
         },
         1,
         {"USER", "1025", "USER"}},
    };
    // Every scenario gets its own window and a tick reset to 0, so timers and pending paints from
    // one scenario cannot leak into the next.
    for (const QueueScenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        g_tick = 0;
        const HWND w = make();
        ASSERT_NE(w, 0u);
        // Clears the paint left by creation, so only paints the scenario causes appear.
        ValidateRect(w, nullptr);
        int paints = 0;
        // For the first paints_before_validate - 1 paints the handler returns without default
        // processing, leaving the window invalid so the paint is synthesised again; with 3, paints
        // 1 and 2 return early and the third reaches DefWindowProcA and validates.
        g_handler = [&](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_PAINT && ++paints < s.paints_before_validate) return 0;
            return DefWindowProcA(hw, m, wp, lp);
        };
        s.setup(w);
        std::vector<std::string> got;
        MSG m;
        // At most 8 messages are taken so a paint that never validates cannot loop forever;
        // WM_QUIT is not dispatched because it has no window.
        for (int i = 0; i < 8 && PeekMessageA(&m, 0, 0, 0, PM_REMOVE); ++i) {
            got.push_back(name_of(m));
            if (m.message != WM_QUIT) DispatchMessageA(&m);
        }
        EXPECT_EQ(got, s.expected);
        g_handler = nullptr;
        // Destroying here also removes the scenario's timers; TearDown's later DestroyWindow on
        // the same handle only returns 0.
        DestroyWindow(w);
    }
}

// Shows that PM_NOREMOVE leaves a message in place, that a window filter skips earlier messages
// for other windows, and that a message range filter excludes messages outside it.
TEST_F(Core, PeekFiltersAndNoRemove) {
    const HWND a = make(), b = make();
    ValidateRect(a, nullptr);
    ValidateRect(b, nullptr);
    PostMessageA(a, WM_USER, 1, 0);
    PostMessageA(b, WM_USER + 5, 2, 0);
    MSG m;
    // a's message was posted first, so a peek without filters sees it, and leaves it queued.
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, a);
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));  // window filter
    EXPECT_EQ(m.message, WM_USER + 5);
    // Only a's WM_USER remains and it lies below WM_USER + 1, so the range check finds nothing.
    EXPECT_FALSE(PeekMessageA(&m, 0, WM_USER + 1, WM_USER + 9, PM_REMOVE));  // range filter
    PostQuitMessage(0);
    EXPECT_TRUE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));  // a's message
    EXPECT_FALSE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));  // the quit message has no window
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
}

// A child window and a timer are there so the check has more state to walk; the timer is 500 ms
// with the tick held at 0, so it is never due and the queue stays empty.
TEST_F(Core, AnEmptyQueueCheckAllocatesNothing) {
    const HWND w = make();
    make(WS_CHILD | WS_VISIBLE, w, 0, 0, 10, 10, 1);
    ValidateRect(w, nullptr);
    SetTimer(w, 1, 500, nullptr);
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    g_allocations = 0;
    g_counting = true;
    bool got = false;
    // Once a peek returns true, the short-circuit stops further peeks; only the 100 empty checks
    // run while counting, and the expectations come after counting stops so gtest's own
    // allocations are not counted.
    for (int i = 0; i < 100; ++i) got = got || PeekMessageA(&m, 0, 0, 0, PM_REMOVE) != 0;
    g_counting = false;
    EXPECT_FALSE(got);
    EXPECT_EQ(g_allocations, 0);
}

// GetMessageA returns 1 for an ordinary message, 0 for WM_QUIT with the exit code in wParam, and
// -1 for a handle that is not a window.
TEST_F(Core, GetMessageReturnsZeroForQuit) {
    const HWND w = make();
    ValidateRect(w, nullptr);
    PostMessageA(w, WM_USER, 0, 0);
    PostQuitMessage(7);
    MSG m;
    EXPECT_EQ(GetMessageA(&m, 0, 0, 0), 1);
    EXPECT_EQ(GetMessageA(&m, 0, 0, 0), 0);
    EXPECT_EQ(m.wParam, 7);
    EXPECT_EQ(GetMessageA(&m, 0xDEAD, 0, 0), -1);  // not a window
}

TEST_F(Core, TimersFollowTheTickSeamAcrossTheWrap) {
    const HWND w = make();
    ValidateRect(w, nullptr);
    // The deadline is 0xFFFFFF00 + 500 = 2^32 + 244, which is 244 in 32 bits. After 499 ticks the
    // counter reads 243, one short; one more tick reaches 244. The timer therefore has to measure
    // elapsed ticks modulo 2^32.
    g_tick = 0xFFFFFF00u;
    ASSERT_EQ(SetTimer(w, 1, 500, nullptr), 1u);
    MSG m;
    // Filtering on WM_TIMER alone keeps any other queued message from being taken or confused with
    // a timer.
    const auto timer_due = [&] { return PeekMessageA(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE) != 0; };
    g_tick += 499;
    EXPECT_FALSE(timer_due());
    g_tick += 1;  // wrapped past zero
    EXPECT_TRUE(timer_due());
    EXPECT_EQ(m.wParam, 1);
    EXPECT_FALSE(timer_due());
    g_tick += 500;
    EXPECT_TRUE(timer_due());
    EXPECT_EQ(KillTimer(w, 1), 1);
    g_tick += 5000;
    EXPECT_FALSE(timer_due());
    EXPECT_EQ(KillTimer(w, 1), 0);
}

// Recomputes milliseconds since boot from CLOCK_BOOTTIME, truncated to 32 bits the same way a
// DWORD tick wraps. GetTickCount is read afterwards, so the unsigned difference must fall in
// 0..999; the subtraction stays correct even if the truncated value wrapped between the two reads.
TEST(CoreTicks, GetTickCountIsBootTimeMilliseconds) {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const DWORD expect = static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                            static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
    const DWORD got = GetTickCount();
    EXPECT_LT(static_cast<DWORD>(got - expect), 1000u);
}

// ------------------------------------------------------------------ sent messages

TEST_F(Core, SentMessagesRunBeforeReturnAndRecursively) {
    // The handler sends itself WM_USER for levels 0, 1 and 2. Level 2 returns 10, level 1 returns
    // 10 + 10 = 20, and level 0 returns 30. The enter and leave order shows that each send runs
    // the inner procedure to completion before returning.
    const HWND w = make();
    std::vector<std::string> order;
    g_handler = [&](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER) {
            order.push_back("enter " + std::to_string(wp));
            const LRESULT inner = wp < 2 ? SendMessageA(hw, WM_USER, wp + 1, 0) : 0;
            order.push_back("leave " + std::to_string(wp));
            return inner + 10;
        }
        return DefWindowProcA(hw, m, wp, lp);
    };
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 30);
    EXPECT_EQ(order, (std::vector<std::string>{"enter 0", "enter 1", "enter 2", "leave 2",
                                               "leave 1", "leave 0"}));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, 0, WM_USER, WM_USER, PM_REMOVE));  // nothing was queued
}

// A const pointer is readable through MessagePointer, but MessageOutPointer yields null for it, so
// the handler's write is skipped. A non-const pointer gets both. Once the send returns, the LPARAM
// no longer resolves to the pointer.
TEST_F(Core, PointerMessagesPassTheirPointerOnlyDuringTheCall) {
    const HWND w = make();
    std::int32_t data[3] = {200, 400, -1};
    LPARAM key = 0;
    const void* seen = nullptr;
    g_handler = [&](HWND, UINT m, WPARAM, LPARAM lp) -> LRESULT {
        key = lp;
        seen = MessagePointer(lp);
        if (auto* out = static_cast<std::int32_t*>(MessageOutPointer(lp))) out[0] = 7;
        return 0;
    };
    const std::int32_t* cdata = data;
    SendMessagePtr(w, WM_USER, 3, cdata);
    EXPECT_EQ(seen, data);
    EXPECT_EQ(data[0], 200);  // passed read-only
    EXPECT_EQ(MessagePointer(key), nullptr);
    SendMessagePtr(w, WM_USER, 3, data);
    EXPECT_EQ(data[0], 7);
    SendMessagePtr(w, WM_USER, 0, nullptr);
    EXPECT_EQ(seen, nullptr);
}

// ------------------------------------------------------------------ creation

TEST_F(Core, CreateRunsCreateWithItsRecordAndPlacesDefaultWindowsTopLeft) {
    // WM_CREATE receives a CREATESTRUCTA holding the requested title, size and creation parameter,
    // here the address of tag; the handler copies the title because the record is only checked
    // during the call.
    int tag = 42;
    const CREATESTRUCTA* seen = nullptr;
    std::string title;
    g_handler = [&](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_CREATE) {
            seen = GetCreateStruct(lp);
            if (seen != nullptr) {
                title = seen->lpszName;
                EXPECT_EQ(seen->lpCreateParams, &tag);
                EXPECT_EQ(seen->cx, 800);
                EXPECT_EQ(seen->cy, 600);
            }
            return 0;
        }
        return DefWindowProcA(hw, m, wp, lp);
    };
    // CW_USEDEFAULT for both coordinates places the window at the screen's top-left, which is what
    // the window rectangle checks below confirm.
    const HWND w = CreateWindowExA(0, "TestWnd", "Effetto", kCaptioned, CW_USEDEFAULT,
                                   CW_USEDEFAULT, 800, 600, 0, 0, GetModuleInstance(), &tag);
    ASSERT_NE(w, 0u);
    made_.push_back(w);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(title, "Effetto");
    // A zero LPARAM gives no create record.
    EXPECT_EQ(GetCreateStruct(0), nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.right, 794);  // 3-pixel sides
    EXPECT_EQ(r.bottom, 578);  // 19 at the top, 3 at the bottom
    EXPECT_EQ(GetForegroundWindow(), w);
}

// A refused WM_CREATE makes creation fail but still sends WM_DESTROY once. A forced failure
// applies to one call only. An unknown class fails, and a child style without a parent fails. Of
// the five attempts only one window survives, hence before + 1.
TEST_F(Core, CreateFailures) {
    const int before = seams::live_counts().windows;
    g_handler = [](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_CREATE ? -1 : DefWindowProcA(hw, m, wp, lp);
    };
    EXPECT_EQ(make(), 0u);  // WM_CREATE refused
    EXPECT_EQ(logged(WM_DESTROY).size(), 1u);
    g_handler = nullptr;
    seams::fail_next("CreateWindowExA");
    EXPECT_EQ(make(), 0u);
    EXPECT_NE(make(), 0u);  // the forced failure fired once
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", kPopup, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(make(WS_CHILD | WS_VISIBLE, 0), 0u);  // a child needs a parent
    EXPECT_EQ(seams::live_counts().windows, before + 1);
}

// Registration is keyed on the class name compared without case, and unregistering refuses while a
// window of the class is alive.
TEST_F(Core, ClassRegistration) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = test_proc;
    wc.lpszClassName = "TwiceClass";
    const ATOM a = RegisterClassA(&wc);
    EXPECT_NE(a, 0);
    EXPECT_EQ(RegisterClassA(&wc), 0);  // a name registers once
    wc.lpszClassName = "TWICECLASS";
    EXPECT_EQ(RegisterClassA(&wc), 0);  // names compare without case
    WNDCLASSEXA info{};
    EXPECT_EQ(GetClassInfoExA(0, "TwiceClass", &info), a);
    EXPECT_EQ(info.lpfnWndProc, &test_proc);
    EXPECT_EQ(GetClassInfoExA(0, "Unknown", &info), 0);

    wc.lpszClassName = "FailedClass";
    seams::fail_next("RegisterClassA");
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_NE(RegisterClassA(&wc), 0);

    const HWND w = CreateWindowExA(0, "TwiceClass", "", kPopup, 0, 0, 1, 1, 0, 0, 0, nullptr);
    ASSERT_NE(w, 0u);
    // The window made from this class still exists, so the class cannot go.
    EXPECT_EQ(UnregisterClassA("TwiceClass", 0), 0);  // still in use
    DestroyWindow(w);
    EXPECT_EQ(UnregisterClassA("TwiceClass", 0), 1);
    EXPECT_EQ(UnregisterClassA("FailedClass", 0), 1);
    EXPECT_EQ(UnregisterClassA("FailedClass", 0), 0);
}

// ------------------------------------------------------------------ destruction

std::vector<HWND> g_hooked;
// Gives the destroy hook something to observe: each window handed to the hook is appended in the
// order the hook sees it.
void record_hook(HWND w) { g_hooked.push_back(w); }

// The hook list is cleared after the hook is added, so only windows destroyed in this test are
// compared.
TEST_F(Core, DestroyTakesChildrenFirstWithinTheCallAndKillsTheHandles) {
    add_window_destroy_hook(record_hook);
    g_hooked.clear();
    const HWND top = make();
    const HWND c1 = make(WS_CHILD | WS_VISIBLE, top, 0, 0, 10, 10, 1);
    const HWND gc = make(WS_CHILD | WS_VISIBLE, c1, 0, 0, 5, 5, 2);
    const HWND c2 = make(WS_CHILD | WS_VISIBLE, top, 0, 0, 10, 10, 3);
    ASSERT_NE(gc, 0u);
    EXPECT_EQ(GetParent(gc), c1);
    EXPECT_EQ(GetDlgCtrlID(c2), 3);
    SetTimer(top, 1, 10, nullptr);
    PostMessageA(c2, WM_USER, 0, 0);
    // Capture starts empty, so SetCapture reports no previous holder; destroying the grandchild
    // must release it.
    ASSERT_EQ(SetCapture(gc), 0u);

    EXPECT_EQ(DestroyWindow(top), 1);
    // Destruction runs depth-first with children before their parent, in creation order: gc under
    // c1, then c1, then c2, then top, all within the one DestroyWindow call.
    EXPECT_EQ(logged(WM_DESTROY), (std::vector<UINT>{gc, c1, c2, top}));
    EXPECT_EQ(g_hooked, (std::vector<HWND>{gc, c1, c2, top}));
    EXPECT_EQ(GetCapture(), 0u);
    for (HWND w : {top, c1, gc, c2}) {
        EXPECT_FALSE(IsWindow(w));
        // Dead handles are refused: a send returns 0 and a post fails, neither reaching a
        // procedure.
        EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
        EXPECT_EQ(PostMessageA(w, WM_USER, 0, 0), 0);
    }
    g_log.clear();
    EXPECT_EQ(DestroyWindow(top), 0);
    EXPECT_TRUE(g_log.empty());  // a dead handle reports nothing
    // 100 ticks make top's 10 ms timer due, had it survived the destruction.
    g_tick += 100;
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));  // its timer and messages went too

    const HWND fresh = make();
    // Each new handle differs from every destroyed one, so a stale handle can never reach a new
    // window.
    for (HWND w : {top, c1, gc, c2}) EXPECT_NE(fresh, w);  // never reused
}

// Checks what DefWindowProcA does on its own: right-button up becomes a context-menu request, a
// paint validates, the close command sends WM_CLOSE, and WM_CLOSE destroys.
TEST_F(Core, DefaultProcessing) {
    const HWND w = make(kCaptioned, 0, CW_USEDEFAULT, CW_USEDEFAULT, 200, 100);
    // Right button up: a context-menu request at the screen position.
    SendMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(10, 20));
    ASSERT_EQ(logged(WM_CONTEXTMENU).size(), 1u);
    const Logged& cm = g_log.back();
    EXPECT_EQ(cm.wp, static_cast<WPARAM>(w));
    // The client point (10, 20) plus the client origin (3, 19) of a framed window at the top-left
    // gives screen point (13, 39).
    EXPECT_EQ(GET_X_LPARAM(cm.lp), 13);
    EXPECT_EQ(GET_Y_LPARAM(cm.lp), 39);
    // Paint validates.
    InvalidateRect(w, nullptr, 0);
    SendMessageA(w, WM_PAINT, 0, 0);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // The system close command closes, and closing destroys.
    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(logged(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(w));
    // Once the window is gone, default processing of WM_CLOSE does nothing and returns 0.
    EXPECT_EQ(DefWindowProcA(w, WM_CLOSE, 0, 0), 0);
}

// UpdateWindow sends WM_PAINT directly, without queueing, only when part of the window is invalid;
// a second call with nothing pending sends nothing, and a null handle fails.
TEST_F(Core, UpdateWindowPaintsAtOnceOnlyWhenSomethingIsPending) {
    const HWND w = make();
    EXPECT_EQ(UpdateWindow(w), 1);  // creation left the whole window to paint
    EXPECT_EQ(logged(WM_PAINT).size(), 1u);
    EXPECT_EQ(UpdateWindow(w), 1);
    EXPECT_EQ(logged(WM_PAINT).size(), 1u);
    EXPECT_EQ(UpdateWindow(0), 0);
    PAINTSTRUCT ps{};
    RECT part{10, 10, 20, 20};
    // Invalidating with erase set makes BeginPaint report fErase and the invalid rectangle as
    // rcPaint.
    InvalidateRect(w, &part, 1);
    const HDC dc = BeginPaint(w, &ps);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 20);
    EXPECT_EQ(ps.fErase, 1);
    const int dcs = seams::live_counts().dcs;
    EXPECT_EQ(EndPaint(w, &ps), 1);
    // EndPaint releases the device context BeginPaint took, so the live count drops by one.
    EXPECT_EQ(seams::live_counts().dcs, dcs - 1);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

// Property names match without case, a second SetPropA replaces the value, and RemovePropA returns
// the value it removed; a destroyed window has no properties and accepts none.
TEST_F(Core, Properties) {
    const HWND w = make();
    EXPECT_EQ(GetPropA(w, "HOVERMODEBYTE"), 0u);
    EXPECT_EQ(SetPropA(w, "HOVERMODEBYTE", 3), 1);
    EXPECT_EQ(SetPropA(w, "NORMALBITMAP", 77), 1);
    EXPECT_EQ(GetPropA(w, "hovermodebyte"), 3u);
    EXPECT_EQ(SetPropA(w, "HOVERMODEBYTE", 2), 1);
    EXPECT_EQ(RemovePropA(w, "HOVERMODEBYTE"), 2u);
    EXPECT_EQ(GetPropA(w, "HOVERMODEBYTE"), 0u);
    EXPECT_EQ(RemovePropA(w, "HOVERMODEBYTE"), 0u);
    EXPECT_EQ(GetPropA(w, "NORMALBITMAP"), 77u);
    DestroyWindow(w);
    EXPECT_EQ(GetPropA(w, "NORMALBITMAP"), 0u);
    EXPECT_EQ(SetPropA(w, "X", 1), 0);
}

// Checks text truncation, child placement through the parent's frame, and the null screen size
// seam.
TEST_F(Core, TextsAndGeometry) {
    const HWND top = make(kCaptioned, 0, 50, 60, 300, 200);
    const HWND child = make(WS_CHILD | WS_VISIBLE, top, 10, 20, 40, 30, 9);
    char buf[4];
    EXPECT_EQ(SetWindowTextA(top, "Percorso"), 1);
    // A 4-byte buffer holds 3 characters and the terminator, and the copied count is returned.
    EXPECT_EQ(GetWindowTextA(top, buf, sizeof buf), 3);  // truncated, terminated
    EXPECT_STREQ(buf, "Per");
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The child's screen x is the parent's 50, plus the 3-pixel frame, plus the child's own 10; y
    // is 60 + 19 + 20.
    EXPECT_EQ(r.left, 50 + 3 + 10);
    EXPECT_EQ(r.top, 60 + 19 + 20);
    EXPECT_TRUE(MoveWindow(child, 1, 2, 50, 60, 0));
    ASSERT_TRUE(GetClientRect(child, &r));
    // A plain child has no frame, so after MoveWindow its client area equals its new 50 by 60
    // size.
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 60);
    seams::set_null_screen_size(1280, 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    // Puts back the null backend's 1024 by 768 default so later tests see the usual screen.
    seams::set_null_screen_size(1024, 768);
    EXPECT_EQ(GetStartupShowCommand(), SW_SHOWNORMAL);
}

// ------------------------------------------------------------------ input

TEST_F(Core, CaptureRoutesMouseInputAndTranslateMakesCharacters) {
    // The second SetCapture returns the previous holder and sends that window WM_CAPTURECHANGED.
    // Mouse input aimed at a is then delivered to b.
    const HWND a = make(kPopup, 0, 0, 0, 100, 100);
    const HWND b = make(kPopup, 0, 200, 0, 100, 100);
    ValidateRect(a, nullptr);
    ValidateRect(b, nullptr);
    EXPECT_EQ(SetCapture(a), 0u);
    EXPECT_EQ(SetCapture(b), a);
    ASSERT_EQ(logged(WM_CAPTURECHANGED), (std::vector<UINT>{a}));
    MSG in{};
    in.hwnd = a;
    in.message = WM_MOUSEMOVE;
    in.lParam = MAKELPARAM(5, 6);
    seams::inject_input(in);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    // The point (5, 6) in a, which sits at screen x 0, is screen x 5; in b, at screen x 200, that
    // becomes 5 - 200 = -195.
    EXPECT_EQ(GET_X_LPARAM(m.lParam), -195);  // in b's client coordinates
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 6);
    EXPECT_EQ(ReleaseCapture(), 1);
    EXPECT_EQ(GetCapture(), 0u);

    // Injects one key message, takes it and translates it, then returns the WM_CHAR it produced or
    // -1. The shift state carries over between calls, which is why the same 'A' first yields 'a'
    // and later 'A'.
    const auto key = [&](UINT msg, WPARAM vk) {
        MSG k{};
        k.hwnd = a;
        k.message = msg;
        k.wParam = vk;
        seams::inject_input(k);
        MSG got;
        EXPECT_TRUE(PeekMessageA(&got, 0, 0, 0, PM_REMOVE));
        TranslateMessage(&got);
        return PeekMessageA(&got, 0, WM_CHAR, WM_CHAR, PM_REMOVE) ? got.wParam : -1;
    };
    EXPECT_EQ(key(WM_KEYDOWN, 'A'), 'a');
    EXPECT_EQ(key(WM_KEYDOWN, VK_F1), -1);
    EXPECT_EQ(key(WM_KEYDOWN, VK_SHIFT), -1);
    EXPECT_EQ(key(WM_KEYDOWN, 'A'), 'A');
    EXPECT_EQ(key(WM_KEYDOWN, '1'), '!');
    EXPECT_EQ(key(WM_KEYUP, VK_SHIFT), -1);
    EXPECT_EQ(key(WM_KEYDOWN, VK_SPACE), ' ');
}

// Native events reach the layer through the queue check. An expose becomes a paint of its
// rectangle. A configure moves and resizes through sent WM_SIZE and WM_MOVE. Input is queued, and
// a close request is posted. A destroyed native window destroys its window.
TEST_F(Core, NativeEventsBecomeMessages) {
    const HWND w = make(kCaptioned, 0, 0, 0, 200, 100);
    const HWND gone = make();
    ValidateRect(w, nullptr);
    ValidateRect(gone, nullptr);
    MSG m;
    NativeEvent ev;
    ev.kind = NativeEvent::Expose;
    ev.hwnd = w;
    ev.rect = RECT{5, 5, 10, 10};
    seams::push_null_event(ev);
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    PAINTSTRUCT ps{};
    BeginPaint(w, &ps);
    EXPECT_EQ(ps.rcPaint.left, 5);
    EXPECT_EQ(ps.rcPaint.right, 10);
    EndPaint(w, &ps);

    ev.kind = NativeEvent::Configure;
    // The outer rectangle is 300 by 200. The client is 300 - 6 = 294 wide and 200 - 19 - 3 = 178
    // high, and its origin is (10 + 3, 20 + 19) = (13, 39), as the logged WM_SIZE and WM_MOVE must
    // show.
    ev.rect = RECT{10, 20, 310, 220};
    seams::push_null_event(ev);
    g_log.clear();
    // The configure queues nothing; its effects arrive only as the sent messages logged during
    // this peek.
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);
    ASSERT_EQ(logged(WM_SIZE).size(), 1u);
    ASSERT_EQ(logged(WM_MOVE).size(), 1u);
    for (const Logged& l : g_log) {
        if (l.msg == WM_SIZE) {
            EXPECT_EQ(l.lp, MAKELPARAM(294, 178));
        }
        if (l.msg == WM_MOVE) {
            EXPECT_EQ(l.lp, MAKELPARAM(13, 39));
        }
    }

    // Reset so no rectangle or earlier field rides along with the input event.
    ev = NativeEvent{};
    ev.kind = NativeEvent::Input;
    ev.hwnd = w;
    ev.msg.message = WM_KEYDOWN;
    ev.msg.wParam = VK_ESCAPE;
    seams::push_null_event(ev);
    ev.kind = NativeEvent::Close;
    seams::push_null_event(ev);
    ev.hwnd = gone;
    ev.kind = NativeEvent::Destroyed;
    seams::push_null_event(ev);
    // The posted WM_CLOSE comes out ahead of the queued Escape key, and by this point the
    // destroyed event for gone has already been handled.
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));  // the close request is posted
    EXPECT_EQ(m.message, WM_CLOSE);
    EXPECT_EQ(m.hwnd, w);
    EXPECT_FALSE(IsWindow(gone));  // its native window went away: destroyed
    EXPECT_EQ(logged(WM_DESTROY), (std::vector<UINT>{gone}));
    DispatchMessageA(&m);
    EXPECT_FALSE(IsWindow(w));  // closed by default processing
    ev.kind = NativeEvent::Close;  // events for dead windows are dropped
    seams::push_null_event(ev);
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));  // the key went with its window
}

// The cursor position and the foreground window come from the null backend's seams, and destroying
// the foreground window leaves none.
TEST_F(Core, CursorAndFocusFromTheNullBackend) {
    seams::set_null_cursor_pos(450, 250);
    POINT p{};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 450);
    EXPECT_EQ(p.y, 250);
    SetCursorPos(400, 300);
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 400);
    EXPECT_EQ(p.y, 300);
    const HWND w = make();
    seams::set_null_focus(0);
    EXPECT_EQ(GetForegroundWindow(), 0u);
    seams::set_null_focus(w);
    EXPECT_EQ(GetForegroundWindow(), w);
    DestroyWindow(w);
    EXPECT_EQ(GetForegroundWindow(), 0u);
}

// The modal pump dispatches the posted message and the pending creation paint, but leaves WM_QUIT
// for the caller's own loop.
TEST_F(Core, ModalPumpDispatchesEverythingButLeavesQuitQueued) {
    const HWND w = make();  // paint pending since creation
    PostMessageA(w, WM_USER, 0, 0);
    PostQuitMessage(0);
    core_pump_modal();
    EXPECT_EQ(logged(WM_USER).size(), 1u);
    EXPECT_EQ(logged(WM_PAINT).size(), 1u);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
}

// ------------------------------------------------------------------ message boxes

TEST_F(Core, MessageBoxAnswererRecordsAndWithoutItNoBoxGoesToStandardError) {
    // While an answer is set, a box returns it at once and records its text, caption and style
    // exactly, trailing spaces included.
    seams::answer_message_boxes(IDYES);
    EXPECT_EQ(MessageBoxA(0, "Settare lo schermo intero?  ", "Video!", MB_YESNO | MB_ICONQUESTION),
              IDYES);
    ASSERT_EQ(seams::recorded_boxes().size(), 1u);
    EXPECT_EQ(seams::recorded_boxes()[0].text, "Settare lo schermo intero?  ");
    EXPECT_EQ(seams::recorded_boxes()[0].caption, "Video!");
    EXPECT_EQ(seams::recorded_boxes()[0].style, MB_YESNO | MB_ICONQUESTION);
    seams::stop_answering_message_boxes();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(0, "la rispettiva applicazione non è stata inizilizata!", "Error", 0),
              0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error\nla rispettiva applicazione non è stata inizilizata!\n");
    EXPECT_EQ(seams::recorded_boxes().size(), 1u);
}

// With KVX_MESSAGE_BOXES=stderr, each box prints one line with its newlines folded to spaces and
// answers with its default button: the first button unless a MB_DEFBUTTON flag picks another,
// while an icon flag changes nothing.
TEST_F(Core, MessageBoxesOnStandardErrorAnswerWithTheDefaultButtonAtOnce) {
    struct Case { UINT style; std::int32_t answer; const char* label; };
    const Case cases[] = {
        {MB_OK, IDOK, "OK"},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, "Cancel"},
        {MB_YESNO | MB_ICONQUESTION, IDYES, "Yes"},
        {MB_YESNO | MB_DEFBUTTON2, IDNO, "No"},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, "Cancel"},
    };
    ASSERT_EQ(setenv("KVX_MESSAGE_BOXES", "stderr", 1), 0);
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(0, "two\nlines", "Caption", c.style), c.answer) << c.style;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("kvx: message box \"Caption\": two lines [answered ") + c.label + "]\n");
    }
    // The answering seam still comes first.
    seams::answer_message_boxes(IDNO);
    EXPECT_EQ(MessageBoxA(0, "t", "c", MB_YESNO), IDNO);
    // Unset so later tests get the default box path again.
    unsetenv("KVX_MESSAGE_BOXES");
}

// Why no OpenGL window can be made, from the environment the backend was
// chosen in.  No server answers at the names used here.
TEST(DisplayProblem, NamesTheCause) {
    // Each case sets the three variables, or unsets those given as null, and expects the message
    // DescribeDisplayProblem gives for that environment.
    struct Case { const char* kvx_backend; const char* display; const char* wayland; const char* expect; };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {nullptr, ":4321", nullptr, "no X server answers at DISPLAY=:4321"},
        {nullptr, nullptr, "kvx-none-0", "no Wayland compositor answers at WAYLAND_DISPLAY=kvx-none-0, and DISPLAY is not set"},
        {nullptr, ":4321", "kvx-none-0",
         "no Wayland compositor answers at WAYLAND_DISPLAY=kvx-none-0, and no X server answers at DISPLAY=:4321"},
        {"bogus", ":4321", nullptr, "the backend \"bogus\" that KVX_BACKEND names is not available"},
        {"null", ":4321", nullptr, "KVX_BACKEND=null chooses no display"},
    };
    auto set = [](const char* name, const char* value) {
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    };
    // The values are copied because setenv and unsetenv may invalidate the pointers getenv
    // returned; saved only records which variables were set at all.
    const char* saved[3] = {std::getenv("KVX_BACKEND"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")};
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    for (const Case& c : cases) {
        // The reset drops the chosen backend, so each call chooses again from the case's
        // environment.
        seams::reset_window_system();
        set("KVX_BACKEND", c.kvx_backend);
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.wayland);
        ::testing::internal::CaptureStderr();  // the unknown backend's own line
        EXPECT_EQ(std::string(DescribeDisplayProblem()), c.expect);
        ::testing::internal::GetCapturedStderr();
    }
    // Restores each variable to its saved value, or unsets it if it was unset before.
    for (int i = 0; i < 3; ++i)
        set(i == 0 ? "KVX_BACKEND" : i == 1 ? "DISPLAY" : "WAYLAND_DISPLAY", saved[i] ? keep[i].c_str() : nullptr);
    // Leaves the layer as the global environment set it, on the null backend.
    seams::reset_window_system();
    ASSERT_TRUE(select_backend("null"));
    EXPECT_EQ(std::string(DescribeDisplayProblem()), "the \"null\" backend has no display and no OpenGL");
}

// ------------------------------------------------------------------ status control

TEST_F(Core, StatusControlKeepsItsTextAndParts) {
    // The status control is a child of top that spans its 794-pixel client width along the bottom
    // edge: 19 + 578 below the window's top.
    const HWND top = make(kCaptioned, 0, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600);
    const HWND sb = CreateStatusWindowA(0x50000000, "Percorso file", top, 30482);
    ASSERT_NE(sb, 0u);
    EXPECT_EQ(GetParent(sb), top);
    EXPECT_EQ(GetDlgCtrlID(sb), 30482);
    char text[64];
    GetWindowTextA(sb, text, sizeof text);
    EXPECT_STREQ(text, "Percorso file");
    RECT r{}, pr{};
    GetWindowRect(sb, &r);
    GetWindowRect(top, &pr);
    EXPECT_EQ(r.left, pr.left + 3);
    EXPECT_EQ(r.right - r.left, 794);
    EXPECT_EQ(r.bottom, pr.top + 19 + 578);  // along the bottom of the client area

    struct Case {
        std::vector<std::int32_t> edges;
    };
    // The cases are no parts, three edges ending in -1, and 256 parts, the most accepted. The
    // fixed 256-entry buffer gives even the empty case a valid pointer.
    for (const Case& c : {Case{{}}, Case{{200, 400, -1}}, Case{std::vector<std::int32_t>(256, 5)}}) {
        std::int32_t edges[256] = {};
        std::copy(c.edges.begin(), c.edges.end(), edges);
        // SB_SETPARTS returns 1 on success, and SB_GETPARTS returns the stored count and copies
        // back the same edges.
        EXPECT_EQ(SendMessagePtr(sb, SB_SETPARTS, static_cast<WPARAM>(c.edges.size()),
                                 static_cast<const void*>(edges)),
                  1);
        std::int32_t back[256] = {};
        ASSERT_EQ(SendMessagePtr(sb, SB_GETPARTS, 256, back),
                  static_cast<LRESULT>(c.edges.size()));
        EXPECT_EQ(std::vector<std::int32_t>(back, back + c.edges.size()), c.edges);
    }
    // 257 parts are refused, as is a non-zero count with a null pointer.
    std::int32_t many[257] = {};
    EXPECT_EQ(SendMessagePtr(sb, SB_SETPARTS, 257, static_cast<const void*>(many)), 0);
    EXPECT_EQ(SendMessagePtr(sb, SB_SETPARTS, 2, nullptr), 0);

    // Setting the text of part 0 changes the window text that GetWindowTextA reads.
    EXPECT_EQ(SendMessagePtr(sb, SB_SETTEXTA, 0, static_cast<const void*>("Altro")), 1);
    GetWindowTextA(sb, text, sizeof text);
    EXPECT_STREQ(text, "Altro");
    UpdateWindow(sb);  // paints at once and validates
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, sb, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    seams::fail_next("CreateStatusWindowA");
    EXPECT_EQ(CreateStatusWindowA(0x50000000, "x", top, 1), 0u);
    // A status control cannot be made without a parent window.
    EXPECT_EQ(CreateStatusWindowA(0x50000000, "x", 0, 1), 0u);  // a child needs a parent
}

// ------------------------------------------------------------------ WGL

TEST_F(Core, NullBackendHasNoPixelFormatsOrContexts) {
    // On the null backend no pixel format matches and no context is made, but making no context
    // current succeeds. A device context releases once, and destroying the window frees any
    // context still held.
    const HWND w = make();
    const HDC dc = GetDC(w);
    ASSERT_NE(dc, 0u);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    EXPECT_EQ(ChoosePixelFormat(dc, &pfd), 0);
    EXPECT_EQ(wglCreateContext(dc), 0u);
    EXPECT_EQ(wglGetCurrentContext(), 0u);
    EXPECT_EQ(wglMakeCurrent(dc, 0), 1);
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_EQ(ReleaseDC(w, dc), 0);
    const HDC screen = GetDC(0);
    EXPECT_EQ(ReleaseDC(0, screen), 1);
    const HDC leftover = GetDC(w);
    const int dcs = seams::live_counts().dcs;
    // The leftover context goes with the window, so the count drops by one and a later release
    // fails.
    DestroyWindow(w);  // takes its contexts along
    EXPECT_EQ(seams::live_counts().dcs, dcs - 1);
    EXPECT_EQ(ReleaseDC(w, leftover), 0);
}

// Skipped where no surfaceless EGL is available. Otherwise it goes through format choice, context
// creation and rendering, and checks that drawing reaches the window's framebuffer.
TEST_F(Core, EglBackendRendersIntoTheWindowsFramebuffer) {
    if (!select_backend("egl")) GTEST_SKIP() << "EGL surfaceless OpenGL is not available";
    const HWND w = make(kPopup, 0, 0, 0, 64, 48);
    ASSERT_NE(w, 0u);
    const HDC dc = GetDC(w);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = 0x1067;
    pfd.cColorBits = 32;
    // The forced failure consumes the first call only; the second picks format 1.
    seams::fail_next("ChoosePixelFormat");
    EXPECT_EQ(ChoosePixelFormat(dc, &pfd), 0);
    const std::int32_t format = ChoosePixelFormat(dc, &pfd);
    ASSERT_EQ(format, 1);
    PIXELFORMATDESCRIPTOR got{};
    EXPECT_EQ(DescribePixelFormat(dc, format, sizeof got, &got), 1);
    EXPECT_EQ(got.cDepthBits, 24);
    EXPECT_EQ(SetPixelFormat(dc, format, &pfd), 1);
    seams::fail_next("wglCreateContext");
    EXPECT_EQ(wglCreateContext(dc), 0u);
    const HGLRC rc = wglCreateContext(dc);
    ASSERT_NE(rc, 0u);
    EXPECT_EQ(seams::live_counts().contexts, 1);
    ASSERT_EQ(wglMakeCurrent(dc, rc), 1);
    EXPECT_EQ(wglGetCurrentContext(), rc);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    // The viewport starts at the frameless window's 64 by 48 client size.
    EXPECT_EQ(vp[2], 64);
    EXPECT_EQ(vp[3], 48);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    // Reads the top-right pixel after clearing to green, so the whole 64 by 48 surface must have
    // been cleared.
    glReadPixels(63, 47, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(SwapBuffers(dc), 1);
    EXPECT_EQ(wglMakeCurrent(dc, 0), 1);
    EXPECT_EQ(wglGetCurrentContext(), 0u);
    EXPECT_EQ(wglDeleteContext(rc), 1);
    // A deleted context cannot be deleted again.
    EXPECT_EQ(wglDeleteContext(rc), 0);
    ReleaseDC(w, dc);
    DestroyWindow(w);
    // Returns to the null backend so later tests do not run on EGL.
    EXPECT_TRUE(select_backend("null"));
}

// ------------------------------------------------------------------ reset

// Whatever a test leaves behind, the reset seam takes the layer back to its
// start state without running a window procedure, and the layer then works as
// in a fresh run.
TEST_F(Core, ResetReturnsTheLayerToItsStartState) {
    // On EGL the test also makes a context current, so the reset must drop a live GL context.
    const bool egl = select_backend("egl");  // with a GL context when EGL is there
    const HWND top = make(kCaptioned, 0, 0, 0, 200, 100);
    const HWND child = make(WS_CHILD | WS_VISIBLE, top, 0, 0, 50, 50, 7);
    const HWND bar = CreateStatusWindowA(0x50000000, "x", top, 1);
    ASSERT_TRUE(child != 0 && bar != 0);
    const HDC dc = GetDC(top);
    if (egl) {
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.dwFlags = 0x1067;
        ASSERT_EQ(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd), 1);
        const HGLRC rc = wglCreateContext(dc);
        ASSERT_EQ(wglMakeCurrent(dc, rc), 1);
    }
    // A window timer keeps the id it was given; a thread timer, with no window, gets a non-zero id
    // from the layer.
    ASSERT_EQ(SetTimer(top, 5, 100, nullptr), 5u);
    ASSERT_NE(SetTimer(0, 0, 100, nullptr), 0u);
    SetCapture(child);
    PostMessageA(top, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG key{};
    key.hwnd = top;
    key.message = WM_KEYDOWN;
    key.wParam = 'A';
    seams::inject_input(key);

    const HDC mem = CreateCompatibleDC(0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bi.bmiHeader.biHeight = 256;  // a block the pixel cache keeps
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_NE(SelectObject(mem, bmp), 0u);
    const HPALETTE pal = CreateHalftonePalette(0);
    ASSERT_EQ(SetWindowRgn(top, CreateRectRgn(0, 0, 10, 10), 0), 1);
    const HRGN rgn = CreateRectRgn(0, 0, 5, 5);
    const HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_NE(GlobalLock(global), nullptr);
    const HCURSOR arrow = LoadCursorA(0, IDC_ARROW);
    seams::set_null_screen_size(640, 480);
    seams::set_null_focus(top);
    seams::fail_next("CreateWindowExA");
    seams::answer_message_boxes(IDOK);
    MessageBoxA(0, "text", "caption", 0);
    g_tick = 12345;
    // Two DCs (top's and mem) and two regions (the one given to SetWindowRgn and rgn) are expected
    // alive.
    const seams::LiveCounts before = seams::live_counts();
    EXPECT_EQ(before.windows, 3);
    EXPECT_EQ(before.contexts, egl ? 1 : 0);
    EXPECT_TRUE(before.dcs == 2 && before.bitmaps == 1 && before.palettes == 1 &&
                before.regions == 2 && before.globals == 1);
    // Cleared so any window procedure the reset runs would show up in the log.
    g_log.clear();

    seams::reset_window_system();
    EXPECT_TRUE(g_log.empty()) << "a window procedure ran";
    const seams::LiveCounts live = seams::live_counts();
    EXPECT_EQ(live.windows, 0);
    EXPECT_EQ(live.dcs, 0);
    EXPECT_EQ(live.bitmaps, 0);
    EXPECT_EQ(live.palettes, 0);
    EXPECT_EQ(live.regions, 0);
    EXPECT_EQ(live.globals, 0);
    EXPECT_EQ(live.contexts, 0);
    EXPECT_EQ(live.cursors, 0);
    EXPECT_EQ(pixel_cache_use().blocks, 0u);
    EXPECT_EQ(wglGetCurrentContext(), 0u);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_TRUE(seams::recorded_boxes().empty());
    EXPECT_FALSE(seams::take_failure("CreateWindowExA"));
    // With the tick seam removed, GetTickCount reads the real clock again and no longer returns
    // 12345.
    EXPECT_NE(GetTickCount(), 12345u) << "the tick source is gone";
    // Every handle from before the reset is refused, whatever its kind.
    for (HWND w : {top, child, bar}) EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(GetObjectA(bmp, 0, nullptr), 0);
    EXPECT_EQ(GetObjectA(pal, 0, nullptr), 0);
    EXPECT_EQ(DeleteObject(rgn), 0);
    EXPECT_EQ(DeleteDC(mem), 0);
    EXPECT_EQ(GlobalSize(global), 0u);
    EXPECT_EQ(KillTimer(top, 5), 0);
    // This is why Core::SetUp registers the test class again when it is missing.
    EXPECT_EQ(GetClassInfoExA(0, "TestWnd", nullptr), 0) << "classes are unregistered";

    // The backend was dropped: the next use chooses one as at start.
    const char* env = std::getenv("KVX_BACKEND");
    // backend() chooses from KVX_BACKEND as at start; the variable is saved and restored around
    // that choice.
    const std::string saved = env != nullptr ? env : "";
    setenv("KVX_BACKEND", "null", 1);
    EXPECT_STREQ(backend().name(), "null");
    if (env != nullptr) setenv("KVX_BACKEND", saved.c_str(), 1);
    else unsetenv("KVX_BACKEND");
    ASSERT_TRUE(select_backend("null"));
    // The screen size set to 640 by 480 before the reset is back to the null default.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetForegroundWindow(), 0u);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) << "nothing queued, no quit, no timer";

    // A fresh start: the class registers again, a window is made and painted,
    // handles go on counting and stock objects are made again.
    ASSERT_NE(register_test_class(), 0);
    seams::set_tick_source([] { return g_tick; });
    const HWND fresh = make(kPopup, 0, 0, 0, 40, 30);
    ASSERT_NE(fresh, 0u);
    // Handle numbers continue from before the reset, so fresh is larger than bar and no old handle
    // can name it.
    EXPECT_GT(fresh, bar);
    EXPECT_EQ(logged(WM_CREATE), (std::vector<UINT>{fresh}));
    ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, fresh);
    // Thread timer ids restart at 1, unlike window handles.
    EXPECT_EQ(SetTimer(0, 0, 100, nullptr), 1u) << "thread timers are numbered from 1 again";
    KillTimer(0, 1);
    // Stock cursors are made again, so the old arrow handle differs from the new one.
    EXPECT_NE(LoadCursorA(0, IDC_ARROW), arrow);
    EXPECT_EQ(seams::live_counts().windows, 1);
}

}  // namespace
