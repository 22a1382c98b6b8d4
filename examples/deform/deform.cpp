// The deform example: a flag on a pole, waving.  The flag is one MULTIQUAD
// of 16 rows laid along the pole's side; nothing in the drawing moves it.
// Instead, with vertex editing on, the library records every vertex the
// drawing gives, GLCHECKROTATEV3F selects the vertices of each row boundary,
// and GLROTATEVERTEX3F turns each boundary by its own angle before the next
// drawing is sent: a wave runs from the pole to the tip.  This is how the
// meadow (demo/scene.cpp) sways its grass tufts, with more rows.  W switches
// the wind between light and strong; a left drag turns the view.  Escape or
// the close box ends it.
//
// It runs from its build directory, where the build paints flag.bmp.
// Depends on: Kalvox (window, frame loop, status bar, vertex editing,
// textures), KVX_Tutorial (MULTIQUAD), OpenGL.
#include <GL/gl.h>

#include <cmath>

#include "KVX_Tutorial/KvxTutorial.h"
#include "Kalvox/KvxGeometry.h"
#include "Kalvox/KvxRender.h"
#include "Kalvox/KvxTextures.h"
#include "Kalvox/KvxWindow.h"

using namespace kvx;

namespace {

// The flag, in MULTIQUAD's own frame: x from -HALF to HALF across the flag,
// rows stacked along y from the pole (y = 0) to the tip (y = LENGTH).
constexpr std::int32_t ROWS = 16;
constexpr float HALF = 1.25f, LENGTH = 5;
constexpr std::int32_t SLOTS = ROWS * 4;  // MULTIQUAD records 4 vertices a row

// A blank vertex table, installed before each drawing, and per row boundary
// B = 1..ROWS the selections of its two vertices (x = -HALF and x = +HALF).
// All large: static storage.
constinit TGLVERTEX3F BLANK{};
constinit TGLFINDVERTEX3F LEFT[ROWS + 1]{};
constinit TGLFINDVERTEX3F RIGHT[ROWS + 1]{};

bool STRONG = true;

void SAY() {
    plat::SendMessagePtr(HSTATUS, plat::SB_SETTEXTA, 0, STRONG ? "W: strong wind" : "W: light wind");
}

// Flips FLAG once for each press of key VK (SETKEY[VK] is -1 while the key
// is down) and shows the wind again.
void TOGGLE(std::int32_t VK, bool& FLAG) {
    static bool WASDOWN[256] = {};
    const bool DOWN = SETKEY[VK] != 0;
    if (DOWN && !WASDOWN[VK]) {
        FLAG = !FLAG;
        SAY();
    }
    WASDOWN[VK] = DOWN;
}

void DRAW() {
    TOGGLE('W', STRONG);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OPENGL_INIT(100, 0, 0.45, 0.62, 0.85);
    glTranslatef(-1.8f, -0.5f, -10);
    glRotatef(-40, 0, 1, 0);  // from the side, so that the waves show
    SETGLMOUSEMOVE(GL_M0, 2);

    // The pole, drawn with editing off: nothing of it is recorded.
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.35f, 0.3f, 0.25f);
    glPushMatrix();
    glTranslatef(0, -3.5f, 0);
    MULTIQUAD(0.07f, 7, 1);
    glPopMatrix();

    // The wave: boundary B turns about the pole by an angle that grows
    // towards the tip and runs along the flag with the time.
    const float T = static_cast<float>(ELAPSEDTIME) / 1000.0f;
    const float AMPLITUDE = STRONG ? 28.0f : 7.0f;  // degrees at the tip

    glEnable(GL_TEXTURE_2D);
    TEXTURESELECTID(0);
    glColor3f(1, 1, 1);
    VERTEXEDITON();
    // 1. A fresh table: slots 1..SLOTS, nothing moved yet.
    GLSETMAXVERTEX3F(BLANK, SLOTS);
    // 2. The slots selected in the last frame (the same drawing records the
    //    same slots every frame) get their angles about the frame's x axis:
    //    a vertex at distance y from the pole moves by y * sin(angle).
    for (std::int32_t B = 1; B <= ROWS; ++B) {
        const float SHARE = static_cast<float>(B) / ROWS;
        const float ANGLE = AMPLITUDE * SHARE * std::sin(4 * T - 6 * SHARE);
        GLROTATEVERTEX3F(BLANK, LEFT[B], 0, 0, 0, ANGLE, 0, 0, SLOTS);
        GLROTATEVERTEX3F(BLANK, RIGHT[B], 0, 0, 0, ANGLE, 0, 0, SLOTS);
    }
    // 3. Draw: every vertex is recorded, moved as its slot says, then sent.
    //    The quarter turn lays MULTIQUAD's rows along the top of the pole.
    TWOSIDEON();
    glPushMatrix();
    glTranslatef(0, 3.5f - HALF, 0);
    glRotatef(-90, 0, 0, 1);
    MULTIQUAD(HALF, LENGTH, ROWS);
    glPopMatrix();
    TWOSIDEOFF();
    // 4. Select for the next frame, from the positions as they were given:
    //    the two vertices of boundary B lie at (-HALF, y, 0) and (HALF, y, 0),
    //    the next boundary's a row height (0.3125) away.
    for (std::int32_t B = 1; B <= ROWS; ++B) {
        const float Y = LENGTH * static_cast<float>(B) / ROWS;
        GLCHECKROTATEV3F(LEFT[B], -HALF, Y, 0, 0.15f, SLOTS);
        GLCHECKROTATEV3F(RIGHT[B], HALF, Y, 0, 0.15f, SLOTS);
    }
    VERTEXEDITOFF();
}

}  // namespace

int main() {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    SHOWSTATUSBAR = true;
    CREATEOGLWINDOW("Kalvox deform", 512, 384, 32, false);
    TEXTURELOADID("flag.bmp", 0);
    SAY();

    do {
        SETGLMSGWITHFPS(DCWINDOW, DRAW);
    } while (ACTIVE);
    DELETEOGLWINDOW();
    return 0;
}
