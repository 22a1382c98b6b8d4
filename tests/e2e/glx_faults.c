/* Fault injection into GLX for the end-to-end tests, loaded with LD_PRELOAD.
 * KVX_GLX_FAULT chooses what the driver refuses; the real calls are made for
 * everything else:
 *   configs       no framebuffer configurations at all
 *   context       no context can be created
 *   current       no context can be made current (releasing still works)
 *   current-lies  making a context current reports success and does nothing,
 *                 so every frame's buffer swap fails on the server
 *   depth         only the configurations without a depth buffer exist */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <GL/glx.h>

static int fault(const char* name) {
    const char* f = getenv("KVX_GLX_FAULT");
    return f != NULL && strcmp(f, name) == 0;
}

static void* real(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (p == NULL) abort();
    return p;
}

GLXFBConfig* glXGetFBConfigs(Display* dpy, int screen, int* n) {
    typedef GLXFBConfig* (*Fn)(Display*, int, int*);
    typedef int (*Attrib)(Display*, GLXFBConfig, int, int*);
    if (fault("configs")) {
        *n = 0;
        return NULL;
    }
    GLXFBConfig* all = ((Fn)real("glXGetFBConfigs"))(dpy, screen, n);
    if (all != NULL && fault("depth")) {
        Attrib attrib = (Attrib)real("glXGetFBConfigAttrib");
        int kept = 0;
        for (int i = 0; i < *n; ++i) {
            int depth = 0;
            if (attrib(dpy, all[i], GLX_DEPTH_SIZE, &depth) == Success && depth == 0) all[kept++] = all[i];
        }
        *n = kept;
    }
    return all;
}

GLXFBConfig* glXChooseFBConfig(Display* dpy, int screen, const int* attribs, int* n) {
    typedef GLXFBConfig* (*Fn)(Display*, int, const int*, int*);
    if (fault("configs")) {
        *n = 0;
        return NULL;
    }
    return ((Fn)real("glXChooseFBConfig"))(dpy, screen, attribs, n);
}

GLXContext glXCreateNewContext(Display* dpy, GLXFBConfig config, int type, GLXContext share, Bool direct) {
    typedef GLXContext (*Fn)(Display*, GLXFBConfig, int, GLXContext, Bool);
    if (fault("context")) return NULL;
    return ((Fn)real("glXCreateNewContext"))(dpy, config, type, share, direct);
}

Bool glXMakeCurrent(Display* dpy, GLXDrawable drawable, GLXContext ctx) {
    typedef Bool (*Fn)(Display*, GLXDrawable, GLXContext);
    if (ctx != NULL && fault("current")) return False;
    if (ctx != NULL && fault("current-lies")) return True;
    return ((Fn)real("glXMakeCurrent"))(dpy, drawable, ctx);
}
