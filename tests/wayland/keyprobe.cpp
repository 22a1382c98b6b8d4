// A small program on the window-system layer for the Wayland keyboard test:
// a 400 by 300 captioned window with an OpenGL context (a window shows on
// Wayland only once it has a picture), cleared to (51, 76, 102) with the
// crosshair as its class cursor, that writes every key and character message
// it receives to standard output, one line each, and every new client size:
//   WM_KEYDOWN 0x41 0x001e0001      (message, wParam, lParam)
//   WM_CHAR 0x61 0x001e0001
//   WM_SIZE 400 300
// It writes "READY" after its first frame and ends, with exit code 0, when
// the window is closed.
#include <GL/gl.h>

#include <cstdio>

#include "platform/win.h"
#include "probe_window.h"

using namespace plat;

namespace {

const char* name_of(UINT msg) {
    switch (msg) {
        case WM_KEYDOWN: return "WM_KEYDOWN";
        case WM_KEYUP: return "WM_KEYUP";
        case WM_CHAR: return "WM_CHAR";
        case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
        case WM_SYSKEYUP: return "WM_SYSKEYUP";
        case WM_SYSCHAR: return "WM_SYSCHAR";
        default: return nullptr;
    }
}

LRESULT probe_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (const char* n = name_of(msg)) {
        std::printf("%s 0x%02x 0x%08x\n", n, static_cast<unsigned>(wp),
                    static_cast<unsigned>(static_cast<std::uint32_t>(lp)));
        std::fflush(stdout);
        return 0;  // no default processing: Alt+F4 and F10 do nothing here
    }
    if (msg == WM_SIZE) {
        std::printf("WM_SIZE %d %d\n", LOWORD(static_cast<std::uint32_t>(lp)),
                    HIWORD(static_cast<std::uint32_t>(lp)));
        std::fflush(stdout);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main() {
    const probe::Window pw = probe::open_gl_window("KeyProbe", "Kalvox key probe", probe_proc,
                                                   LoadCursorA(0, IDC_CROSS));
    if (pw.code != 0) return pw.code;
    const HWND w = pw.hwnd;
    const HDC dc = pw.dc;
    bool first = true;
    for (;;) {
        MSG m{};
        if (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) break;
            TranslateMessage(&m);
            DispatchMessageA(&m);
            continue;
        }
        glClearColor(51 / 255.0f, 76 / 255.0f, 102 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(dc);
        if (first) {
            std::printf("READY\n");
            std::fflush(stdout);
            first = false;
        }
    }
    const HGLRC rc = wglGetCurrentContext();
    wglMakeCurrent(dc, 0);
    wglDeleteContext(rc);
    ReleaseDC(w, dc);
    return 0;
}
