// Palette bitmaps (LOADBMPFROMFILE) and bitmap-shaped regions
// (BITMAPTOREGION) on BMP files written by the fixture writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Kalvox/KvxButtons.h"
#include "platform/backend.h"
#include "platform/gdi/palette.h"
#include "platform/seams.h"
#include "platform/win.h"
#include "tests/support/image_writers.h"

using namespace plat;
using namespace kvx;

namespace {

// A picture: colours 0x00RRGGBB, top row first.
struct Picture {
    // w and h are the picture's size and px holds w*h colours row by row, so at(x, y) reads px[y*w
    // + x]; callers keep 0 <= x < w and 0 <= y < h.
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// f is called once per pixel, left to right along each row and top row first, so a generator that
// keeps state gets its values in that order; the noise lambda in RegionEqualsPixelModel depends on
// this.
Picture make_picture(int w, int h, const std::function<std::uint32_t(int, int)>& f) {
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.px.push_back(f(x, y));
    return p;
}

// Writes `pic` as a BMP of `bits` per pixel (palette images get a table of
// the picture's colours, at most 2^bits of them).
fixtures::Bmp to_bmp(const Picture& pic, int bits, bool top_down = false) {
    fixtures::Bmp b;
    b.width = pic.w;
    b.height = pic.h;
    b.bits = static_cast<std::uint16_t>(bits);
    b.top_down = top_down;
    // For palette depths, table holds each distinct colour once, in order of first appearance in
    // px, so index 0 is the top-left pixel's colour; the picture must have at most 2^bits distinct
    // colours or the indices overflow their bit field.
    std::vector<std::uint32_t> table;
    if (bits <= 8) {
        for (std::uint32_t c : pic.px)
            if (std::find(table.begin(), table.end(), c) == table.end()) table.push_back(c);
        for (std::uint32_t c : table)
            b.palette.push_back(fixtures::Bgra{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                               static_cast<std::uint8_t>(c >> 16), 0});
    }
    // fixtures::row_bytes gives the stored length of one row; bytes past the last pixel stay zero
    // because row starts zeroed.
    const std::size_t rb = fixtures::row_bytes(pic.w, bits);
    for (int k = 0; k < pic.h; ++k) {
        // Without top_down the file stores the bottom row first: with h = 3, k = 0 writes picture
        // row 2 and k = 2 writes row 0.
        const int y = top_down ? k : pic.h - 1 - k;
        std::vector<std::uint8_t> row(rb, 0);
        for (int x = 0; x < pic.w; ++x) {
            const std::uint32_t c = pic.at(x, y);
            if (bits <= 8) {
                const auto idx = static_cast<std::uint32_t>(std::find(table.begin(), table.end(), c) - table.begin());
                // Indices are packed from the most significant bit down: with 4 bits, pixel x = 3
                // starts at bit 12, so it goes into byte 1 with shift 8 - 4 - 4 = 0, the low
                // nibble; with 1 bit, pixel 0 takes the top bit of byte 0.
                const int bit = x * bits;
                row[bit / 8] |= static_cast<std::uint8_t>(idx << (8 - bits - bit % 8));
            } else if (bits == 16) {  // 5-5-5
                // Only the top 5 bits of red, green and blue survive, with red in bits 10-14 and
                // blue in bits 0-4: 0x336699 gives 6 << 10 | 12 << 5 | 19 = 6547, stored low byte
                // first.
                const std::uint32_t v = ((c >> 19 & 31) << 10) | ((c >> 11 & 31) << 5) | (c >> 3 & 31);
                row[x * 2] = static_cast<std::uint8_t>(v);
                row[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            } else {
                // 24- and 32-bit pixels are stored as blue, green, red bytes, which is the reverse
                // of the picture's 0x00RRGGBB order.
                const int n = bits / 8;
                row[x * n] = static_cast<std::uint8_t>(c);
                row[x * n + 1] = static_cast<std::uint8_t>(c >> 8);
                row[x * n + 2] = static_cast<std::uint8_t>(c >> 16);
                if (n == 4) row[x * n + 3] = 0xFF;  // the top byte is ignored
            }
        }
        b.rows.insert(b.rows.end(), row.begin(), row.end());
    }
    return b;
}

class Files : public testing::Test {
protected:
    void SetUp() override {
        // Each test runs on the "null" backend, and counts_ is taken here so that TearDown can see
        // whether anything the test made is still alive.
        select_backend("null");
        dir_ = fixtures::make_temp_dir("kvx_gdi");
        counts_ = seams::live_counts();
    }
    void TearDown() override {
        // Failures armed with fail_next but never reached are dropped before counting, so they
        // cannot carry over into the next test.
        seams::clear_failures();
        // Nothing a call made is left behind once its results are deleted.
        const seams::LiveCounts n = seams::live_counts();
        EXPECT_EQ(n.dcs, counts_.dcs);
        EXPECT_EQ(n.bitmaps, counts_.bitmaps);
        EXPECT_EQ(n.palettes, counts_.palettes);
        EXPECT_EQ(n.regions, counts_.regions);
        EXPECT_EQ(n.globals, counts_.globals);
        fixtures::remove_tree(dir_);
    }
    // A failed write records a non-fatal failure but still returns the path, so the call that
    // follows reports its own failure; tests reuse names such as "pal.bmp", and each write
    // overwrites the last.
    std::string write(const std::string& name, const fixtures::Bmp& b) {
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(fixtures::write_file(path, fixtures::bmp_file(b)));
        return path;
    }
    std::string dir_;
    seams::LiveCounts counts_;
};

std::vector<PALETTEENTRY> entries(HPALETTE p) {
    std::vector<PALETTEENTRY> e(256);
    // All 256 entries are requested and exactly 256 must come back, which lets callers check that
    // entries past a short colour table read as zero.
    EXPECT_EQ(GetPaletteEntries(p, 0, 256, e.data()), 256u);
    return e;
}

std::vector<RECT> region_rects(HRGN h) {
    // The first call, with size 0, returns the byte count needed. The rectangles follow the
    // 32-byte RGNDATAHEADER, and each takes 16 bytes (four 32-bit ints).
    const DWORD need = GetRegionData(h, 0, nullptr);
    std::vector<std::uint8_t> buf(need);
    GetRegionData(h, need, reinterpret_cast<RGNDATA*>(buf.data()));
    RGNDATAHEADER hd;
    std::memcpy(&hd, buf.data(), sizeof hd);
    std::vector<RECT> r(hd.nCount);
    if (hd.nCount > 0) std::memcpy(r.data(), buf.data() + 32, 16 * hd.nCount);
    return r;
}

bool same(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    // The comparison is bytewise, so two regions match only if their rectangles come in the same
    // order; memcmp is skipped for empty vectors, whose data() may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), 16 * a.size()) == 0);
}

// Whether a colour is inside the transparent range, as the region builder defines it.
bool transparent(std::uint32_t rgb, COLORREF trans, int tol) {
    // rgb is 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so c[] lists red, green and blue to pair
    // c[i] with the COLORREF byte at 8*i.
    const int c[3] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF)};
    for (int i = 0; i < 3; ++i) {
        const int lo = static_cast<int>(trans >> (8 * i) & 0xFF);
        // The range reaches upward only, and the top is capped at 255: with trans 0xFF00FF and tol
        // 1, 0xFF01FF is transparent (green 1 <= 0 + 1), but 0xFE00FF is opaque (red 254 < 255).
        if (c[i] < lo || c[i] > std::min(lo + tol, 255)) return false;
    }
    return true;
}

// The region covers exactly the opaque pixels of the picture.
void expect_covers_opaque(HRGN h, const Picture& pic, COLORREF trans, int tol) {
    // The scan covers a one-pixel border outside the picture as well, so a region that spills past
    // the image fails; ASSERT stops at the first wrong pixel.
    for (int y = -1; y <= pic.h; ++y)
        for (int x = -1; x <= pic.w; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < pic.w && y < pic.h;
            const bool want = inside && !transparent(pic.at(x, y), trans, tol);
            ASSERT_EQ(PtInRegion(h, x, y) != 0, want) << "pixel " << x << "," << y;
        }
}

// The region a picture should give, built pixel by pixel: the opaque runs of
// each row, top row first; a row with the same runs as the row just above
// stretches that row's band instead of starting one.
std::vector<RECT> model_region(const Picture& pic, COLORREF trans, int tol) {
    std::vector<RECT> out;
    std::vector<std::pair<int, int>> above, runs;
    // Once the 4x3 diagonal picture is traced, it gives five rectangles because no two rows match.
    // With an all-opaque 7x5 picture, row 0 pushes {0,0,7,1}, and rows 1-4 match `above` and
    // stretch its bottom to 5.
    std::size_t band = 0;  // where the band of the row above starts in `out`
    for (int y = 0; y < pic.h; ++y) {
        runs.clear();
        for (int x = 0; x < pic.w; ++x) {
            if (transparent(pic.at(x, y), trans, tol)) continue;
            if (!runs.empty() && runs.back().second == x)
                ++runs.back().second;
            else
                runs.emplace_back(x, x + 1);
        }
        // An empty row never stretches a band and resets `above` to empty, so opaque rows that sit
        // on either side of a transparent row form separate bands.
        if (!runs.empty() && runs == above) {
            for (std::size_t i = band; i < out.size(); ++i) out[i].bottom = y + 1;
        } else {
            band = out.size();
            for (const auto& [x0, x1] : runs) out.push_back(RECT{x0, y, x1, y + 1});
        }
        above = runs;
    }
    return out;
}

// The bounding rectangle a region reports, and its complexity as CombineRgn
// gives it.
RECT region_bound(HRGN h) {
    std::vector<std::uint8_t> buf(GetRegionData(h, 0, nullptr));
    RGNDATAHEADER hd{};
    // If the buffer is too small or the data call fails, hd stays zeroed, and the bound reads
    // 0,0,0,0.
    if (buf.size() >= sizeof hd && GetRegionData(h, static_cast<DWORD>(buf.size()), reinterpret_cast<RGNDATA*>(buf.data())) != 0)
        std::memcpy(&hd, buf.data(), sizeof hd);
    return hd.rcBound;
}

std::int32_t region_complexity(HRGN h) {
    // Copying into a scratch region makes CombineRgn return the kind (NULLREGION, SIMPLEREGION or
    // COMPLEXREGION). The scratch region is deleted so that TearDown's region count balances.
    const HRGN copy = CreateRectRgn(0, 0, 0, 0);
    const std::int32_t kind = CombineRgn(copy, h, 0, RGN_COPY);
    DeleteObject(copy);
    return kind;
}

}  // namespace

// ------------------------------------------------------------------ LOADBMPFROMFILE

TEST_F(Files, PaletteFromTheColourTableThenZeros) {
    struct Case {
        int bits;
        int colours;
    };
    for (const Case c : {Case{8, 256}, Case{8, 16}, Case{4, 16}, Case{1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.colours << " colours");
        // The colours are distinct for x in 0..255 because the low byte is x, so the table holds
        // exactly `colours` entries in x order, and entry i must be pixel i.
        const Picture pic = make_picture(c.colours, 1, [](int x, int) {
            return static_cast<std::uint32_t>((x * 7 % 256) << 16 | (255 - x) << 8 | x);
        });
        const std::string path = write("pal.bmp", to_bmp(pic, c.bits));
        HPALETTE pal = 0;
        const HBITMAP bmp = LOADBMPFROMFILE(path, pal);
        ASSERT_NE(bmp, 0u);
        ASSERT_NE(pal, 0u);
        BITMAP bm{};
        GetObjectA(bmp, sizeof bm, &bm);
        EXPECT_EQ(bm.bmBitsPixel, c.bits);
        const auto e = entries(pal);
        for (int i = 0; i < 256; ++i) {
            // Entries past the colour table must read as zero, with flags 0.
            const std::uint32_t want = i < c.colours ? pic.at(i, 0) : 0;
            EXPECT_EQ(e[i].peRed, want >> 16 & 0xFF) << i;
            EXPECT_EQ(e[i].peGreen, want >> 8 & 0xFF) << i;
            EXPECT_EQ(e[i].peBlue, want & 0xFF) << i;
            EXPECT_EQ(e[i].peFlags, 0) << i;
        }
        // Both handles are deleted on each pass so that TearDown's live counts match the counts
        // taken at SetUp.
        EXPECT_TRUE(DeleteObject(pal));
        EXPECT_TRUE(DeleteObject(bmp));
    }
}

TEST_F(Files, DeepPicturesGetTheHalftonePalette) {
    PALETTEENTRY half[256];
    // For 16, 24 and 32 bits, the palette must equal this halftone reference byte for byte.
    halftone_entries(half);
    for (int bits : {16, 24, 32}) {
        const std::string path = write("deep.bmp", to_bmp(make_picture(3, 2, [](int, int) { return 0x102030u; }), bits));
        HPALETTE pal = 0;
        const HBITMAP bmp = LOADBMPFROMFILE(path, pal);
        ASSERT_NE(bmp, 0u) << bits;
        EXPECT_EQ(std::memcmp(entries(pal).data(), half, sizeof half), 0) << bits;
        DeleteObject(pal);
        DeleteObject(bmp);
    }
}

TEST_F(Files, AFileThatDoesNotLoadLeavesThePaletteAlone) {
    fixtures::Bmp rle = to_bmp(make_picture(2, 2, [](int, int) { return 0u; }), 8);
    // Three inputs fail to load: a missing file, a directory, and an 8-bit file with a nonzero
    // compression field. pal starts at 12345 so that any write to it shows.
    rle.compression = 1;
    const std::string paths[] = {dir_ + "/missing.bmp", dir_, write("rle.bmp", rle)};
    for (const std::string& p : paths) {
        HPALETTE pal = 12345;
        EXPECT_EQ(LOADBMPFROMFILE(p, pal), 0u) << p;
        EXPECT_EQ(pal, 12345u) << p;
        // BITMAPTOREGION must also return 0 for each of these files.
        EXPECT_EQ(BITMAPTOREGION(p, 0xFF00FF, 1), 0u) << p;
    }
}

// ------------------------------------------------------------------ BITMAPTOREGION

TEST_F(Files, TransparentRangeTable) {
    struct Case {
        const char* what;
        COLORREF trans;
        std::uint8_t tol;
        std::vector<std::uint32_t> colours;  // 0x00RRGGBB
    };
    // As an example, take "low bound plus tolerance past 255": red must be 250..255 and green and
    // blue 0..10, so only 0xFF0000 and 0xFA0A0A are transparent. 0xF90000 fails on red, 0xFA0B00
    // on green and 0xFF000B on blue.
    const Case cases[] = {
        {"tolerance 0: only the exact colour", RGB(10, 20, 30), 0,
         {0x0A141E, 0x0B141E, 0x0A151E, 0x0A141F, 0x09141E, 0x0A131E}},
        {"magenta, tolerance 1", 0xFF00FF, 1, {0xFF00FF, 0xFF01FF, 0xFF02FF, 0xFE00FF, 0xFF00FE, 0xFF01FE}},
        {"white: the cap at 255", 0xFFFFFF, 200, {0xFFFFFF, 0xFEFFFF, 0xFFFFFE, 0x000000, 0x808080}},
        {"low bound plus tolerance past 255", RGB(250, 0, 0), 10,
         {0xFF0000, 0xFA0A0A, 0xF90000, 0xFA0B00, 0xFF000B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each colour in its own column, twice per row, over 3 rows.
        const auto n = static_cast<int>(c.colours.size());
        // Every row is the same, and each colour sits at columns x and x + n. The file is 32-bit
        // so that each colour reaches the region builder exactly.
        const Picture pic = make_picture(2 * n, 3, [&](int x, int) { return c.colours[static_cast<std::size_t>(x % n)]; });
        const std::string path = write("tol.bmp", to_bmp(pic, 32));
        const HRGN h = BITMAPTOREGION(path, c.trans, c.tol);
        ASSERT_NE(h, 0u);
        expect_covers_opaque(h, pic, c.trans, c.tol);
        DeleteObject(h);
    }
}

TEST_F(Files, RowShapes) {
    constexpr std::uint32_t T = 0xFF00FF, O = 0x336699;
    struct Case {
        const char* what;
        Picture pic;
        std::vector<RECT> want;  // the region, normalised
    };
    // The wanted rectangles are listed band by band, top down and left to right within a band, as
    // region_rects returns them; the fully transparent case expects no rectangles at all.
    const Case cases[] = {
        {"no transparent pixel: the whole rectangle", make_picture(7, 5, [](int, int) { return O; }),
         {{0, 0, 7, 5}}},
        {"fully transparent: empty", make_picture(7, 5, [](int, int) { return T; }), {}},
        {"transparent, opaque, opaque, transparent, opaque",
         make_picture(5, 1, [](int x, int) { return x == 0 || x == 3 ? T : O; }),
         {{1, 0, 3, 1}, {4, 0, 5, 1}}},
        {"rows of different runs", make_picture(4, 3, [](int x, int y) { return x == y ? T : O; }),
         {{1, 0, 4, 1}, {0, 1, 1, 2}, {2, 1, 4, 2}, {0, 2, 2, 3}, {3, 2, 4, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HRGN h = BITMAPTOREGION(write("rows.bmp", to_bmp(c.pic, 24)), T, 1);
        ASSERT_NE(h, 0u) << "an empty region is still a region";
        EXPECT_TRUE(same(region_rects(h), c.want));
        DeleteObject(h);
    }
}

// 4500 one-pixel runs: flushed after 2000 and 4000 runs (in the middle of a
// row) and once more at the end; the region equals one built in one batch.
TEST_F(Files, ManyRunsEqualOneBatch) {
    // On a checkerboard no two neighbouring pixels share a run or a row pattern, so the 30 opaque
    // pixels in each of the 150 rows stay separate rectangles: 4500 of them.
    const Picture pic = make_picture(60, 150, [](int x, int y) { return (x + y) % 2 == 0 ? 0x00FF00u : 0xFF00FFu; });
    // The first 32 bytes are kept free for the header, which is copied in once n is known.
    std::vector<std::uint8_t> data(32);
    std::uint32_t n = 0;
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x)
            if (pic.at(x, y) != 0xFF00FF) {
                const RECT r{x, y, x + 1, y + 1};
                data.insert(data.end(), reinterpret_cast<const std::uint8_t*>(&r),
                            reinterpret_cast<const std::uint8_t*>(&r) + 16);
                ++n;
            }
    ASSERT_EQ(n, 4500u);
    // The header fields are dwSize 32, RDH_RECTANGLES, the rectangle count, size 0 and the
    // picture's bound.
    const RGNDATAHEADER hd{32, RDH_RECTANGLES, n, 0, RECT{0, 0, 60, 150}};
    std::memcpy(data.data(), &hd, sizeof hd);
    const HRGN one = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
    ASSERT_NE(one, 0u);
    const HRGN h = BITMAPTOREGION(write("many.bmp", to_bmp(pic, 24)), 0xFF00FF, 1);
    ASSERT_NE(h, 0u);
    // Exactly 4500 rectangles shows that no two runs were joined at a batch boundary.
    EXPECT_EQ(region_rects(h).size(), 4500u);
    EXPECT_TRUE(same(region_rects(h), region_rects(one)));
    expect_covers_opaque(h, pic, 0xFF00FF, 1);
    DeleteObject(h);
    DeleteObject(one);
}

// Pictures whose runs cross the 2000-rectangle batches at every kind of
// place give exactly the region built pixel by pixel: the same rectangles in
// the same order, the same bounding rectangle and the same complexity.
TEST_F(Files, RegionEqualsPixelModel) {
    constexpr std::uint32_t T = 0xFF00FF, T1 = 0xFF01FF, O = 0x336699;
    struct Case {
        const char* what;
        Picture pic;
    };
    std::uint32_t seed = 12345;
    // A linear congruential generator whose state lives in seed, so each call to the lambda
    // changes the next colour. T1 differs from T only in green 1, inside tolerance 1, so it counts
    // as transparent.
    const auto noise = [&seed](int, int) {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t k = seed >> 16 & 3;
        return k == 0 ? T : k == 1 ? T1 : k == 2 ? O : 0xFE00FFu;  // 0xFE00FF: red one below the range
    };
    const Case cases[] = {
        {"checkerboard, odd width: a batch ends inside a row",
         make_picture(61, 77, [](int x, int y) { return (x + y) % 2 ? T : O; })},
        {"two-pixel checkerboard: row pairs form bands across batches",
         make_picture(45, 200, [](int x, int y) { return (x / 2 + y / 2) % 2 ? T : O; })},
        {"every row the same, 7 runs a row: one band of 7 across two flushes",
         make_picture(49, 600, [](int x, int) { return x % 7 < 3 ? O : T; })},
        {"transparent rows at the top, the bottom and in between",
         make_picture(23, 40, [](int x, int y) {
             return y < 3 || y >= 37 || (y >= 15 && y < 20) || (x + y / 5) % 4 == 0 ? T : O;
         })},
        {"a single row", make_picture(1001, 1, [](int x, int) { return x % 3 ? O : T; })},
        {"a single column", make_picture(1, 300, [](int, int y) { return (y / 7) % 2 ? T : O; })},
        {"no transparent pixel", make_picture(257, 129, [](int, int) { return O; })},
        {"one opaque pixel", make_picture(1, 1, [](int, int) { return O; })},
        {"noise of transparent, nearly transparent and opaque colours", make_picture(150, 60, noise)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses a 32-bit file so that the model and the library see the same colours.
        const std::vector<RECT> want = model_region(c.pic, T, 1);
        const HRGN h = BITMAPTOREGION(write("model.bmp", to_bmp(c.pic, 32)), T, 1);
        ASSERT_NE(h, 0u);
        EXPECT_TRUE(same(region_rects(h), want)) << region_rects(h).size() << " rectangles, " << want.size()
                                                 << " expected";
        RECT bound{0, 0, 0, 0};
        // The expected bound is the union of the wanted rectangles; for an empty region it stays
        // 0,0,0,0, which is also what region_bound reports when it reads no header.
        for (const RECT& r : want)
            bound = &r == &want.front() ? r
                                        : RECT{std::min(bound.left, r.left), std::min(bound.top, r.top),
                                               std::max(bound.right, r.right), std::max(bound.bottom, r.bottom)};
        const RECT got = region_bound(h);
        EXPECT_TRUE(got.left == bound.left && got.top == bound.top && got.right == bound.right &&
                    got.bottom == bound.bottom)
            << got.left << "," << got.top << "," << got.right << "," << got.bottom;
        EXPECT_EQ(region_complexity(h), want.empty() ? NULLREGION : want.size() == 1 ? SIMPLEREGION : COMPLEXREGION);
        DeleteObject(h);
    }
}

// The same two-colour image at every depth and row order gives one region.
TEST_F(Files, EveryDepthGivesTheSameRegion) {
    // The picture has only two colours, so even the 1-bit palette holds it.
    const Picture pic = make_picture(37, 9, [](int x, int y) {
        return (x * x + 3 * y) % 7 < 3 ? 0xFF00FFu : 0x204080u;
    });
    // The 24-bit region is checked pixel by pixel first, so the other depths need only match it.
    const HRGN ref = BITMAPTOREGION(write("d24.bmp", to_bmp(pic, 24)), 0xFF00FF, 1);
    ASSERT_NE(ref, 0u);
    expect_covers_opaque(ref, pic, 0xFF00FF, 1);
    struct Case {
        int bits;
        bool top_down;
    };
    for (const Case c : {Case{1, false}, Case{4, false}, Case{8, false}, Case{8, true}, Case{16, false},
                         Case{24, true}, Case{32, false}, Case{32, true}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits" << (c.top_down ? ", top-down" : ""));
        // All depths reuse the name "d.bmp", and each write replaces the previous file.
        const HRGN h = BITMAPTOREGION(write("d.bmp", to_bmp(pic, c.bits, c.top_down)), 0xFF00FF, 1);
        ASSERT_NE(h, 0u);
        EXPECT_TRUE(same(region_rects(h), region_rects(ref)));
        DeleteObject(h);
    }
    DeleteObject(ref);
}

// When the buffer or a region cannot be had, the routine gives up with 0 and
// releases everything it held.
TEST_F(Files, FailuresReleaseEverything) {
    // 300 runs: the buffer grows twice.
    const Picture pic = make_picture(20, 30, [](int x, int) { return x % 2 ? 0xFF00FFu : 0u; });
    // A normal run must reach each named call; otherwise the armed failure is still pending and
    // take_failure reports it.
    const std::string path = write("fail.bmp", to_bmp(pic, 24));
    for (const char* op : {"CreateCompatibleDC", "CreateDIBSection", "GlobalAlloc", "GlobalLock", "GlobalReAlloc",
                           "ExtCreateRegion"}) {
        // The next call with this name fails. BITMAPTOREGION must then return 0, and TearDown's
        // live counts confirm that nothing it held was left behind.
        seams::fail_next(op);
        EXPECT_EQ(BITMAPTOREGION(path, 0xFF00FF, 1), 0u) << op;
        EXPECT_FALSE(seams::take_failure(op)) << op << " was not reached";
    }
    // A failed merge after the first flush releases the partial result too.
    const Picture big = make_picture(100, 50, [](int x, int) { return x % 2 ? 0xFF00FFu : 0u; });
    seams::fail_next("CombineRgn");
    EXPECT_EQ(BITMAPTOREGION(write("big.bmp", to_bmp(big, 24)), 0xFF00FF, 1), 0u);
    EXPECT_FALSE(seams::take_failure("CombineRgn"));
    seams::clear_failures();
    // After the failures are cleared, the same file must convert normally.
    const HRGN ok = BITMAPTOREGION(path, 0xFF00FF, 1);
    EXPECT_NE(ok, 0u);
    DeleteObject(ok);
}
