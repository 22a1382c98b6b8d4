// The core's closest-match pixel-format choice, on a backend that lists a
// small table of made-up formats: what is required, how buffer sizes weigh,
// and which flags are preferences only.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/core/internal.h"

namespace {

using namespace plat;

// A backend whose pixel formats are a table (numbered from 1).
class TableBackend final : public NullBackend {
public:
    // The backend owns its table; format numbers run from 1 to the table size.
    explicit TableBackend(std::vector<PIXELFORMATDESCRIPTOR> formats) : formats_(std::move(formats)) {}
    std::int32_t pixel_format_count() override { return static_cast<std::int32_t>(formats_.size()); }
    bool describe_pixel_format(std::int32_t format, PIXELFORMATDESCRIPTOR& out) override {
        // Numbers outside 1..count, including 0, describe nothing.
        if (format < 1 || format > pixel_format_count()) return false;
        out = formats_[static_cast<std::size_t>(format - 1)];
        return true;
    }

private:
    std::vector<PIXELFORMATDESCRIPTOR> formats_;
};

// These are the flags every window OpenGL format in these tests carries; kDouble adds double
// buffering.
constexpr DWORD kWindowGL = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
constexpr DWORD kDouble = kWindowGL | PFD_DOUBLEBUFFER;

// A format has 24 colour bits by default and no other buffers; designated initializers override
// single fields.
struct Sizes {
    BYTE color = 24, alpha = 0, depth = 0, stencil = 0, accum = 0, aux = 0;
};

// Builds a main-plane descriptor with the given flags and buffer sizes; type 1 is used in the
// tests for colour-index formats.
PIXELFORMATDESCRIPTOR pfd(DWORD flags, Sizes s, BYTE type = PFD_TYPE_RGBA) {
    PIXELFORMATDESCRIPTOR d{};
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = flags;
    d.iPixelType = type;
    d.cColorBits = s.color;
    d.cAlphaBits = s.alpha;
    d.cDepthBits = s.depth;
    d.cStencilBits = s.stencil;
    d.cAccumBits = s.accum;
    d.cAuxBuffers = s.aux;
    d.iLayerType = PFD_MAIN_PLANE;
    return d;
}

// Each call builds a fresh backend; the result is the 1-based chosen format, or 0 when nothing
// qualifies.
std::int32_t choose(std::initializer_list<PIXELFORMATDESCRIPTOR> formats,
                    const PIXELFORMATDESCRIPTOR& want) {
    TableBackend b{std::vector<PIXELFORMATDESCRIPTOR>(formats)};
    return choose_pixel_format(b, want);
}

TEST(PixelFormatChoice, BufferSizesMeetTheRequestThenComeNearest) {
    struct Case {
        const char* what;
        std::vector<PIXELFORMATDESCRIPTOR> formats;
        PIXELFORMATDESCRIPTOR want;
        std::int32_t expect;
    };
    // Worked case: with depth 20 requested, 24 meets it and is nearest, 32 meets it but is further
    // off, and 16 falls short, so format 2 wins.
    const Case cases[] = {
        {"a missing stencil buffer is worse than a smaller depth buffer",
         {pfd(kDouble, {.depth = 32}), pfd(kDouble, {.depth = 24, .stencil = 8})},
         pfd(kDouble, {.depth = 32, .stencil = 8}), 2},
        {"a size that meets the request beats a larger one further off",
         {pfd(kDouble, {.depth = 32}), pfd(kDouble, {.depth = 24}), pfd(kDouble, {.depth = 16})},
         pfd(kDouble, {.depth = 20}), 2},
        {"below the request the largest wins",
         {pfd(kDouble, {.depth = 8}), pfd(kDouble, {.depth = 16})},
         pfd(kDouble, {.depth = 24}), 2},
        {"nothing asked: the smallest wins",
         {pfd(kWindowGL, {.accum = 64}), pfd(kWindowGL, {.accum = 0})},
         pfd(kWindowGL, {}), 2},
        {"a depth shortfall outweighs an alpha shortfall",
         {pfd(kDouble, {.alpha = 8, .depth = 16}), pfd(kDouble, {.alpha = 4, .depth = 24})},
         pfd(kDouble, {.alpha = 8, .depth = 24}), 2},
        {"equal formats: the lower number",
         {pfd(kDouble, {.depth = 24}), pfd(kDouble, {.depth = 24})},
         pfd(kDouble, {.depth = 24}), 1},
    };
    // Every case gets a new backend built from its own table.
    for (const Case& c : cases) {
        TableBackend b{c.formats};
        EXPECT_EQ(choose_pixel_format(b, c.want), c.expect) << c.what;
    }
}

TEST(PixelFormatChoice, PixelTypeDoubleBufferingWindowAndOpenGLAreRequired) {
    const auto index_format = pfd(kDouble, {.color = 8}, 1);
    EXPECT_EQ(choose({pfd(kDouble, {}), pfd(kDouble, {.depth = 24})}, pfd(kDouble, {}, 1)), 0)
        << "no colour-index format";
    // The colour-index format is number 2, so choosing it shows the pixel type must match.
    EXPECT_EQ(choose({pfd(kDouble, {}), index_format}, pfd(kDouble, {.color = 8}, 1)), 2);
    EXPECT_EQ(choose({pfd(kWindowGL, {.depth = 24})}, pfd(kDouble, {.depth = 24})), 0)
        << "double buffering asked, none there";
    // Format 1 has the better buffers but no double buffering, so only format 2 qualifies.
    EXPECT_EQ(choose({pfd(kWindowGL, {.depth = 32, .stencil = 8}), pfd(kDouble, {.depth = 16})},
                     pfd(kDouble, {.depth = 24, .stencil = 8})),
              2);
    EXPECT_EQ(choose({pfd(PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER, {}), pfd(kDouble, {.depth = 16})},
                     pfd(kDouble, {})),
              2)
        << "drawing to a window asked";
    EXPECT_EQ(choose({pfd(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, {}), pfd(kDouble, {.depth = 16})},
                     pfd(kDouble, {})),
              2)
        << "OpenGL support asked";
    // With an empty table the count is 0 and the result is 0.
    EXPECT_EQ(choose({}, pfd(kDouble, {})), 0) << "a backend without formats";
}

TEST(PixelFormatChoice, StereoAuxBuffersSingleBufferingAndSpeedArePreferencesOnly) {
    const DWORD generic = PFD_GENERIC_FORMAT;
    const DWORD accelerated = PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED;
    // The library's own request: double buffer, stereo, window, OpenGL and
    // both generic flags (which ask for nothing).
    const DWORD library = 0x1067;
    struct Case {
        const char* what;
        std::vector<PIXELFORMATDESCRIPTOR> formats;
        PIXELFORMATDESCRIPTOR want;
        std::int32_t expect;
    };
    // Worked case: in "a slow format still beats a missing buffer", format 1 is generic but has 64
    // accumulation bits against the 32 requested, while format 2 has none, so format 1 wins.
    const Case cases[] = {
        {"stereo when asked", {pfd(kDouble, {}), pfd(kDouble | PFD_STEREO, {})},
         pfd(kDouble | PFD_STEREO, {}), 2},
        {"mono when not asked", {pfd(kDouble | PFD_STEREO, {}), pfd(kDouble, {})},
         pfd(kDouble, {}), 2},
        {"stereo does not beat a buffer",
         {pfd(kDouble, {.depth = 24}), pfd(kDouble | PFD_STEREO, {.depth = 16})},
         pfd(kDouble | PFD_STEREO, {.depth = 24}), 1},
        {"auxiliary buffers nearest the request", {pfd(kDouble, {.aux = 0}), pfd(kDouble, {.aux = 2})},
         pfd(kDouble, {.aux = 2}), 2},
        {"auxiliary buffers do not beat a buffer",
         {pfd(kDouble, {.stencil = 8}), pfd(kDouble, {.aux = 4})},
         pfd(kDouble, {.stencil = 8, .aux = 4}), 1},
        {"single buffering when double is not asked", {pfd(kDouble, {}), pfd(kWindowGL, {})},
         pfd(kWindowGL, {}), 2},
        {"but a double-buffered format still serves", {pfd(kDouble, {.depth = 24})},
         pfd(kWindowGL, {.depth = 24}), 1},
        {"a slow format loses to an equal one", {pfd(kDouble | generic, {}), pfd(kDouble, {})},
         pfd(kDouble, {}), 2},
        {"an accelerated generic format is not slow", {pfd(kDouble | accelerated, {}), pfd(kDouble, {})},
         pfd(kDouble, {}), 1},
        {"a slow format still beats a missing buffer",
         {pfd(kDouble | generic, {.accum = 64}), pfd(kDouble, {})},
         pfd(kDouble, {.accum = 32}), 1},
        {"the request's generic flags ask for no slow format",
         {pfd(kDouble | PFD_STEREO | generic, {}), pfd(kDouble | PFD_STEREO, {})},
         pfd(library, {}), 2},
    };
    // Each case builds a new backend and reports its description when the choice differs.
    for (const Case& c : cases) {
        TableBackend b{c.formats};
        EXPECT_EQ(choose_pixel_format(b, c.want), c.expect) << c.what;
    }
}

}  // namespace
