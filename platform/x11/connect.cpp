// Opening the X display with a bounded wait.  Xlib's connection set-up has no
// deadline of its own and cannot be interrupted, so a watchdog thread waits
// beside it: if the set-up has not ended when the time is up, the program
// says so and ends, as it does when it loses the server.
// Depends on x11/connect.h (Xlib) and the C++ thread library.
#include "platform/x11/connect.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace plat::x11 {

namespace {
constexpr std::chrono::seconds kSetUpLimit{10};
}  // namespace

Display* open_display_bounded() {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (cv.wait_for(lock, kSetUpLimit, [&] { return done; })) return;
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "Kalvox: the X server at \"%s\" did not answer within %lld s\n",
                     name != nullptr ? name : "", static_cast<long long>(kSetUpLimit.count()));
        std::fflush(stderr);
        _exit(1);
    });
    Display* dpy = XOpenDisplay(nullptr);
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    return dpy;
}

}  // namespace plat::x11
