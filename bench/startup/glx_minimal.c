/* The start-up baseline: a minimal GLX program with no library code.  It
 * opens an 800x600 double-buffered RGBA window with a depth buffer, waits
 * until it is mapped, clears, swaps once and reports the moment the swap
 * returned on standard error in the start-up trace's format
 * ("kvx-startup first-frame <CLOCK_MONOTONIC ns>").  Run by bench_startup. */
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

static long long now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int main(void) {
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) return 1;
    int attrs[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                   GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                   GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
    int n = 0;
    GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attrs, &n);
    if (!configs || n == 0) return 1;
    XVisualInfo* vi = glXGetVisualFromFBConfig(dpy, configs[0]);
    Window root = RootWindow(dpy, vi->screen);
    XSetWindowAttributes swa = {0};
    swa.colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
    swa.event_mask = StructureNotifyMask | ExposureMask;
    Window win = XCreateWindow(dpy, root, 0, 0, 800, 600, 0, vi->depth, InputOutput, vi->visual,
                               CWColormap | CWEventMask, &swa);
    XStoreName(dpy, win, "startup baseline");
    GLXContext ctx = glXCreateNewContext(dpy, configs[0], GLX_RGBA_TYPE, NULL, True);
    XMapWindow(dpy, win);
    XEvent ev;
    do XNextEvent(dpy, &ev); while (ev.type != MapNotify);
    glXMakeCurrent(dpy, win, ctx);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glXSwapBuffers(dpy, win);
    fprintf(stderr, "kvx-startup first-frame %lld\n", now_ns());
    glXMakeCurrent(dpy, None, NULL);
    glXDestroyContext(dpy, ctx);
    XDestroyWindow(dpy, win);
    XFree(vi);
    XFree(configs);
    XCloseDisplay(dpy);
    return 0;
}
