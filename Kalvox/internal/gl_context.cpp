// The check that an OpenGL context is current (Kalvox/internal/gl_context.h).
// Depends on platform/win.h (the library's current context), OpenGL (any
// other).
#include "Kalvox/internal/gl_context.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "platform/win.h"

namespace kvx::detail {

namespace {
// The routines already reported: each is named once per run.
constexpr int MAX_REPORTED = 16;
const char* REPORTED[MAX_REPORTED] = {};
int NREPORTED = 0;

bool reported(const char* routine) {
    for (int i = 0; i < NREPORTED; ++i)
        if (std::strcmp(REPORTED[i], routine) == 0) return true;
    if (NREPORTED < MAX_REPORTED) REPORTED[NREPORTED++] = routine;
    return false;
}
}  // namespace

bool CONTEXTCURRENT(const char* routine) {
    if (plat::wglGetCurrentContext() != 0) return true;
    // A context made without the library (a test's, an embedding program's):
    // without any, OpenGL answers nothing.
    if (glGetString(GL_VERSION) != nullptr) return true;
    if (!reported(routine)) {
        std::fprintf(stderr,
                     "kvx: %s called with no current OpenGL context (before CREATEOGLWINDOW or "
                     "after DELETEOGLWINDOW): it has no effect\n",
                     routine);
        std::fflush(stderr);
    }
    return false;
}

}  // namespace kvx::detail
