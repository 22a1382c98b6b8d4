// The library's check that an OpenGL context is current, for the routines
// that need one and are easily called too early (the projection, the lights,
// the texture loaders).  Internal: not installed.
// Depends on platform/win.h, OpenGL.
#pragma once

namespace kvx::detail {

// True when an OpenGL context is current on the calling thread (the
// library's own, or any other).  Otherwise false, and the first time for
// each routine one line on standard error saying that `routine` was called
// without a context and has no effect.  The caller carries on either way:
// its OpenGL calls do nothing without a context.
bool CONTEXTCURRENT(const char* routine);

}  // namespace kvx::detail
