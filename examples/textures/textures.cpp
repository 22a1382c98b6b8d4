// The textures example: a turning cube with a BMP picture and a TGA picture
// (run-length encoded, with an alpha channel that cuts a hole and the corners
// away) on alternate faces, over a floor that repeats the BMP into the
// distance.  F switches the filters between nearest and linear, M switches
// mipmaps on and off; the status bar shows the current setting.  Escape or
// the close box ends it.
//
// It runs from its build directory, where the build paints bricks.bmp and
// badge.tga.
// Depends on: Kalvox (window, frame loop, status bar, textures, render
// state, vertex calls), OpenGL.
#include <GL/gl.h>

#include "Kalvox/KvxGeometry.h"
#include "Kalvox/KvxRender.h"
#include "Kalvox/KvxTextures.h"
#include "Kalvox/KvxWindow.h"

using namespace kvx;

namespace {

// GL_MIN_FILTER and GL_MAG_FILTER are read when a picture is loaded, not when
// it is drawn.  So each picture is loaded once per setting, setting S into
// BMP slot S and TGA slot S (the two kinds of slot are numbered separately),
// and a key only changes which slot the frame selects.
struct Setting {
    std::int32_t min, mag;
    const char* says;
};
const Setting SETTINGS[4] = {
    {GL_NEAREST, GL_NEAREST, "M: no mipmaps (GL_NEAREST)"},
    {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, "M: mipmaps (GL_NEAREST_MIPMAP_NEAREST)"},
    {GL_LINEAR, GL_LINEAR, "M: no mipmaps (GL_LINEAR)"},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, "M: mipmaps (GL_LINEAR_MIPMAP_LINEAR)"},
};
bool LINEAR = true, MIPMAPS = true;

std::int32_t SLOT() { return (LINEAR ? 2 : 0) + (MIPMAPS ? 1 : 0); }

// The status bar's two parts: the filter and the mipmap setting.
void SAY() {
    plat::SendMessagePtr(HSTATUS, plat::SB_SETTEXTA, 0, LINEAR ? "F: linear filter" : "F: nearest filter");
    plat::SendMessagePtr(HSTATUS, plat::SB_SETTEXTA, 1, SETTINGS[SLOT()].says);
}

// Flips FLAG once for each press of key VK (SETKEY[VK] is -1 while the key
// is down) and shows the setting again.
void TOGGLE(std::int32_t VK, bool& FLAG) {
    static bool WASDOWN[256] = {};
    const bool DOWN = SETKEY[VK] != 0;
    if (DOWN && !WASDOWN[VK]) {
        FLAG = !FLAG;
        SAY();
    }
    WASDOWN[VK] = DOWN;
}

// One face of the cube: the square z = 1, x and y from -1 to 1, the picture
// once across it.  Two LINEFREE edges inside GL_QUADS make one textured quad.
void FACE() {
    GLBEGIN(GL_QUADS);
    LINEFREE(0, 0, 1, 0, -1, -1, 1, 1, -1, 1, true);
    LINEFREE(1, 1, 0, 1, 1, 1, 1, -1, 1, 1, true);
    GLEND();
}

void DRAW() {
    TOGGLE('F', LINEAR);
    TOGGLE('M', MIPMAPS);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OPENGL_INIT(100, 0, 0.55, 0.7, 0.85);  // a pale sky
    glTranslatef(0, -0.3f, -7);
    glRotatef(18, 1, 0, 0);

    // The floor, far larger than the picture: texture coordinates up to 16
    // repeat it (the library's textures wrap).  Far away, many texels fall on
    // one pixel: that is where mipmaps matter.
    TEXTURESELECTID(SLOT());
    GLBEGIN(GL_QUADS);
    LINEFREE(0, 0, 16, 0, -20, -2, 6, 20, -2, 6, true);
    LINEFREE(16, 32, 0, 32, 20, -2, -74, -20, -2, -74, true);
    GLEND();

    // The cube turns with the time; near the camera each texel covers many
    // pixels: that is where nearest and linear filtering differ.
    glRotatef(static_cast<float>(ELAPSEDTIME) * 0.03f, 0, 1, 0);
    glRotatef(static_cast<float>(ELAPSEDTIME) * 0.017f, 1, 0, 0);
    SETGLSPRITE();  // cuts away texels whose alpha is 0.4 or less: the TGA's
                    // transparent hole and corners show the cube's inside
    for (int i = 0; i < 6; ++i) {
        glPushMatrix();
        if (i < 4) glRotatef(90.0f * static_cast<float>(i), 0, 1, 0);  // four sides
        else glRotatef(i == 4 ? -90.0f : 90.0f, 1, 0, 0);                // top, bottom
        if (i % 2 == 0) TEXTURESELECTID(SLOT());     // BMP slot
        else TEXTURETGASELECTID(SLOT());             // TGA slot of the same number
        FACE();
        glPopMatrix();
    }
    SETGLSPRITEOFF();
}

}  // namespace

int main() {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    SHOWSTATUSBAR = true;
    MAXSTATUSITEM = 2;  // two parts: the first ends at x = 150, the second at the right edge
    STATUSITEM[1] = 150;
    STATUSITEM[2] = -1;
    CREATEOGLWINDOW("Kalvox textures", 512, 384, 32, false);

    // Textures need the context: load them after CREATEOGLWINDOW.
    for (std::int32_t S = 0; S < 4; ++S) {
        GL_MIN_FILTER = SETTINGS[S].min;  // a mipmap filter makes the loaders build mipmaps
        GL_MAG_FILTER = SETTINGS[S].mag;
        TEXTURELOADID("bricks.bmp", S);
        TEXTURELOADTGAID("badge.tga", S);
    }
    SAY();

    do {
        SETGLMSGWITHFPS(DCWINDOW, DRAW);
    } while (ACTIVE);
    DELETEOGLWINDOW();
    return 0;
}
