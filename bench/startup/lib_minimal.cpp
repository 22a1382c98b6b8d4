// The same window as the GLX baseline, through the library: CREATEOGLWINDOW
// (800x600, 32 bits, windowed) and one frame presented through
// SETGLMSGWITHFPS.  With KVX_STARTUP_TRACE=1 the library reports the first
// swap ("kvx-startup first-frame ...").  Run by bench_startup.
#include <GL/gl.h>

#include "Kalvox/KvxWindow.h"

using namespace kvx;

namespace {
void one_frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    plat::PostQuitMessage(0);  // the loop swaps, then takes the quit message
}
}  // namespace

int main() {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW("startup through the library", 800, 600, 32, false);
    SETGLMSGWITHFPS(DCWINDOW, one_frame);
    DELETEOGLWINDOW();
    return 0;
}
