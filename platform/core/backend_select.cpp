// Backend selection: the first use of backend() picks one (the KVX_BACKEND
// environment variable if set, else "wayland" when WAYLAND_DISPLAY is set and
// names a compositor that answers, else "x11" when DISPLAY is set and names an
// X server that answers, else "null"; each only when built in); select_backend() replaces it while no
// window or GL context exists; the reset seam drops it, so the next use
// chooses again.  The backends built in are listed in one table; each is
// compiled when its option (KVX_WITH_...) is on.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/internal.h"
#include "runtime/startup_trace.h"

namespace plat {

namespace {
// The backend unit's state: the backend in use (none until the first use).
struct BackendState {
    std::unique_ptr<Backend> current;
};
BackendState& state() {
    static BackendState s;
    return s;
}

struct BackendEntry {
    const char* name;
    std::unique_ptr<Backend> (*make)();
};

constexpr BackendEntry kBackends[] = {
    {"null", make_null_backend},
#if KVX_WITH_EGL
    {"egl", make_egl_backend},
#endif
#if KVX_WITH_X11
    {"x11", make_x11_backend},
#endif
#if KVX_WITH_WAYLAND
    {"wayland", make_wayland_backend},
#endif
};

std::unique_ptr<Backend> make_by_name(const char* name) {
    if (name == nullptr) return nullptr;
    for (const BackendEntry& e : kBackends)
        if (std::strcmp(name, e.name) == 0) return e.make();
    return nullptr;
}
}  // namespace

Backend& backend() {
    std::unique_ptr<Backend>& b = state().current;
    if (b) return *b;
    const char* want = std::getenv("KVX_BACKEND");
    if (want != nullptr && *want != '\0') {
        b = make_by_name(want);
        if (!b)
            std::fprintf(stderr, "kvx: backend \"%s\" is not available; using \"null\"\n", want);
    } else {
        // A Wayland compositor that answers comes first (the X server of a
        // Wayland desktop is its compatibility layer), then an X display.
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland != nullptr && *wayland != '\0') b = make_by_name("wayland");
        if (!b && display != nullptr && *display != '\0') b = make_by_name("x11");
    }
    if (!b) b = make_null_backend();
    rt::startup_mark("display connection");
    return *b;
}

bool select_backend(const char* name) {
    const LiveCounters& live = live_counters();
    if (live.windows > 0 || live.contexts > 0) return false;
    std::unique_ptr<Backend> fresh = make_by_name(name);
    if (!fresh) return false;
    state().current = std::move(fresh);
    core_reset_native_cursors();
    return true;
}

Backend* core_chosen_backend() { return state().current.get(); }

void core_reset_backend() { state() = BackendState{}; }

}  // namespace plat
