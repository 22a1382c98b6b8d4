// Start-up benchmark under an X display (run it through scripts/with-display):
// process start to the first presented frame of
//   (a) a minimal Xlib + GLX program with no library code (startup/glx_minimal.c),
//   (b) the same window through the library (startup/lib_minimal.cpp),
//   (c) the meadow demo, with its question answered No through the message-box
//       seam (a benchmark build of demo/meadow.cpp) and one frame,
// run interleaved (a b c, a b c, ...).  Each child runs with KVX_STARTUP_TRACE=1
// and reports on standard error "kvx-startup <phase> <CLOCK_MONOTONIC ns>" as it
// passes each start-up step; the clock starts just before fork().  Prints the
// medians, the ratios (b)/(a) and (c)/(a), and the median time of each step
// of (c) since the step before it.
// The benchmark keeps a connection of its own to the X server while the
// children run, as a desktop's other clients do: a server left with no client
// (a bare Xvfb) starts afresh after each program ends, and the next program's
// XOpenDisplay waits for it (about 35 ms here), the same for all three.
// --server-resets leaves the server alone, to measure that case too.
// Usage: bench_startup [RUNS] [--server-resets]   (RUNS default 12)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/startup/display_hold.h"
#include "bench/timing.h"

namespace {

long long now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}


struct Program {
    const char* label;
    const char* path;
    const char* dir;  // working directory
};

using Trace = std::vector<std::pair<std::string, long long>>;  // phase, ns since start

// Runs one child and returns its trace (empty when it failed).
Trace run(const Program& p) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const long long t0 = now_ns();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        if (chdir(p.dir) != 0) _exit(127);
        setenv("KVX_STARTUP_TRACE", "1", 1);
        setenv("KVX_MEADOW_FRAMES", "1", 1);
        execl(p.path, p.path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_startup: %s failed (status %d):\n%s", p.label, status, out.c_str());
        return {};
    }
    Trace t;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("kvx-startup ", 0) != 0) continue;
        const std::size_t sp = line.rfind(' ');
        t.emplace_back(line.substr(12, sp - 12), std::atoll(line.c_str() + sp + 1) - t0);
    }
    return t;
}

long long first_frame(const Trace& t) {
    for (const auto& [phase, ns] : t)
        if (phase == "first-frame") return ns;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 12;
    bool hold = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--server-resets") == 0) hold = false;
        else runs = std::max(1, std::atoi(argv[i]));
    }
    void* held = hold ? kvx_hold_display() : nullptr;
    if (hold && held == nullptr) {
        std::fprintf(stderr, "bench_startup: cannot open the X display\n");
        return 1;
    }
    const Program programs[3] = {{"(a) GLX program", KVX_STARTUP_GLX, "."},
                                 {"(b) library window", KVX_STARTUP_LIB, "."},
                                 {"(c) meadow", KVX_STARTUP_MEADOW, MEADOW_DATA_DIR}};
    std::vector<double> totals[3];
    std::vector<std::string> order;  // the meadow's steps in the order they come
    std::map<std::string, std::vector<double>> steps;
    for (const Program& p : programs) run(p);  // warm the caches once
    for (int r = 0; r < runs; ++r) {
        for (int i = 0; i < 3; ++i) {
            const Trace t = run(programs[i]);
            const long long ff = first_frame(t);
            if (ff < 0) {
                std::fprintf(stderr, "bench_startup: %s reported no first frame\n", programs[i].label);
                return 1;
            }
            totals[i].push_back(ff / 1e6);
            if (i != 2) continue;
            long long prev = 0;
            for (const auto& [phase, ns] : t) {
                if (!steps.count(phase)) order.push_back(phase);
                steps[phase].push_back((ns - prev) / 1e6);
                prev = ns;
            }
        }
    }
    const double a = bench::median(totals[0]), b = bench::median(totals[1]), c = bench::median(totals[2]);
    std::printf("process start -> first presented frame, median of %d interleaved runs%s\n", runs,
                hold ? "" : " (the server starting afresh before each)");
    for (int i = 0; i < 3; ++i) std::printf("  %-22s %8.1f ms\n", programs[i].label, bench::median(totals[i]));
    std::printf("  ratio (b)/(a)          %8.2f\n", b / a);
    std::printf("  ratio (c)/(a)          %8.2f\n", c / a);
    std::printf("meadow steps (median ms since the step before):\n");
    for (const std::string& phase : order)
        std::printf("  %-40s %8.2f\n", phase.c_str(), bench::median(steps[phase]));
    if (held != nullptr) kvx_release_display(held);
    return 0;
}
