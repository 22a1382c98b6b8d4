// The Wayland backend's text drawing (FreeType + fontconfig): measuring,
// drawing inside the clip rectangle only, and malformed UTF-8.
#include "platform/wayland/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using plat::RECT;
using plat::wl::Text;

struct Canvas {
    std::int32_t w, h;
    std::vector<std::uint32_t> px;
    Canvas(std::int32_t w_, std::int32_t h_) : w(w_), h(h_), px(std::size_t(w_) * h_, 0) {}
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return px[std::size_t(y) * w + x]; }
    // Pixels touched inside and outside r.
    void count(const RECT& r, int& inside, int& outside) const {
        inside = outside = 0;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                if (at(x, y) == 0) continue;
                (x >= r.left && x < r.right && y >= r.top && y < r.bottom ? inside : outside)++;
            }
    }
};

TEST(WaylandText, MetricsGrowWithTextAndSize) {
    Text* t = Text::get();
    if (t == nullptr) GTEST_SKIP() << "no font";
    EXPECT_GT(t->width("W", 14), 0);
    EXPECT_GT(t->width("Weather", 14), t->width("Wea", 14));
    EXPECT_EQ(t->width("ab", 14), t->width("a", 14) + t->width("b", 14));
    EXPECT_GT(t->width("Weather", 28), t->width("Weather", 14) * 3 / 2);
    EXPECT_EQ(t->width("", 14), 0);
    EXPECT_EQ(t->width(nullptr, 14), 0);
    EXPECT_GT(t->ascent(14), 8);
    EXPECT_GT(t->descent(14), 0);
    EXPECT_LT(t->ascent(14) + t->descent(14), 25);
    EXPECT_GT(t->ascent(28), t->ascent(14));
}

TEST(WaylandText, DrawsInTheColourInsideTheClipOnly) {
    Text* t = Text::get();
    if (t == nullptr) GTEST_SKIP() << "no font";
    Canvas c(120, 40);
    // The text runs past the clip on every side: baseline low, start left.
    const RECT clip{10, 8, 60, 24};
    t->draw(c.px.data(), c.w, clip, 4, 22, "MMMMMMMMMMMM", 20, 0x0000FF);  // red
    int inside = 0, outside = 0;
    c.count(clip, inside, outside);
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // Red, premultiplied: a fully covered pixel is opaque red; every pixel
    // has its colour channels no larger than its alpha.
    bool opaque_red = false;
    for (std::uint32_t p : c.px) {
        const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        EXPECT_LE(r, a);
        EXPECT_EQ(g, 0u);
        EXPECT_EQ(b, 0u);
        opaque_red = opaque_red || p == 0xFFFF0000u;
    }
    EXPECT_TRUE(opaque_red);

    // Over an opaque white background, black text leaves it opaque and grey.
    Canvas w(60, 30);
    std::fill(w.px.begin(), w.px.end(), 0xFFFFFFFFu);
    t->draw(w.px.data(), w.w, RECT{0, 0, 60, 30}, 2, 20, "Hi", 16, 0x000000);
    int dark = 0;
    for (std::uint32_t p : w.px) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
        dark += (p & 0xFF) < 0x80;
    }
    EXPECT_GT(dark, 10);
}

TEST(WaylandText, MalformedUtf8IsDrawnAsQuestionMarks) {
    Text* t = Text::get();
    if (t == nullptr) GTEST_SKIP() << "no font";
    const std::int32_t q = t->width("?", 14);
    struct Case {
        const char* text;
        const char* same_as;
    } cases[] = {
        {"\xff", "?"},                  // never valid
        {"a\xc3", "a?"},                // cut short at the end
        {"\xc3(", "?("},                // continuation missing
        {"\xc0\xaf", "??"},             // overlong '/'
        {"\xed\xa0\x80", "???"},        // a surrogate
        {"\xf4\x90\x80\x80", "????"},   // beyond U+10FFFF
        {"\xe2\x82\xac", nullptr},      // the euro sign: valid, one glyph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.same_as != nullptr)
            EXPECT_EQ(t->width(c.text, 14), t->width(c.same_as, 14));
        else
            EXPECT_NE(t->width(c.text, 14), 3 * q);
        Canvas cv(80, 24);
        t->draw(cv.px.data(), cv.w, RECT{0, 0, 80, 24}, 1, 17, c.text, 14, 0xFFFFFF);
    }
    // Control characters take no room.
    EXPECT_EQ(t->width("a\nb\t", 14), t->width("ab", 14));
}

}  // namespace
