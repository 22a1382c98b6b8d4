/* A connection to the X server held by the start-up benchmark (display_hold.h). */
#include "display_hold.h"

#include <X11/Xlib.h>

void* kvx_hold_display(void) { return XOpenDisplay(NULL); }

void kvx_release_display(void* display) {
    if (display != NULL) XCloseDisplay((Display*)display);
}
