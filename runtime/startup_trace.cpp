// Start-up trace (see startup_trace.h).  Depends on the C library only.
#include "runtime/startup_trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace rt {

namespace {
struct TraceState {
    bool on = false;
    bool frame_reported = false;
};

// The state is built on the first call only, so KVX_STARTUP_TRACE is read once and later changes
// to the environment are not seen; any value whose first character is '1' (such as "1" or "10")
// turns the trace on.
TraceState& trace_state() {
    static TraceState s = [] {
        TraceState t;
        const char* v = std::getenv("KVX_STARTUP_TRACE");
        t.on = v != nullptr && v[0] == '1';
        return t;
    }();
    return s;
}
}  // namespace

bool startup_trace_on() { return trace_state().on; }

void startup_mark(const char* step) {
    if (!trace_state().on) return;
    timespec ts{};
    // CLOCK_MONOTONIC is not moved by wall-clock changes, so stamps from different steps can be
    // subtracted; seconds times 10^9 plus nanoseconds gives one integer.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stderr, "kvx-startup %s %lld\n", step,
                 static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
}

void startup_frame_presented() {
    TraceState& s = trace_state();
    // frame_reported makes "first-frame" print once per process, however many frames call this.
    if (!s.on || s.frame_reported) return;
    s.frame_reported = true;
    startup_mark("first-frame");
}

}  // namespace rt
