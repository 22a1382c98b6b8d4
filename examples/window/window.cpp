// The window example: what the library's window can carry around a scene.
//  - A menu strip made by the CREATEMENUBAR hook (a child window of the
//    program's own class, showing a picture): a click on an item posts
//    WM_COMMAND, which the library passes to the GETINPUTCOMMAND hook.
//  - A status bar of four parts: frames per second (from FPSCOUNT at each
//    tick of SETGLTIMER, which the GETWINDOWMESSAGE hook sees), the pad's
//    cursor, the last command, a hint.
//  - Over the scene the cursor of kalvox.cur (FILECURSOR); over the pad on
//    the right a stock cursor, which the C key or the CURSOR item changes.
//  - A right click on the scene calls the CREATEMOUSEMENU hook.
// Escape, the close box or the QUIT item ends it.  It runs from its build
// directory, where the build paints kalvox.cur, menubar.bmp and pad.bmp.
// Depends on: Kalvox (window settings and hooks, frame loop, status bar,
// render state, vertex calls, LOADBMPFROMFILE), platform/win.h, OpenGL.
#include <GL/gl.h>

#include <cstdio>

#include "Kalvox/KvxButtons.h"
#include "Kalvox/KvxGeometry.h"
#include "Kalvox/KvxRender.h"
#include "Kalvox/KvxWindow.h"

using namespace kvx;

namespace {

constexpr std::int32_t MENU_H = 24, ITEM_W = 128, PAD_X = 384, PAD_W = 128, PAD_H = 362;
constexpr std::int32_t ID_CURSOR = 101, ID_COLOUR = 102, ID_QUIT = 103;  // the items, left to right

// The stock cursors of the pad, each with the window class the pad is made
// of when it shows that cursor: a window's cursor is its class's.
struct PadCursor { const char* kind; std::uintptr_t id; const char* pad_class; };
constexpr std::int32_t NCURSORS = 4;
const PadCursor CURSORS[NCURSORS] = {{"CROSS", plat::IDC_CROSS, "PadCross"}, {"HAND", plat::IDC_HAND, "PadHand"},
                                     {"WAIT", plat::IDC_WAIT, "PadWait"}, {"NOCURSOR", plat::IDC_NO, "PadNo"}};

plat::HWND MENU = 0, PAD = 0;
plat::HDC MENUPICTURE = 0, PADPICTURE = 0;  // memory contexts holding the pictures
std::int32_t CURSOR = -1;  // the pad's cursor: an index into CURSORS
std::int32_t COUNTED = 0;  // FPSCOUNT at the last timer tick
std::int32_t COLOUR = 0;   // the scene's colours, changed by the COLOUR item

void SAY(plat::WPARAM PART, const char* TEXT) { plat::SendMessagePtr(HSTATUS, plat::SB_SETTEXTA, PART, TEXT); }

// A memory device context holding a 24-bit BMP file's picture, for BitBlt.
plat::HDC PICTURE(const char* BMPFILE) {
    plat::HPALETTE PAL = 0;
    const plat::HDC DC = plat::CreateCompatibleDC(0);
    plat::SelectObject(DC, LOADBMPFROMFILE(BMPFILE, PAL));
    plat::DeleteObject(PAL);  // a true-colour picture needs no palette
    return DC;
}
void RELEASE(plat::HDC DC) {
    const plat::HGDIOBJ BMP = plat::GetCurrentObject(DC, plat::OBJ_BITMAP);
    plat::DeleteDC(DC);
    plat::DeleteObject(BMP);
}

// The procedure of the menu strip and the pad: both show their picture; the
// strip also turns clicks into commands.
plat::LRESULT PICTUREPROC(plat::HWND W, plat::UINT MSG, plat::WPARAM WP, plat::LPARAM LP) {
    switch (MSG) {
    case plat::WM_PAINT: {
        plat::PAINTSTRUCT PS{};
        const plat::HDC DC = plat::BeginPaint(W, &PS);
        plat::BitBlt(DC, 0, 0, PAD_X, PAD_H, W == MENU ? MENUPICTURE : PADPICTURE, 0, 0, plat::SRCCOPY);
        plat::EndPaint(W, &PS);
        return 0;
    }
    case plat::WM_LBUTTONUP:  // the item under the pointer, as a menu would send it
        if (W == MENU) plat::PostMessageA(HWINDOW, plat::WM_COMMAND, ID_CURSOR + plat::GET_X_LPARAM(LP) / ITEM_W, 0);
        return 0;
    default:
        return plat::DefWindowProcA(W, MSG, WP, LP);
    }
}

void REGISTER(const char* NAME, std::uintptr_t STOCKCURSOR) {
    plat::WNDCLASSA WC{};
    WC.lpfnWndProc = PICTUREPROC;
    WC.hInstance = plat::GetModuleInstance();
    WC.hCursor = plat::LoadCursorA(0, STOCKCURSOR);
    WC.lpszClassName = NAME;
    plat::RegisterClassA(&WC);
}
plat::HWND CHILD(const char* CLASSNAME, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H) {
    return plat::CreateWindowExA(0, CLASSNAME, "", plat::WS_CHILD | plat::WS_VISIBLE, X, Y, W, H, HWINDOW, 0,
                                 plat::GetModuleInstance(), nullptr);
}

// The CREATEMENUBAR hook: CREATEOGLWINDOW calls it once HWINDOW exists.
void MAKEMENUBAR() {
    REGISTER("MenuStrip", plat::IDC_ARROW);
    for (const PadCursor& C : CURSORS) REGISTER(C.pad_class, C.id);
    MENUPICTURE = PICTURE("menubar.bmp");
    PADPICTURE = PICTURE("pad.bmp");
    MENU = CHILD("MenuStrip", 0, 0, PAD_X, MENU_H);
}

// The GETWINDOWMESSAGE hook: sees every message of the library's window
// before the library handles it; here the ticks of SETGLTIMER, every
// FPS_INTERVAL ms: the frames drawn since the last tick.
plat::LRESULT ONMESSAGE(plat::HWND, plat::UINT MSG, plat::WPARAM, plat::LPARAM) {
    if (MSG == plat::WM_TIMER) {
        char TEXT[32];
        const std::int32_t FRAMES = FPSCOUNT - COUNTED;
        std::snprintf(TEXT, sizeof TEXT, "%d frames/s", FRAMES * 1000 / static_cast<std::int32_t>(FPS_INTERVAL));
        COUNTED = FPSCOUNT;
        SAY(0, TEXT);
    }
    return 0;
}

// The pad is made again, of the next cursor's class.
void NEXTCURSOR() {
    CURSOR = (CURSOR + 1) % NCURSORS;
    if (PAD != 0) plat::DestroyWindow(PAD);
    PAD = CHILD(CURSORS[CURSOR].pad_class, PAD_X, 0, PAD_W, PAD_H);
    char TEXT[32];
    std::snprintf(TEXT, sizeof TEXT, "pad: %s", CURSORS[CURSOR].kind);
    SAY(1, TEXT);
}

// The GETINPUTCOMMAND hook: every WM_COMMAND of the library's window.
plat::LRESULT ONCOMMAND(plat::HWND, plat::UINT, plat::WPARAM ID, plat::LPARAM) {
    switch (plat::LOWORD(static_cast<std::uint32_t>(ID))) {
    case ID_CURSOR: NEXTCURSOR(); SAY(2, "command: CURSOR"); break;
    case ID_COLOUR: COLOUR = (COLOUR + 1) % 3; SAY(2, "command: COLOUR"); break;
    case ID_QUIT: plat::PostMessageA(HWINDOW, plat::WM_CLOSE, 0, 0); break;
    }
    return 0;
}

// The CREATEMOUSEMENU hook (right click).  The layer has no pop-up menus:
// it says where one was asked for.
void ONMOUSEMENU() {
    char TEXT[48];
    std::snprintf(TEXT, sizeof TEXT, "mouse menu at %d,%d", SETOMX, SETOMY);
    SAY(2, TEXT);
}

void DRAW() {
    static bool CDOWN = false;  // the C key does what the CURSOR item does
    if (SETKEY['C'] != 0 && !CDOWN) plat::PostMessageA(HWINDOW, plat::WM_COMMAND, ID_CURSOR, 0);
    CDOWN = SETKEY['C'] != 0;

    static const float BACK[3][3] = {{0.1f, 0.15f, 0.3f}, {0.4f, 0.12f, 0.1f}, {0.1f, 0.32f, 0.15f}};
    OPENGL_I2D(0, BACK[COLOUR][0], BACK[COLOUR][1], BACK[COLOUR][2]);  // x -2..2, y -1.5..1.5
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(-0.5f, 0, 0);  // the middle of what the strip, pad and status bar leave
    glRotatef(static_cast<float>(ELAPSEDTIME) * 0.05f, 0, 0, 1);
    GLBEGIN(GL_QUADS);
    glColor3f(1, 0.8f, 0.2f);
    GLVERTEX3F(-0.6f, -0.6f, 0);
    GLVERTEX3F(0.6f, -0.6f, 0);
    glColor3f(0.9f, 0.3f, 0.6f);
    GLVERTEX3F(0.6f, 0.6f, 0);
    GLVERTEX3F(-0.6f, 0.6f, 0);
    GLEND();
}

}  // namespace

int main() {
    // The scene's cursor comes from a file; the name is kept as a pointer.
    OGLWINDOWSETTING(FILECURSOR, "kalvox.cur", GENERIC, "");
    SHOWSTATUSBAR = true;
    MAXSTATUSITEM = 4;  // right edges of the parts; -1: to the window's edge
    STATUSITEM[1] = 110;
    STATUSITEM[2] = 230;
    STATUSITEM[3] = 384;
    STATUSITEM[4] = -1;
    SHOWMENUBAR = true;  // the library calls the three hooks
    CREATEMENUBAR = MAKEMENUBAR;
    CREATEMOUSEMENU = ONMOUSEMENU;
    GETINPUTCOMMAND = ONCOMMAND;
    GETWINDOWMESSAGE = ONMESSAGE;  // the window's messages, WM_TIMER included
    CREATEOGLWINDOW("Kalvox window", 512, 384, 32, false);
    SETGLTIMER(FPS_TIMER, FPS_INTERVAL);  // WM_TIMER to the window, seen by ONMESSAGE
    SAY(3, "right click: menu");
    NEXTCURSOR();

    do {
        SETGLMSGWITHFPS(DCWINDOW, DRAW);
    } while (ACTIVE);
    DELETEOGLWINDOW();
    RELEASE(MENUPICTURE);
    RELEASE(PADPICTURE);
    return 0;
}
