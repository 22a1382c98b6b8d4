// Text for the Wayland backend's own drawing (message boxes, the status bar):
// one font, "DejaVu Sans" or whatever sans-serif face fontconfig picks for
// it, rasterized by FreeType with grey-scale anti-aliasing and blended into
// premultiplied ARGB pixels (the wl_shm ARGB8888 layout of shm.h).
// Depends on platform/win.h (RECT, COLORREF); FreeType and fontconfig are
// used by text.cpp only.
#pragma once

#include "platform/win.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace plat::wl {

class Text {
public:
    // Shared, loaded on first use; nullptr when FreeType cannot start or no
    // font is found.  Safe to call from any thread; the calls below lock.
    static Text* get();
    // The same family in bold (for the glyphs of message-box icons); nullptr
    // when fontconfig has no bold face.
    static Text* bold();
    ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // Advance width of utf8 at pixel size px (the sum of the hinted glyph
    // advances; draw() places glyphs by the same advances).  Control
    // characters (below U+0020, U+007F) take no room and draw nothing;
    // invalid UTF-8 bytes count as '?'.  px is clamped to 1..512.
    std::int32_t width(const char* utf8, std::int32_t px);
    std::int32_t ascent(std::int32_t px);
    std::int32_t descent(std::int32_t px);  // positive
    // Draws utf8 (invalid UTF-8 bytes shown as '?') with its baseline's left
    // end at (x, y) into premultiplied ARGB pixels, anti-aliased, clipped to
    // clip.  clip must lie inside the pixel array (rows of stride_pixels).
    void draw(std::uint32_t* pixels, std::int32_t stride_pixels, const RECT& clip,
              std::int32_t x, std::int32_t y, const char* utf8, std::int32_t px,
              COLORREF color);

    // The font file in use (for diagnostics).
    const std::string& file() const;

private:
    struct Impl;
    explicit Text(std::unique_ptr<Impl> impl);
    static std::unique_ptr<Impl> load(std::initializer_list<const char*> names, bool bold);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat::wl
