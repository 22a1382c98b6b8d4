/* Asks a window to close as a person does with its close box.  With a window
 * manager running, the request goes to it (_NET_CLOSE_WINDOW on the root
 * window), and the window manager's close action sends the window
 * WM_DELETE_WINDOW; without one, the WM_DELETE_WINDOW message (a WM_PROTOCOLS
 * ClientMessage) is sent to the window directly, as a window manager would.
 * Usage: kvx_wmclose WINDOW-ID (decimal or 0x hex). */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

/* Whether a window manager announces itself (_NET_SUPPORTING_WM_CHECK). */
static int wm_running(Display* d) {
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = NULL;
    int found = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &n, &left, &data) == Success &&
        type == XA_WINDOW && n == 1)
        found = 1;
    if (data != NULL) XFree(data);
    return found;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
        fprintf(stderr, "cannot open display\n");
        return 1;
    }
    Window w = (Window)strtoul(argv[1], NULL, 0);
    XEvent ev = {0};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.format = 32;
    if (wm_running(d)) {
        ev.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
        ev.xclient.data.l[0] = CurrentTime;
        ev.xclient.data.l[1] = 2; /* from a pager: a person's request */
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    } else {
        ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &ev);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
