// Text: fontconfig finds the font file ("DejaVu Sans", else sans-serif),
// FreeType renders each glyph once per pixel size into an 8-bit coverage
// map kept in a cache, and draw() blends the coverage in the text colour
// over premultiplied ARGB pixels.
// Depends on wayland/text.h, FreeType, fontconfig.
#include "platform/wayland/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace plat::wl {

namespace {

// One rasterized glyph at one pixel size. A glyph that could not be loaded stays all zero: it has
// no advance and no coverage.
struct Glyph {
    std::int32_t left = 0, top = 0;  // bitmap origin from the pen (top: up from the baseline)
    std::int32_t w = 0, h = 0;
    std::int32_t advance = 0;
    std::vector<std::uint8_t> cover;  // w * h, 0..255
};

// Clearing the whole cache invalidates every Glyph reference handed out earlier. A reference from
// glyph() is only good until the next call that misses the cache.
constexpr std::size_t kMaxCached = 4096;  // glyphs; the cache starts over beyond this

std::int32_t clamp_px(std::int32_t px) { return std::clamp(px, 1, 512); }

// The next code point of s at i (advancing i); a byte that does not start a
// well-formed sequence (overlong forms and surrogates included) gives '?'
// and advances by one.
char32_t next_code_point(const char* s, std::size_t n, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2; cp = c & 0x1F; min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3; cp = c & 0x0F; min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4; cp = c & 0x07; min = 0x10000;
    }
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
        ok = (byte(i + k) & 0xC0) == 0x80;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
        ++i;
        return U'?';
    }
    i += len;
    return cp;
}

bool is_control(char32_t cp) { return cp < 0x20 || cp == 0x7F; }

// The file and face index fontconfig gives for a pattern ("" when none).
std::string match_font(const char* name, int& index) {
    // A fresh fontconfig configuration is loaded and destroyed for each name looked up.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return {};
    std::string file;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pat != nullptr) {
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pat, &result);
        if (match != nullptr) {
            FcChar8* f = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f != nullptr)
                file = reinterpret_cast<const char*>(f);
            // A match without an index is taken as face 0 of the file.
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    FcConfigDestroy(config);
    return file;
}

}  // namespace

// All members are shared by every call on one Text, and mu guards them all. size_px mirrors the
// size last set on face, so set_size only calls FreeType when the size changes.
struct Text::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    std::string file;
    std::int32_t size_px = 0;
    std::unordered_map<std::uint64_t, Glyph> cache;
    std::mutex mu;

    ~Impl() {
        if (face != nullptr) FT_Done_Face(face);
        if (lib != nullptr) FT_Done_FreeType(lib);
    }

    bool set_size(std::int32_t px) {
        if (px == size_px) return true;
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0) return false;
        size_px = px;
        return true;
    }

    const Glyph& glyph(char32_t cp, std::int32_t px) {
        // The size goes in the high 32 bits and the code point in the low ones. For example, 14 px
        // 'A' gives the key 0x0000000E00000041.
        const std::uint64_t key = (static_cast<std::uint64_t>(px) << 32) | cp;
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
        if (cache.size() >= kMaxCached) cache.clear();
        Glyph g;
        // Control characters, sizes that fail and characters that fail to load are cached as empty
        // glyphs, so they are not tried again.
        if (!is_control(cp) && set_size(px) &&
            FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            // The advance is in 26.6 fixed point, rounded to the nearest pixel. For example, 544
            // (8.5 px) becomes (544 + 32) >> 6 = 9.
            g.advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.w = static_cast<std::int32_t>(bm.width);
            g.h = static_cast<std::int32_t>(bm.rows);
            g.cover.assign(static_cast<std::size_t>(g.w) * g.h, 0);
            for (std::int32_t r = 0; r < g.h; ++r) {
                // Rows in the bitmap are pitch bytes apart, which may be more than the width.
                const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
                for (std::int32_t c = 0; c < g.w; ++c) {
                    std::uint8_t v = 0;
                    // Grey levels are scaled to 0..255: with 16 levels, 15 gives 255. Mono bitmaps
                    // hold one bit per pixel, high bit first: c = 9 reads bit 0x40 of byte 1.
                    // Other pixel modes leave the coverage at 0.
                    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                        v = static_cast<std::uint8_t>(
                            bm.num_grays == 256 ? row[c] : row[c] * 255 / (bm.num_grays - 1));
                    else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                        v = (row[c >> 3] & (0x80 >> (c & 7))) != 0 ? 255 : 0;
                    g.cover[static_cast<std::size_t>(r) * g.w + c] = v;
                }
            }
        }
        return cache.emplace(key, std::move(g)).first->second;
    }
};

Text::Text(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Text::~Text() = default;

// The first face fontconfig finds for one of the names (nullptr when none,
// or when bold is asked for and the face found is not bold).
std::unique_ptr<Text::Impl> Text::load(std::initializer_list<const char*> names, bool bold) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->lib) != 0) {
        impl->lib = nullptr;
        return nullptr;
    }
    for (const char* name : names) {
        int index = 0;
        const std::string file = match_font(name, index);
        if (file.empty()) continue;
        // The first name whose file opens is kept. A failed open leaves face null so the next name
        // is tried.
        if (FT_New_Face(impl->lib, file.c_str(), index, &impl->face) == 0) {
            impl->file = file;
            break;
        }
        impl->face = nullptr;
    }
    // Setting the initial 14 px size proves the face can be sized; a face that cannot be sized is
    // refused.
    if (impl->face == nullptr || !impl->set_size(14)) return nullptr;
    // fontconfig may answer a bold request with a regular face; that face is refused rather than
    // used as bold.
    if (bold && (impl->face->style_flags & FT_STYLE_FLAG_BOLD) == 0) return nullptr;
    return impl;
}

Text* Text::get() {
    // The lambda runs once, and its result, null included, is kept for the whole run. A failed
    // load is never tried again.
    static const std::unique_ptr<Text> shared = []() -> std::unique_ptr<Text> {
        auto impl = load({"DejaVu Sans", "sans-serif"}, false);
        return impl ? std::unique_ptr<Text>(new Text(std::move(impl))) : nullptr;
    }();
    return shared.get();
}

Text* Text::bold() {
    static const std::unique_ptr<Text> shared = []() -> std::unique_ptr<Text> {
        auto impl = load({"DejaVu Sans:bold", "sans-serif:bold"}, true);
        return impl ? std::unique_ptr<Text>(new Text(std::move(impl))) : nullptr;
    }();
    return shared.get();
}

const std::string& Text::file() const { return impl_->file; }

std::int32_t Text::width(const char* utf8, std::int32_t px) {
    if (utf8 == nullptr) return 0;
    px = clamp_px(px);
    std::lock_guard lock(impl_->mu);
    const std::size_t n = std::strlen(utf8);
    std::int32_t w = 0;
    // The lock is held for the whole string, so a cache clear from another thread cannot happen
    // between glyphs.
    for (std::size_t i = 0; i < n;) w += impl_->glyph(next_code_point(utf8, n, i), px).advance;
    return w;
}

std::int32_t Text::ascent(std::int32_t px) {
    std::lock_guard lock(impl_->mu);
    if (!impl_->set_size(clamp_px(px))) return 0;
    // The ascender is in 26.6 fixed point and is rounded up. For example, 900 (14.06 px) gives
    // (900 + 63) >> 6 = 15.
    return static_cast<std::int32_t>((impl_->face->size->metrics.ascender + 63) >> 6);
}

std::int32_t Text::descent(std::int32_t px) {
    std::lock_guard lock(impl_->mu);
    if (!impl_->set_size(clamp_px(px))) return 0;
    // FreeType's descender is negative below the baseline, so it is negated before rounding up.
    return static_cast<std::int32_t>((-impl_->face->size->metrics.descender + 63) >> 6);
}

void Text::draw(std::uint32_t* pixels, std::int32_t stride_pixels, const RECT& clip,
                std::int32_t x, std::int32_t y, const char* utf8, std::int32_t px,
                COLORREF color) {
    // An empty clip rectangle draws nothing.
    if (pixels == nullptr || utf8 == nullptr || clip.right <= clip.left ||
        clip.bottom <= clip.top)
        return;
    px = clamp_px(px);
    // COLORREF keeps red in the low byte, as RGB() packs it.
    const std::uint32_t red = color & 0xFF, green = (color >> 8) & 0xFF,
                        blue = (color >> 16) & 0xFF;
    std::lock_guard lock(impl_->mu);
    const std::size_t n = std::strlen(utf8);
    std::int32_t pen = x;
    for (std::size_t i = 0; i < n;) {
        const Glyph& g = impl_->glyph(next_code_point(utf8, n, i), px);
        // top counts up from the baseline, so the bitmap's first row is at y - top.
        const std::int32_t gx = pen + g.left, gy = y - g.top;
        pen += g.advance;
        // The glyph box is intersected with clip. When they do not overlap, x0 >= x1 or y0 >= y1
        // and the loops do nothing.
        const std::int32_t x0 = std::max<std::int32_t>(gx, clip.left);
        const std::int32_t x1 = std::min<std::int32_t>(gx + g.w, clip.right);
        const std::int32_t y0 = std::max<std::int32_t>(gy, clip.top);
        const std::int32_t y1 = std::min<std::int32_t>(gy + g.h, clip.bottom);
        for (std::int32_t py = y0; py < y1; ++py) {
            const std::uint8_t* src = &g.cover[static_cast<std::size_t>(py - gy) * g.w];
            std::uint32_t* dst = pixels + static_cast<std::ptrdiff_t>(py) * stride_pixels;
            for (std::int32_t pxl = x0; pxl < x1; ++pxl) {
                const std::uint32_t a = src[pxl - gx];
                // Pixels with zero coverage leave the destination as it is.
                if (a == 0) continue;
                const std::uint32_t d = dst[pxl];
                const std::uint32_t keep = 255 - a;
                // Premultiplied "over": src * a + dst * (1 - a), per channel.
                const auto mix = [&](std::uint32_t s, int shift) {
                    const std::uint32_t dc = (d >> shift) & 0xFF;
                    return ((s * a + dc * keep + 127) / 255) << shift;
                };
                // Alpha is mixed with a source of 255, so text makes a pixel at least as opaque as
                // its coverage.
                dst[pxl] = mix(255, 24) | mix(red, 16) | mix(green, 8) | mix(blue, 0);
            }
        }
    }
}

}  // namespace plat::wl
