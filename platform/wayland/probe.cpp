// The first contact with a compositor, bounded: round trips that give up at a
// deadline instead of waiting for ever on a compositor that accepted the
// connection and then never answers (a stopped or hung compositor, or
// something else listening on the socket), and the one line on standard
// error that says why Wayland was passed over.
// Depends on libwayland-client and POSIX poll.
#include "platform/wayland/probe.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace plat::wl {

namespace {

using Clock = std::chrono::steady_clock;

// How long the compositor has to answer the first round trips (and the text
// that says so).
constexpr int kProbeSeconds = 2;
constexpr const char* kNoAnswer = "did not answer within 2 s";

void on_sync_done(void* data, wl_callback* cb, std::uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(cb);
}
const wl_callback_listener kSyncListener = {on_sync_done};

// Why the connection broke, from the display's error state.
const char* connection_fault(wl_display* display) {
    const int err = wl_display_get_error(display);
    if (err == EPROTO || err == EINVAL || err == ENOMEM) return "sent what is not the Wayland protocol";
    return "closed the connection";
}

// Waits until the compositor has answered every request sent so far, or the
// deadline passes.  Null when it answered, else why not.
const char* roundtrip_until(wl_display* display, Clock::time_point deadline) {
    bool done = false;
    wl_callback* cb = wl_display_sync(display);
    if (cb == nullptr) return connection_fault(display);
    wl_callback_add_listener(cb, &kSyncListener, &done);
    const char* why = nullptr;
    const int fd = wl_display_get_fd(display);
    while (!done && why == nullptr) {
        // Events read already are dispatched before reading more.
        bool reading = true;
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                reading = false;
                why = connection_fault(display);
                break;
            }
        }
        if (!reading) break;
        if (done) {
            wl_display_cancel_read(display);
            break;
        }
        // What could not be sent yet (a full socket) is sent when it can.
        short want = POLLIN;
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                why = "closed the connection";
                break;
            }
            want |= POLLOUT;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            why = kNoAnswer;
            break;
        }
        pollfd p{fd, want, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 || (p.revents & POLLIN) == 0) {
            wl_display_cancel_read(display);
            if (r < 0 && errno != EINTR) why = "closed the connection";
            else if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) why = "closed the connection";
            continue;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            why = connection_fault(display);
    }
    if (!done) wl_callback_destroy(cb);
    return why;
}

}  // namespace

const char* probe_compositor(wl_display* display) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kProbeSeconds);
    // The globals, then what they announce (output modes and scales, the
    // seat's capabilities).
    const char* why = roundtrip_until(display, deadline);
    if (why == nullptr) why = roundtrip_until(display, deadline);
    return why;
}

void report_passed_over(const char* why) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "Kalvox: Wayland passed over: the compositor at \"%s\" %s\n",
                 name != nullptr && *name != '\0' ? name : "wayland-0", why);
    std::fflush(stderr);
}

}  // namespace plat::wl
