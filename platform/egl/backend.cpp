// The "egl" backend: the null backend (no native windows) plus OpenGL from
// EGL's surfaceless Mesa platform.  There is one pixel format (RGBA8, depth
// 24, stencil 8, double buffered); a context (config-less where EGL allows
// it) renders into a framebuffer object sized to its window's client area,
// bound whenever the context is made current, so frames render and
// glReadPixels reads them.
// SwapBuffers flushes.  Depends on platform/egl/surfaceless.h (EGL, OpenGL)
// and the core's internal header.
#include <map>

#include "platform/core/internal.h"
#include "platform/egl/surfaceless.h"

namespace plat {

namespace {

struct Fbo {
    egl::OffscreenFramebuffer fb;
    bool viewport_set = false;
};

class EglBackend final : public NullBackend {
public:
    bool init() {
        dpy_ = egl::open_surfaceless_display();
        return dpy_ != EGL_NO_DISPLAY && egl::have_framebuffer_objects();
    }

    const char* name() const override { return "egl"; }

    std::int32_t pixel_format_count() override { return 1; }

    bool describe_pixel_format(std::int32_t format, PIXELFORMATDESCRIPTOR& out) override {
        if (format != 1) return false;
        out = PIXELFORMATDESCRIPTOR{};
        out.nSize = sizeof out;
        out.nVersion = 1;
        out.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        out.iPixelType = PFD_TYPE_RGBA;
        out.cColorBits = 32;
        out.cRedBits = out.cGreenBits = out.cBlueBits = out.cAlphaBits = 8;
        out.cRedShift = 16;
        out.cGreenShift = 8;
        out.cBlueShift = 0;
        out.cAlphaShift = 24;
        out.cDepthBits = 24;
        out.cStencilBits = 8;
        out.iLayerType = PFD_MAIN_PLANE;
        return true;
    }

    bool set_pixel_format(HWND, std::int32_t format) override { return format == 1; }

    void* create_context(HWND) override {
        EGLContext ctx = egl::create_surfaceless_context(dpy_);
        if (ctx == EGL_NO_CONTEXT) return nullptr;
        fbos_[ctx] = Fbo{};
        return ctx;
    }

    bool make_current(HWND hwnd, void* ctx) override {
        if (ctx == nullptr) {
            current_ = nullptr;
            return eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
        }
        auto it = fbos_.find(ctx);
        if (it == fbos_.end()) return false;
        if (!eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(ctx)))
            return false;
        current_ = ctx;
        current_window_ = hwnd;
        fit(it->second, hwnd);
        return true;
    }

    void delete_context(void* ctx) override {
        auto it = fbos_.find(ctx);
        if (it == fbos_.end()) return;
        if (current_ == ctx) make_current(0, nullptr);
        // The context's objects go with it.
        eglDestroyContext(dpy_, static_cast<EGLContext>(ctx));
        fbos_.erase(it);
    }

    bool swap_buffers(HWND hwnd) override {
        if (current_ == nullptr || hwnd != current_window_) return false;
        glFlush();
        fit(fbos_[current_], hwnd);  // follows a resized window for the next frame
        return true;
    }

private:
    // Binds the context's framebuffer, (re)sized to the window's client area.
    static void fit(Fbo& f, HWND hwnd) {
        std::int32_t w = 1, h = 1;
        if (!core_client_size(hwnd, w, h) || w < 1 || h < 1) w = h = 1;
        egl::fit_framebuffer(f.fb, w, h);
        if (!f.viewport_set) {
            // As a window system does on a context's first binding.
            glViewport(0, 0, w, h);
            glScissor(0, 0, w, h);
            f.viewport_set = true;
        }
    }

    EGLDisplay dpy_ = EGL_NO_DISPLAY;
    void* current_ = nullptr;
    HWND current_window_ = 0;
    std::map<void*, Fbo> fbos_;
};

}  // namespace

std::unique_ptr<Backend> make_egl_backend() {
    auto b = std::make_unique<EglBackend>();
    if (!b->init()) return nullptr;
    return b;
}

}  // namespace plat
