// OpenGL without a window system, from EGL's surfaceless Mesa platform: the
// display, compatibility-profile contexts, and offscreen framebuffers that
// stand in for a window's buffers.  The "egl" backend and the tests' headless
// context (tests/support/egl_context.cpp) both start GL this way.
// Depends on EGL and OpenGL; internal to the layer (and its tests).
#pragma once

#include <EGL/egl.h>
#include <GL/gl.h>

namespace plat::egl {

// The surfaceless display, initialised, with the OpenGL API bound;
// EGL_NO_DISPLAY when EGL cannot give one.
EGLDisplay open_surfaceless_display();

// A legacy (compatibility-profile) context on dpy without a config
// (EGL_KHR_no_config_context), or on the first OpenGL config when the
// display cannot make one without; EGL_NO_CONTEXT on failure.  It has no
// surface: it draws into an OffscreenFramebuffer.
EGLContext create_surfaceless_context(EGLDisplay dpy);

// A framebuffer object with an RGBA8 colour buffer and a combined 24-bit
// depth / 8-bit stencil buffer, made in the context current when it is first
// fitted (and belonging to that context).
struct OffscreenFramebuffer {
    GLuint fbo = 0, color = 0, depth = 0;
    GLsizei width = 0, height = 0;
};

// Whether the GL entry points for framebuffer objects are there.
bool have_framebuffer_objects();

// Makes fb's objects on first use, (re)sizes its buffers to width x height
// when they differ, binds it and directs drawing and reading to its colour
// buffer.  Needs a current context; false when the GL entry points for
// framebuffer objects cannot be had.
bool fit_framebuffer(OffscreenFramebuffer& fb, GLsizei width, GLsizei height);

}  // namespace plat::egl
