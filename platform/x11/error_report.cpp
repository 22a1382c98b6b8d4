// X errors on standard error without a flood: a program whose every frame
// fails the same way (a swap with no current context, a window that is gone)
// gets one line for the error and then a count, not one line per frame.
// Depends on x11/error_report.h (Xlib).
#include "platform/x11/error_report.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace plat::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How often the count of a run that goes on is written.
constexpr std::chrono::seconds kCountEvery{5};

// The run of identical errors being counted.
struct ErrorRun {
    bool any = false;
    int code = 0, request = 0, minor = 0;
    char text[160] = {};
    unsigned long long repeats = 0;  // not yet written
    Clock::time_point written{};     // when the last line of the run was written
};
ErrorRun g_run;

void write_repeats() {
    if (g_run.repeats == 0) return;
    std::fprintf(stderr, "Kalvox: X error: %s (request %d.%d) repeated %llu more time%s\n", g_run.text,
                 g_run.request, g_run.minor, g_run.repeats, g_run.repeats == 1 ? "" : "s");
    std::fflush(stderr);
    g_run.repeats = 0;
    g_run.written = Clock::now();
}

}  // namespace

void report_x_error(Display* dpy, const XErrorEvent& e) {
    static const bool at_exit = std::atexit(write_repeats) == 0;
    (void)at_exit;
    const int code = e.error_code, request = e.request_code, minor = e.minor_code;
    if (g_run.any && code == g_run.code && request == g_run.request && minor == g_run.minor) {
        ++g_run.repeats;
        if (Clock::now() - g_run.written >= kCountEvery) write_repeats();
        return;
    }
    write_repeats();
    g_run = ErrorRun{};
    g_run.any = true;
    g_run.code = code;
    g_run.request = request;
    g_run.minor = minor;
    XGetErrorText(dpy, code, g_run.text, sizeof g_run.text - 1);
    std::fprintf(stderr, "Kalvox: X error: %s (request %d.%d, resource 0x%lx)\n", g_run.text, request, minor,
                 e.resourceid);
    std::fflush(stderr);
    g_run.written = Clock::now();
}

}  // namespace plat::x11
