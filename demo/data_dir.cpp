// Where the meadow finds its data files (demo/data_dir.h).
#include "demo/data_dir.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/runtime.h"

#ifndef KVX_MEADOW_INSTALLED_DATA
// When the build configures no install directory, this empty string is dropped by add in DATADIRS.
#define KVX_MEADOW_INSTALLED_DATA ""
#endif

namespace meadow {

const char* const DATA_FILES[2] = {"rockgrass.bmp", "grass.tga"};

std::string FINDDATADIR(const std::vector<std::string>& dirs) {
    for (const std::string& d : dirs) {
        bool all = true;
        // A directory qualifies only when both files exist there; && stops testing at the first
        // missing one.
        for (const char* f : DATA_FILES) all = all && rt::file_exists((d + "/" + f).c_str());
        if (all) return d;
    }
    return "";
}

std::vector<std::string> DATADIRS() {
    std::vector<std::string> dirs{"."};
    auto add = [&](const std::string& d) {
        if (d.empty()) return;
        for (const std::string& have : dirs)
            if (have == d) return;
        dirs.push_back(d);
    };
    char exe[4096];
    // readlink writes no terminating null, so the path is built from the returned length n; a
    // failure (-1) skips both executable-based directories.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string path(exe, static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            // Keeps the root as "/" rather than "": for "/meadow" slash is 0, so bin is "/".
            const std::string bin = path.substr(0, slash == 0 ? 1 : slash);
            add(bin);
            add(bin + "/../share/kalvox/meadow");
        }
    }
    add(KVX_MEADOW_INSTALLED_DATA);
    return dirs;
}

bool USEDATADIR() {
    const std::vector<std::string> dirs = DATADIRS();
    const std::string found = FINDDATADIR(dirs);
    // "." is already the working directory, so no chdir is needed.
    if (found == ".") return true;
    // A failed chdir falls through to the same message as finding no directory.
    if (!found.empty() && ::chdir(found.c_str()) == 0) return true;
    std::string where;
    // Joins the directories with ", ", e.g. "." and "/opt/bin" give "., /opt/bin".
    for (const std::string& d : dirs) where += (where.empty() ? "" : ", ") + d;
    std::fprintf(stderr,
                 "meadow: %s and %s not found in the working directory or beside the program "
                 "(looked in %s); the ground and the grass are drawn without their pictures\n",
                 DATA_FILES[0], DATA_FILES[1], where.c_str());
    std::fflush(stderr);
    return false;
}

}  // namespace meadow
