// The window of the Wayland test probes: a 400 x 300 captioned window of
// class_name (registered with proc and cursor) at the top-left corner, with a
// double-buffered RGBA OpenGL context made current on it.
// Depends on platform/win.h (the probes include it first).
#pragma once

#include "platform/win.h"

namespace probe {

// The window and its device context; code is 0, else the probe's exit code:
// 2 when the window cannot be made, 3 when OpenGL cannot be set up.
struct Window {
    plat::HWND hwnd = 0;
    plat::HDC dc = 0;
    int code = 0;
};

inline Window open_gl_window(const char* class_name, const char* title, plat::WNDPROC proc,
                             plat::HCURSOR cursor) {
    using namespace plat;
    Window out;
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleInstance();
    wc.hCursor = cursor;
    wc.lpszClassName = class_name;
    out.code = 2;
    if (RegisterClassA(&wc) == 0) return out;
    out.hwnd = CreateWindowExA(0, class_name, title,
                               WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0, 400, 300,
                               0, 0, GetModuleInstance(), nullptr);
    if (out.hwnd == 0) return out;
    out.dc = GetDC(out.hwnd);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    out.code = 3;
    const std::int32_t format = ChoosePixelFormat(out.dc, &pfd);
    if (format == 0 || !SetPixelFormat(out.dc, format, &pfd)) return out;
    const HGLRC rc = wglCreateContext(out.dc);
    if (rc == 0 || !wglMakeCurrent(out.dc, rc)) return out;
    out.code = 0;
    return out;
}

}  // namespace probe
