// A small program on the window-system layer for the Wayland message-box
// test: a 400 by 300 captioned window with an OpenGL context that, once its
// one frame is drawn, asks an OK/Cancel question in a message box, then
// only handles messages.  It
// writes to standard output, one line each:
//   READY                          after the first frame, before the box
//   TIMER                          every 50 ms timer message
//   WM_LBUTTONDOWN 12 34           pointer messages, with the position
//   WM_KEYDOWN 0x41                key and character messages
//   WM_CLOSE                       the close request (the window then closes)
//   BOX 1                          the box's answer, once it is answered
// It ends with exit code 0 when its window is closed.
#include <GL/gl.h>

#include <cstdio>

#include "platform/win.h"
#include "probe_window.h"

using namespace plat;

namespace {

const char* name_of(UINT msg) {
    switch (msg) {
        case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
        case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
        case WM_LBUTTONUP: return "WM_LBUTTONUP";
        case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
        case WM_RBUTTONUP: return "WM_RBUTTONUP";
        case WM_KEYDOWN: return "WM_KEYDOWN";
        case WM_KEYUP: return "WM_KEYUP";
        case WM_CHAR: return "WM_CHAR";
        case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
        case WM_SYSKEYUP: return "WM_SYSKEYUP";
        default: return nullptr;
    }
}

LRESULT probe_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (const char* n = name_of(msg)) {
        if (msg >= WM_MOUSEMOVE && msg <= WM_RBUTTONUP)
            std::printf("%s %d %d\n", n, static_cast<std::int16_t>(LOWORD(lp)),
                        static_cast<std::int16_t>(HIWORD(lp)));
        else
            std::printf("%s 0x%02x\n", n, static_cast<unsigned>(wp));
        std::fflush(stdout);
        return 0;
    }
    switch (msg) {
        case WM_TIMER:
            std::printf("TIMER\n");
            std::fflush(stdout);
            return 0;
        case WM_CLOSE:
            std::printf("WM_CLOSE\n");
            std::fflush(stdout);
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main() {
    const probe::Window pw = probe::open_gl_window("ModalProbe", "Kalvox modal probe", probe_proc,
                                                   LoadCursorA(0, IDC_ARROW));
    if (pw.code != 0) return pw.code;
    const HWND w = pw.hwnd;
    const HDC dc = pw.dc;
    // One frame shows the window; then the question, and after it the
    // messages only (no more frames: the test needs none).
    glClearColor(51 / 255.0f, 76 / 255.0f, 102 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(dc);
    std::printf("READY\n");
    std::fflush(stdout);
    SetTimer(w, 1, 50, nullptr);
    const std::int32_t answer = MessageBoxA(0, "Modal probe: are the other windows held?",
                                            "Probe question", MB_OKCANCEL | MB_ICONWARNING);
    KillTimer(w, 1);
    std::printf("BOX %d\n", answer);
    std::fflush(stdout);
    MSG m{};
    while (GetMessageA(&m, 0, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    const HGLRC rc = wglGetCurrentContext();
    wglMakeCurrent(dc, 0);
    wglDeleteContext(rc);
    ReleaseDC(w, dc);
    return 0;
}
