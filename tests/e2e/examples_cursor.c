/* The cursor the X server shows at this moment, for the gallery's window
 * example check: written to standard output as a PAM image (RGB_ALPHA, alpha
 * not premultiplied), its hot spot in a header comment "# hot X Y".
 * Usage: examples_cursor > cursor.pam (DISPLAY set).  Exit code 1 when the
 * display or the XFIXES extension is missing.
 * Depends on Xlib and libXfixes. */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>

int main(void) {
    Display* dpy = XOpenDisplay(NULL);
    int event_base = 0, error_base = 0;
    if (dpy == NULL || !XFixesQueryExtension(dpy, &event_base, &error_base)) {
        fprintf(stderr, "examples_cursor: no display with XFIXES\n");
        return 1;
    }
    XFixesCursorImage* img = XFixesGetCursorImage(dpy);
    if (img == NULL) {
        fprintf(stderr, "examples_cursor: no cursor image\n");
        return 1;
    }
    printf("P7\n# hot %d %d\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
           img->xhot, img->yhot, img->width, img->height);
    for (int i = 0; i < img->width * img->height; ++i) {
        /* 32-bit premultiplied ARGB in an unsigned long. */
        const unsigned long p = img->pixels[i];
        const unsigned a = (p >> 24) & 0xFF;
        unsigned c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
        for (int k = 0; k < 3; ++k) {
            if (a != 0) c[k] = (c[k] * 255 + a / 2) / a;
            putchar((int)(c[k] > 255 ? 255 : c[k]));
        }
        putchar((int)a);
    }
    XFree(img);
    XCloseDisplay(dpy);
    return 0;
}
