// The billboards example: eight numbered tokens on a slowly turning ring
// around the origin, each drawn between BILLBOARDBEGIN and BILLBOARDEND so
// that it always faces the camera, and at the centre a token "N" drawn
// without a billboard, for comparison.  A left drag turns the view, a right
// drag moves it nearer or farther: the centre token turns edge-on, the ring's
// tokens keep facing you.  The status bar shows the view.  Escape or the
// close box ends it.
//
// It runs from its build directory, where the build paints ground.bmp and
// token0.tga .. token8.tga.
// Depends on: Kalvox (window, frame loop, status bar, mouse view, billboards,
// textures, vertex calls), OpenGL.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "Kalvox/KvxGeometry.h"
#include "Kalvox/KvxRender.h"
#include "Kalvox/KvxTextures.h"
#include "Kalvox/KvxWindow.h"

using namespace kvx;

namespace {

constexpr float PI = 3.14159265f;

// A token: a 1.6 by 1.6 textured square standing on the local origin and
// facing local +z, the direction a billboard turns towards the camera.
void TOKEN() {
    GLBEGIN(GL_QUADS);
    LINEFREE(0, 0, 1, 0, -0.8f, 0, 0, 0.8f, 0, 0, true);
    LINEFREE(1, 1, 0, 1, 0.8f, 1.6f, 0, -0.8f, 1.6f, 0, true);
    GLEND();
}

// The status bar's second part: the view the mouse has set (XROT, YROT:
// degrees; DEPTH: distance), written only when it has changed.
void SAYVIEW() {
    static float SHOWN[3] = {1, 1, 1};
    if (SHOWN[0] == XROT && SHOWN[1] == YROT && SHOWN[2] == DEPTH) return;
    SHOWN[0] = XROT;
    SHOWN[1] = YROT;
    SHOWN[2] = DEPTH;
    char TEXT[80];
    std::snprintf(TEXT, sizeof TEXT, "XROT %.0f  YROT %.0f  DEPTH %.1f", XROT, YROT, DEPTH);
    plat::SendMessagePtr(HSTATUS, plat::SB_SETTEXTA, 1, TEXT);
}

void DRAW() {
    SAYVIEW();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OPENGL_INIT(100, 0, 0.5, 0.65, 0.8);
    glTranslatef(0, -1.2f, -13);
    glRotatef(20, 1, 0, 0);
    SETGLMOUSEMOVE(GL_M0, 2);  // the drags' view, applied after the camera

    // The ground: BMP slot 0, four times each way.
    TEXTURESELECTID(0);
    GLBEGIN(GL_QUADS);
    LINEFREE(0, 0, 4, 0, -8, 0, 8, 8, 0, 8, true);
    LINEFREE(4, 4, 0, 4, 8, 0, -8, -8, 0, -8, true);
    GLEND();

    SETGLSPRITE();  // the tokens' transparent corners are cut away
    // The centre token is drawn as it is: it faces +z, whatever the view.
    TEXTURETGASELECTID(0);
    TOKEN();
    // The ring: tokens 1..8 in TGA slots 1..8.  BILLBOARDBEGIN reads where
    // the camera is from the model-view matrix, moves to the token's place
    // and turns local +z towards the camera (about the vertical only);
    // BILLBOARDEND puts matrix and state back.
    const float TURN = static_cast<float>(ELAPSEDTIME) / 6000.0f;
    for (std::int32_t I = 1; I <= 8; ++I) {
        const float A = TURN + static_cast<float>(I) * PI / 4;
        BILLBOARDBEGIN(5 * std::sin(A), 0, 5 * std::cos(A));
        TEXTURETGASELECTID(I);
        TOKEN();
        BILLBOARDEND();
    }
    SETGLSPRITEOFF();
}

}  // namespace

int main() {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    SHOWSTATUSBAR = true;
    MAXSTATUSITEM = 2;
    STATUSITEM[1] = 250;
    STATUSITEM[2] = -1;
    CREATEOGLWINDOW("Kalvox billboards", 512, 384, 32, false);
    plat::SendMessagePtr(HSTATUS, plat::SB_SETTEXTA, 0, "Left drag: turn  Right drag: zoom");

    TEXTURELOADID("ground.bmp", 0);
    for (std::int32_t I = 0; I <= 8; ++I) {
        char NAME[16];
        std::snprintf(NAME, sizeof NAME, "token%d.tga", I);
        TEXTURELOADTGAID(NAME, I);
    }

    do {
        SETGLMSGWITHFPS(DCWINDOW, DRAW);
    } while (ACTIVE);
    DELETEOGLWINDOW();
    return 0;
}
