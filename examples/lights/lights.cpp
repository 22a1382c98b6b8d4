// The lights example: a floor, three coloured panels and four leaf sprites,
// lit by a dim directional light and a warm point light that circles the
// scene with its marker.  Keys flip the render switches: T two-sided lighting
// (watch the middle panel, which shows the camera its back), A the sprite
// alpha test (the leaves' purple background), B blending (additive: the
// leaves glow).  The status bar shows the three switches; a left drag turns
// the view.  Escape or the close box ends it.
//
// It runs from its build directory, where the build paints leaf.tga.
// Depends on: Kalvox (window, frame loop, status bar, lights and switches,
// textures, vertex calls), KVX_Tutorial (MULTIQUAD), OpenGL.
#include <GL/gl.h>

#include <cmath>

#include "KVX_Tutorial/KvxTutorial.h"
#include "Kalvox/KvxRender.h"
#include "Kalvox/KvxTextures.h"
#include "Kalvox/KvxWindow.h"

using namespace kvx;

namespace {

bool TWOSIDED = true, ALPHATEST = true, BLENDING = false;

void SAY() {
    plat::SendMessagePtr(HSTATUS, plat::SB_SETTEXTA, 0, TWOSIDED ? "T two-sided: on" : "T two-sided: off");
    plat::SendMessagePtr(HSTATUS, plat::SB_SETTEXTA, 1, ALPHATEST ? "A alpha test: on" : "A alpha test: off");
    plat::SendMessagePtr(HSTATUS, plat::SB_SETTEXTA, 2, BLENDING ? "B blending: on" : "B blending: off");
}

// Flips FLAG once for each press of key VK (SETKEY[VK] is -1 while the key
// is down) and shows the switches again.
void TOGGLE(std::int32_t VK, bool& FLAG) {
    static bool WASDOWN[256] = {};
    const bool DOWN = SETKEY[VK] != 0;
    if (DOWN && !WASDOWN[VK]) {
        FLAG = !FLAG;
        SAY();
    }
    WASDOWN[VK] = DOWN;
}

// The colours SETGLLIGHT gives the next light it sets up.
void LIGHTCOLOURS(float AMBIENT, float R, float G, float B) {
    for (int I = 0; I < 3; ++I) AMBIENTLIGHT[I] = AMBIENT;
    DIFFUSELIGHT[0] = SPECULARLIGHT[0] = R;
    DIFFUSELIGHT[1] = SPECULARLIGHT[1] = G;
    DIFFUSELIGHT[2] = SPECULARLIGHT[2] = B;
}

// An upright panel at (X, 0, Z), turned by ANGLE degrees about the vertical.
void PANEL(float X, float Z, float ANGLE, float R, float G, float B) {
    glColor3f(R, G, B);
    glPushMatrix();
    glTranslatef(X, 0, Z);
    glRotatef(ANGLE, 0, 1, 0);
    MULTIQUAD(1, 2.5f, 8);  // its front faces +z before the turn
    glPopMatrix();
}

void DRAW() {
    TOGGLE('T', TWOSIDED);
    TOGGLE('A', ALPHATEST);
    TOGGLE('B', BLENDING);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OPENGL_INIT(100, 0, 0.04, 0.04, 0.07);
    glTranslatef(0, -1.5f, -11);
    glRotatef(25, 1, 0, 0);
    SETGLMOUSEMOVE(GL_M0, 2);

    // The lights were set up once, in main; each frame only places them,
    // after the camera, so that they stay put in the scene.  Light 0 is a
    // direction (w = 0): no marker (size 0).  Light 1 circles at radius 4
    // and draws its marker, a 10-pixel point, in the current colour, so
    // lighting is off for it.
    PUTGLPOINTLIGHT(GL_LIGHT0, 0, -1, 2, 1, 0);
    const float A = static_cast<float>(ELAPSEDTIME) / 1500.0f;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3f(1, 0.85f, 0.4f);
    PUTGLPOINTLIGHT(GL_LIGHT1, 10, 4 * std::cos(A), 1.2f, 4 * std::sin(A), 1);
    glEnable(GL_LIGHTING);

    // glColor gives the material its colour, for the floor and the panels.
    glEnable(GL_COLOR_MATERIAL);
    if (TWOSIDED) TWOSIDEON();  // back faces lit as seen from their own side
    else TWOSIDEOFF();          // back faces lit as if they were the front
    glColor3f(0.7f, 0.7f, 0.7f);
    for (int I = -5; I <= 5; ++I) {  // the floor: strips of 20 rows, so that
        glPushMatrix();              // the point light has vertices to light
        glTranslatef(static_cast<float>(I), 0, 5);
        glRotatef(-90, 1, 0, 0);  // upright -> flat, its front facing up
        MULTIQUAD(0.5f, 10, 20);
        glPopMatrix();
    }
    PANEL(-3.2f, -1, 20, 0.9f, 0.3f, 0.25f);
    PANEL(0, -2, 180, 0.3f, 0.8f, 0.35f);  // turned away: the camera sees its back
    PANEL(3.2f, -1, -20, 0.3f, 0.45f, 0.95f);

    // The leaves: textured quads.  SETGLSPRITE cuts away texels whose alpha
    // is 0.4 or less; blending adds the leaves to what is behind them
    // (OPENGL_INIT set the additive factors).  SETGLSPRITEOFF ends both.
    glEnable(GL_TEXTURE_2D);
    TEXTURETGASELECTID(0);
    glColor3f(1, 1, 1);
    if (ALPHATEST) SETGLSPRITE();
    if (BLENDING) glEnable(GL_BLEND);
    for (int I = 0; I < 4; ++I) {
        glPushMatrix();
        glTranslatef(-2.4f + 1.6f * static_cast<float>(I), 0, 2);
        MULTIQUAD(0.6f, 1.2f, 1);
        glPopMatrix();
    }
    SETGLSPRITEOFF();
}

}  // namespace

int main() {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    SHOWSTATUSBAR = true;
    MAXSTATUSITEM = 3;
    STATUSITEM[1] = 170;
    STATUSITEM[2] = 340;
    STATUSITEM[3] = -1;
    CREATEOGLWINDOW("Kalvox lights", 512, 384, 32, false);

    // SETGLLIGHT switches lighting and a light on and gives it the colours in
    // AMBIENTLIGHT, DIFFUSELIGHT and SPECULARLIGHT: set those first.
    LIGHTCOLOURS(0.15f, 0.35f, 0.35f, 0.4f);
    SETGLLIGHT(GL_LIGHT0, -1, 2, 1, 0);
    LIGHTCOLOURS(0, 1, 0.75f, 0.45f);
    SETGLLIGHT(GL_LIGHT1, 0, 1, 0, 1);
    glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.35f);  // it fades with distance
    TEXTURELOADTGAID("leaf.tga", 0);
    SAY();

    do {
        SETGLMSGWITHFPS(DCWINDOW, DRAW);
    } while (ACTIVE);
    DELETEOGLWINDOW();
    return 0;
}
