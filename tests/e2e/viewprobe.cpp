// A small program on the library for end-to-end tests of input: opens a
// 400 by 300 window at (300, 200), applies the mouse view every frame with
// speed 2, and when the frame loop ends prints the view variables and the
// frame count on standard output.  It prints "READY" after its first frame.
// With the argument "freelook" it turns the view with free look (MOUSEFREE)
// instead, until the first key release.  Last it prints the sizes it saw:
// WIDTH and HEIGHT, and at the last frame the client area, the drawable and
// the GL viewport.  While no button is held it prints "POINTER X Y" whenever
// the last mouse position it was told of changes, so that a script can wait
// until the program sees the pointer before it presses a button.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "Kalvox/KvxRender.h"
#include "Kalvox/KvxWindow.h"

using namespace kvx;

namespace {
// The sizes seen at the last frame.
plat::RECT client{};
std::int32_t drawable_w = 0, drawable_h = 0;
GLint viewport[4] = {};

void DRAW() {
    plat::GetClientRect(HWINDOW, &client);
    plat::GetWindowDrawableSize(HWINDOW, &drawable_w, &drawable_h);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SETGLMOUSEMOVE(GL_M0, 2);
    static std::int32_t seen_x = -1, seen_y = -1;
    if (!LEFTMOUSEDOWN && !RIGHTMOUSEDOWN && (SETOMX != seen_x || SETOMY != seen_y)) {
        seen_x = SETOMX;
        seen_y = SETOMY;
        std::printf("POINTER %d %d\n", SETOMX, SETOMY);
        std::fflush(stdout);
    }
    if (FPSCOUNT == 1) {
        std::printf("READY\n");
        std::fflush(stdout);
    }
}
}  // namespace

int main(int argc, char** argv) {
    MOUSEFREE = argc > 1 && std::strcmp(argv[1], "freelook") == 0;
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW("Kalvox view probe", 400, 300, 32, false);
    plat::MoveWindow(HWINDOW, 300, 200, 400, 300, 1);
    MSPEED = 2;  // drags count from the start, before the first frame
    OPENGL_INIT(100, 0, 0, 0, 0);  // the viewport, in the drawable's pixels
    do {
        SETGLMSGWITHFPS(DCWINDOW, DRAW);
    } while (ACTIVE);
    DELETEOGLWINDOW();
    std::printf("XROT %g YROT %g DEPTH %g FRAMES %d\n", static_cast<double>(XROT),
                static_cast<double>(YROT), static_cast<double>(DEPTH), FPSCOUNT);
    std::printf("SIZE %dx%d CLIENT %dx%d DRAWABLE %dx%d VIEWPORT %dx%d\n", WIDTH, HEIGHT,
                client.right, client.bottom, drawable_w, drawable_h, viewport[2], viewport[3]);
    return 0;
}
