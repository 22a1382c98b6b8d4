// The shaped-window example: a splash screen over the library's window.  The
// splash is a top-level window of the program's own class whose shape comes
// from its picture: BITMAPTOREGION keeps every pixel that is not magenta, so
// the notches in its outline and the round window in its middle are holes
// through which the scene behind shows.  LOADBMPFROMFILE gives the same
// picture as a bitmap to paint the splash with.  Drag the splash by its body
// with the left button.  Escape or the close box of the main window ends it.
//
// It runs from its build directory, where the build paints splash.bmp.
// Depends on: Kalvox (window, frame loop, render state, vertex calls,
// LOADBMPFROMFILE, BITMAPTOREGION), platform/win.h (windows, regions,
// BitBlt, capture), OpenGL.
#include <GL/gl.h>

#include <cmath>

#include "Kalvox/KvxButtons.h"
#include "Kalvox/KvxGeometry.h"
#include "Kalvox/KvxRender.h"
#include "Kalvox/KvxWindow.h"

using namespace kvx;

namespace {

constexpr std::int32_t SPLASH_W = 320, SPLASH_H = 200;  // the picture's size
constexpr plat::COLORREF CUT = plat::RGB(255, 0, 255);   // the colour cut away

plat::HDC PICTURE = 0;  // memory context holding the splash picture
plat::POINT GRAB{};     // where the pointer was when the drag began (screen)
plat::RECT FROM{};      // where the splash was then

// The splash's window procedure.
plat::LRESULT SPLASHPROC(plat::HWND W, plat::UINT MSG, plat::WPARAM WP, plat::LPARAM LP) {
    switch (MSG) {
    case plat::WM_PAINT: {
        plat::PAINTSTRUCT PS{};
        const plat::HDC DC = plat::BeginPaint(W, &PS);
        plat::BitBlt(DC, 0, 0, SPLASH_W, SPLASH_H, PICTURE, 0, 0, plat::SRCCOPY);
        plat::EndPaint(W, &PS);
        return 0;
    }
    // The drag: while the button is down the splash has the capture, so it
    // gets every move; it follows the pointer in screen coordinates (its own
    // client coordinates move with it).
    case plat::WM_LBUTTONDOWN:
        plat::SetCapture(W);
        plat::GetCursorPos(&GRAB);
        plat::GetWindowRect(W, &FROM);
        return 0;
    case plat::WM_MOUSEMOVE:
        if (plat::GetCapture() == W) {
            plat::POINT AT{};
            plat::GetCursorPos(&AT);
            plat::MoveWindow(W, FROM.left + AT.x - GRAB.x, FROM.top + AT.y - GRAB.y, SPLASH_W, SPLASH_H, 1);
        }
        return 0;
    case plat::WM_LBUTTONUP:
        plat::ReleaseCapture();
        return 0;
    case plat::WM_KEYDOWN:  // shown last, the splash has the keyboard: pass
    case plat::WM_KEYUP:    // keys (Escape) on to the library's window
        return plat::SendMessageA(HWINDOW, MSG, WP, LP);
    default:
        return plat::DefWindowProcA(W, MSG, WP, LP);
    }
}

plat::HWND MAKESPLASH(std::int32_t X, std::int32_t Y) {
    plat::HPALETTE PAL = 0;
    const plat::HBITMAP BMP = LOADBMPFROMFILE("splash.bmp", PAL);
    PICTURE = plat::CreateCompatibleDC(0);
    plat::SelectObject(PICTURE, BMP);
    plat::DeleteObject(PAL);  // a true-colour picture needs no palette

    plat::WNDCLASSA WC{};
    WC.lpfnWndProc = SPLASHPROC;
    WC.hInstance = plat::GetModuleInstance();
    WC.hCursor = plat::LoadCursorA(0, plat::IDC_SIZEALL);
    WC.lpszClassName = "KalvoxSplash";
    plat::RegisterClassA(&WC);
    // A pop-up: no caption, no border; hidden until it has its shape.
    const plat::HWND W = plat::CreateWindowExA(0, "KalvoxSplash", "Kalvox splash", plat::WS_POPUP, X, Y, SPLASH_W,
                                               SPLASH_H, 0, 0, plat::GetModuleInstance(), nullptr);
    // The shape: one rectangle per run of non-magenta pixels in each row
    // (tolerance 0: exactly magenta is cut).  The window owns the region.
    plat::SetWindowRgn(W, BITMAPTOREGION("splash.bmp", CUT, 0), 1);
    plat::ShowWindow(W, plat::SW_SHOW);
    return W;
}

// The scene behind: twelve wedges turning slowly, in two dimensions.
void DRAW() {
    OPENGL_I2D(0, 0.1, 0.1, 0.12);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glRotatef(static_cast<float>(ELAPSEDTIME) * 0.01f, 0, 0, 1);
    GLBEGIN(GL_TRIANGLES);
    for (int I = 0; I < 12; ++I) {
        glColor3f(I % 2 ? 0.95f : 0.2f, I % 2 ? 0.75f : 0.55f, I % 2 ? 0.25f : 0.85f);
        GLVERTEX3F(0, 0, 0);
        const float A = static_cast<float>(I) * 0.5235988f, B = A + 0.5235988f;  // 30 degrees a wedge
        GLVERTEX3F(4 * std::cos(A), 4 * std::sin(A), 0);
        GLVERTEX3F(4 * std::cos(B), 4 * std::sin(B), 0);
    }
    GLEND();
}

}  // namespace

int main() {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW("Kalvox shaped window", 512, 384, 32, false);
    const plat::HWND SPLASH = MAKESPLASH(96, 92);

    do {
        SETGLMSGWITHFPS(DCWINDOW, DRAW);
    } while (ACTIVE);
    plat::DestroyWindow(SPLASH);
    DELETEOGLWINDOW();
    const plat::HGDIOBJ BMP = plat::GetCurrentObject(PICTURE, plat::OBJ_BITMAP);
    plat::DeleteDC(PICTURE);
    plat::DeleteObject(BMP);
    return 0;
}
