// Backend selection: the first use of backend() picks one (the KVX_BACKEND
// environment variable if set, else "wayland" when WAYLAND_DISPLAY is set and
// names a compositor that answers, else "x11" when DISPLAY is set and names an
// X server that answers, else "null"; each only when built in); select_backend() replaces it while no
// window or GL context exists; the reset seam drops it, so the next use
// chooses again.  DescribeDisplayProblem() says why no OpenGL window can be
// made (the choice fell to "null", or the backend chosen offers no GL).  The backends built in are listed in one table; each is
// compiled when its option (KVX_WITH_...) is on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/internal.h"
#include "runtime/startup_trace.h"

namespace plat {

namespace {
// The backend unit's state: the backend in use (none until the first use).
struct BackendState {
    std::unique_ptr<Backend> current;
    std::string why_null;  // why the choice fell to "null" (empty: it did not)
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

bool built_in(const char* name) {
    for (const BackendEntry& e : kBackends)
        if (std::strcmp(name, e.name) == 0) return true;
    return false;
}

// Why the backend named `name` gave nothing at the display `where` names.
std::string unanswered(const char* name, const char* variable, const char* where) {
    if (!built_in(name)) return std::string("the ") + name + " backend is not built in";
    if (std::strcmp(name, "wayland") == 0)
        return std::string("no Wayland compositor answers at ") + variable + "=" + where;
    return std::string("no X server answers at ") + variable + "=" + where;
}
}  // namespace

Backend& backend() {
    std::unique_ptr<Backend>& b = state().current;
    if (b) return *b;
    const char* want = std::getenv("KVX_BACKEND");
    std::string why;
    if (want != nullptr && *want != '\0') {
        b = make_by_name(want);
        if (!b) {
            std::fprintf(stderr, "kvx: backend \"%s\" is not available; using \"null\"\n", want);
            why = std::string("the backend \"") + want + "\" that KVX_BACKEND names is not available";
        } else if (std::strcmp(want, "null") == 0) {
            why = "KVX_BACKEND=null chooses no display";
        }
    } else {
        // A Wayland compositor that answers comes first (the X server of a
        // Wayland desktop is its compatibility layer), then an X display.
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool has_wayland = wayland != nullptr && *wayland != '\0';
        const bool has_display = display != nullptr && *display != '\0';
        if (has_wayland) b = make_by_name("wayland");
        if (!b && has_display) b = make_by_name("x11");
        if (!b) {
            if (!has_wayland && !has_display)
                why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
            else if (has_wayland && !has_display)
                why = unanswered("wayland", "WAYLAND_DISPLAY", wayland) + ", and DISPLAY is not set";
            else if (!has_wayland)
                why = unanswered("x11", "DISPLAY", display);
            else
                why = unanswered("wayland", "WAYLAND_DISPLAY", wayland) + ", and " +
                      unanswered("x11", "DISPLAY", display);
        }
    }
    if (!b) b = make_null_backend();
    state().why_null = why;
    rt::startup_mark("display connection");
    return *b;
}

namespace {
std::string display_problem() {
    Backend& b = backend();
    const std::string& why = state().why_null;
    if (!why.empty()) return why;
    const char* name = b.name();
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string where;
    std::string gl;
    if (std::strcmp(name, "x11") == 0) {
        where = std::string("the X server at DISPLAY=") + (display != nullptr ? display : "");
        gl = "OpenGL (GLX)";
    } else if (std::strcmp(name, "wayland") == 0) {
        where = std::string("the Wayland compositor at WAYLAND_DISPLAY=") + (wayland != nullptr ? wayland : "");
        gl = "OpenGL (EGL)";
    } else if (std::strcmp(name, "egl") == 0) {
        where = "EGL's surfaceless platform";
        gl = "OpenGL (EGL)";
    } else {
        return std::string("the \"") + name + "\" backend has no display and no OpenGL";
    }
    if (b.pixel_format_count() <= 0) return where + " offers no " + gl + " pixel format";
    return where + " could not give the window an " + gl + " pixel format and context";
}
}  // namespace

const char* DescribeDisplayProblem() {
    static std::string text;
    text = display_problem();
    return text.c_str();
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
