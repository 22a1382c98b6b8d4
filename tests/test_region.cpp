// Regions: the band algebra against a brute-force pixel-set model, the
// region operations of the window-system layer, window shapes, and movable
// global memory.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/backend.h"
#include "platform/gdi/region.h"
#include "platform/seams.h"
#include "platform/win.h"

using namespace plat;

namespace {

// ------------------------------------------------------------------ pixel model
constexpr int kLo = -3, kHi = 21;  // the model's square [kLo, kHi)^2
// The model square is 24 pixels on a side, x and y from -3 to 20, so 576 pixels in all; every
// rectangle the tests draw lies within it.
constexpr int kSide = kHi - kLo;

// A row-major bitmap of the model square: pixel (x, y) sits at index (y - kLo) * kSide + (x -
// kLo), so (-3, -3) is index 0 and (0, 0) is 3 * 24 + 3 = 75. Callers must keep x and y in [kLo,
// kHi).
struct Pixels {
    std::vector<bool> on = std::vector<bool>(kSide * kSide, false);
    bool at(int x, int y) const { return on[(y - kLo) * kSide + (x - kLo)]; }
    void set(int x, int y, bool v) { on[(y - kLo) * kSide + (x - kLo)] = v; }
    // The defaulted equality compares the whole vector, so one ASSERT_EQ on two Pixels checks
    // every pixel of the square.
    bool operator==(const Pixels&) const = default;
};

// Rasterises rectangles as half-open spans: the right and bottom edges are left out, so {1, 1, 3,
// 2} sets only (1, 1) and (2, 1). A rectangle with left >= right or top >= bottom runs neither
// loop and paints nothing, which is how the model treats empty and inverted input.
Pixels paint(const std::vector<RECT>& rects) {
    Pixels p;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) p.set(x, y, true);
    return p;
}

// The per-pixel reference for the four combine modes; any other mode value yields a copy of a.
Pixels combine(const Pixels& a, const Pixels& b, int mode) {
    Pixels o;
    for (std::size_t i = 0; i < o.on.size(); ++i) {
        const bool x = a.on[i], y = b.on[i];
        o.on[i] = mode == RGN_AND ? (x && y) : mode == RGN_OR ? (x || y) : mode == RGN_XOR ? (x != y)
                                                               : mode == RGN_DIFF ? (x && !y) : x;
    }
    return o;
}

// The model's pixels as one-pixel-high runs in band order.
std::vector<RECT> runs(const Pixels& p) {
    std::vector<RECT> out;
    for (int y = kLo; y < kHi; ++y)
        for (int x = kLo; x < kHi;) {
            if (!p.at(x, y)) {
                ++x;
                continue;
            }
            // A lit pixel starts a run that extends to the first unlit pixel or to kHi. A row lit
            // at x = 2, 3, 4 gives {2, y, 5, y + 1}, and x already points past the run when the
            // loop resumes.
            const int x0 = x;
            while (x < kHi && p.at(x, y)) ++x;
            out.push_back(RECT{x0, y, x, y + 1});
        }
    return out;
}

std::vector<RECT> random_rects(std::mt19937& rng, int n) {
    // uniform_int_distribution is closed, so kHi itself can be drawn. It is still valid as a right
    // or bottom edge because those are exclusive.
    std::uniform_int_distribution<int> c(kLo, kHi);
    std::vector<RECT> v;
    for (int i = 0; i < n; ++i) v.push_back(RECT{c(rng), c(rng), c(rng), c(rng)});  // some empty or inverted
    return v;
}

// Compares the rectangles byte for byte and in order, so order matters as well as coverage. The
// empty check keeps memcmp away from the data pointer of an empty vector.
bool same_rects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(RECT)) == 0);
}

}  // namespace

// Every operation keeps the normal form, covers exactly the model's pixels,
// and (the form being unique) equals the region built from the model's runs.
TEST(RegionAlgebra, MatchesPixelModel) {
    // A fixed seed keeps the 600 trials reproducible, so a failing trial number from the trace can
    // be rerun.
    std::mt19937 rng(12345);
    // Zero to nine rectangles per operand; zero makes one or both operands empty.
    std::uniform_int_distribution<int> count(0, 9);
    for (int trial = 0; trial < 600; ++trial) {
        const auto ra = random_rects(rng, count(rng)), rb = random_rects(rng, count(rng));
        const rgn::Rects a = rgn::from_rects(ra.data(), ra.size());
        const rgn::Rects b = rgn::from_rects(rb.data(), rb.size());
        ASSERT_TRUE(rgn::is_normal(a));
        // from_rects must cover exactly the pixels of its input, with inverted and empty
        // rectangles contributing nothing.
        ASSERT_EQ(paint(a), paint(ra));
        for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
            // combine_into changes its first argument in place, so each mode starts from a fresh
            // copy of a.
            rgn::Rects r = a;
            rgn::combine_into(r, b, mode);
            SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << mode);
            ASSERT_TRUE(rgn::is_normal(r));
            const Pixels want = combine(paint(ra), paint(rb), mode);
            ASSERT_EQ(paint(r), want);
            const auto rr = runs(want);
            // Any rectangle list covering the same pixels normalises to one list, so the model's
            // one-pixel runs, normalised, must equal r byte for byte.
            ASSERT_TRUE(same_rects(r, rgn::from_rects(rr.data(), rr.size())));
            // contains is checked at every pixel of the model square, agreeing with the painted
            // coverage.
            for (int y = kLo; y < kHi; ++y)
                for (int x = kLo; x < kHi; ++x) ASSERT_EQ(rgn::contains(r, x, y), want.at(x, y));
        }
    }
}

// Adding batches of rows that lie below (or start inside the last row of)
// the region gives what one batch of all rows gives.
TEST(RegionAlgebra, BatchesOfRowsEqualOneBatch) {
    std::mt19937 rng(7);
    std::vector<RECT> rows;
    // 200 one-pixel-high rows. Cells start 2 to 4 apart and are 1 or 2 wide, so a 2-wide cell can
    // end exactly where the next starts; such pieces must join into one span.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 60; x += 2 + static_cast<int>(rng() % 3))
            rows.push_back(RECT{x, y, x + 1 + static_cast<int>(rng() % 2), y + 1});
    const rgn::Rects whole = rgn::from_rects(rows.data(), rows.size());
    for (std::size_t batch : {1u, 7u, 100u, 2000u}) {
        rgn::Rects acc;
        for (std::size_t i = 0; i < rows.size(); i += batch) {
            // The last batch takes whatever rows remain, so it may be shorter than batch.
            const std::size_t n = std::min(batch, rows.size() - i);
            rgn::combine_into(acc, rgn::from_rects(&rows[i], n), RGN_OR);
        }
        EXPECT_TRUE(same_rects(acc, whole)) << "batch " << batch;
    }
    // Rows split between batches at every point: pieces that touch across the
    // split join, and a row completed to equal the one above coalesces with it.
    std::vector<RECT> cells;
    for (int y = 0; y < 4; ++y)
        for (int x : {0, 1, 2, 5, 6, 9}) cells.push_back(RECT{x, y, x + 1, y + 1});
    const std::vector<RECT> three{{0, 0, 3, 4}, {5, 0, 7, 4}, {9, 0, 10, 4}};
    // Batch sizes 1 through 24 put a split at every position within a row and between rows.
    for (std::size_t batch = 1; batch <= cells.size(); ++batch) {
        rgn::Rects acc;
        for (std::size_t i = 0; i < cells.size(); i += batch)
            rgn::combine_into(acc, rgn::from_rects(&cells[i], std::min(batch, cells.size() - i)), RGN_OR);
        EXPECT_TRUE(rgn::is_normal(acc)) << "batch " << batch;
        EXPECT_TRUE(same_rects(acc, three)) << "batch " << batch;
    }
    // Identical rows one below the other coalesce into one rectangle.
    std::vector<RECT> solid;
    // Fifty identical rows stacked with no gap must coalesce into the single rectangle {2, 0, 9,
    // 50}.
    for (int y = 0; y < 50; ++y) solid.push_back(RECT{2, y, 9, y + 1});
    const rgn::Rects s = rgn::from_rects(solid.data(), solid.size());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(same_rects(s, {RECT{2, 0, 9, 50}}));
}

// ------------------------------------------------------------------ region API

namespace {

// Builds a region description as raw bytes: a 32-byte header followed by 16 bytes per rectangle.
// count is written independently of rects, so a case can claim more rectangles than the buffer
// holds; nRgnSize and rcBound are left zero.
std::vector<std::uint8_t> rgn_data(std::uint32_t count, std::uint32_t dw_size = 32,
                                   std::uint32_t type = RDH_RECTANGLES, const std::vector<RECT>& rects = {}) {
    std::vector<std::uint8_t> buf(32 + 16 * rects.size());
    RGNDATAHEADER h{dw_size, type, count, 0, RECT{0, 0, 0, 0}};
    std::memcpy(buf.data(), &h, sizeof h);
    if (!rects.empty()) std::memcpy(buf.data() + 32, rects.data(), 16 * rects.size());
    return buf;
}

// Uses the two-call pattern: a null buffer returns the size needed, and the second call fills a
// buffer of that size. The checks pin the header GetRegionData must produce, whose nRgnSize is 16
// bytes per rectangle.
std::vector<RECT> region_rects(HRGN h, RECT* bound = nullptr) {
    const DWORD need = GetRegionData(h, 0, nullptr);
    EXPECT_GE(need, 32u);
    std::vector<std::uint8_t> buf(need);
    EXPECT_EQ(GetRegionData(h, need, reinterpret_cast<RGNDATA*>(buf.data())), need);
    RGNDATAHEADER hd;
    std::memcpy(&hd, buf.data(), sizeof hd);
    EXPECT_EQ(hd.dwSize, 32u);
    EXPECT_EQ(hd.iType, RDH_RECTANGLES);
    EXPECT_EQ(hd.nRgnSize, hd.nCount * 16);
    if (bound != nullptr) *bound = hd.rcBound;
    std::vector<RECT> r(hd.nCount);
    if (hd.nCount > 0) std::memcpy(r.data(), buf.data() + 32, 16 * hd.nCount);
    return r;
}

}  // namespace

TEST(RegionApi, ExtCreateRegionValidatesTheDescription) {
    const std::vector<RECT> two{{0, 0, 4, 2}, {6, 0, 8, 2}};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        DWORD bytes;
        bool ok;
    };
    const auto good = rgn_data(2, 32, RDH_RECTANGLES, two);
    // Two rectangles need 32 + 2 * 16 = 64 bytes. Three need 80, which is more than the 64 given.
    // The huge count times 16 wraps to 16 in 32-bit arithmetic, so 48 bytes would seem to fit; the
    // case expects a refusal.
    const Case cases[] = {
        {"count fits", good, 64, true},
        {"size larger than needed", good, 64, true},
        {"count larger than the size holds", rgn_data(3, 32, RDH_RECTANGLES, two), 64, false},
        {"huge count", rgn_data(0x10000001u, 32, RDH_RECTANGLES, two), 64, false},
        {"size smaller than the header", good, 31, false},
        {"header size wrong", rgn_data(2, 40, RDH_RECTANGLES, two), 64, false},
        {"type wrong", rgn_data(2, 32, 2, two), 64, false},
        {"no rectangles", rgn_data(0), 32, true},
    };
    for (const Case& c : cases) {
        const HRGN h = ExtCreateRegion(nullptr, c.bytes, reinterpret_cast<const RGNDATA*>(c.data.data()));
        EXPECT_EQ(h != 0, c.ok) << c.what;
        if (h != 0) DeleteObject(h);
    }
    // A null description is refused.
    EXPECT_EQ(ExtCreateRegion(nullptr, 64, nullptr), 0u);
    const float xform[6] = {1, 0, 0, 1, 0, 0};
    // A transform is refused even when it is the identity.
    EXPECT_EQ(ExtCreateRegion(xform, 64, reinterpret_cast<const RGNDATA*>(good.data())), 0u);

    // Overlapping, unordered and empty rectangles are merged into the normal form.
    const auto messy = rgn_data(4, 32, RDH_RECTANGLES,
                                {{5, 5, 10, 10}, {0, 0, 6, 6}, {3, 3, 3, 9}, {10, 5, 12, 10}});
    // Trace: the empty {3, 3, 3, 9} drops out. In y 0..5 only [0, 6) is covered. In y 5..6, [0,
    // 6), [5, 10) and [10, 12) merge into [0, 12). In y 6..10, [5, 10) and [10, 12) merge into [5,
    // 12).
    const HRGN h = ExtCreateRegion(nullptr, static_cast<DWORD>(messy.size()),
                                   reinterpret_cast<const RGNDATA*>(messy.data()));
    ASSERT_NE(h, 0u);
    RECT bound;
    const auto r = region_rects(h, &bound);
    EXPECT_TRUE(same_rects(r, {{0, 0, 6, 5}, {0, 5, 12, 6}, {5, 6, 12, 10}}));
    EXPECT_EQ(bound.left, 0);
    EXPECT_EQ(bound.top, 0);
    EXPECT_EQ(bound.right, 12);
    EXPECT_EQ(bound.bottom, 10);
    DeleteObject(h);
}

TEST(RegionApi, RectRegionsCombineAndHitTest) {
    // The live-region counter lets the test confirm that every region created here is deleted
    // again.
    const auto before = seams::live_counts().regions;
    const HRGN a = CreateRectRgn(10, 10, 0, 0);  // corners swapped: normalised
    const HRGN b = CreateRectRgn(5, 5, 15, 15);
    const HRGN d = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(seams::live_counts().regions, before + 3);
    // The overlap of the two squares is one rectangle, so the result is SIMPLEREGION.
    EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
    EXPECT_TRUE(same_rects(region_rects(d), {{5, 5, 10, 10}}));
    // The union of the two squares spans three bands, {0,0,10,5}, {0,5,15,10} and {5,10,15,15},
    // hence COMPLEXREGION, and it is written into one of its own sources.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);  // destination is a source
    EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
    // RGN_COPY reads only the first source, so a null second source is accepted; RGN_OR with a
    // null second source gives ERROR_.
    EXPECT_EQ(CombineRgn(d, b, 0, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(d, a, 0, RGN_OR), ERROR_);
    EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR_);
    // Right and bottom edges are outside.
    EXPECT_TRUE(PtInRegion(b, 5, 5));
    EXPECT_TRUE(PtInRegion(b, 14, 14));
    EXPECT_FALSE(PtInRegion(b, 15, 10));
    EXPECT_FALSE(PtInRegion(b, 10, 15));
    EXPECT_FALSE(PtInRegion(0, 0, 0));
    // GetRegionData: too small a buffer gives 0.
    std::vector<std::uint8_t> small(40);
    // a now holds three rectangles and needs 32 + 3 * 16 = 80 bytes, so a 40-byte buffer yields 0.
    EXPECT_EQ(GetRegionData(a, 40, reinterpret_cast<RGNDATA*>(small.data())), 0u);
    for (HRGN h : {a, b, d}) EXPECT_TRUE(DeleteObject(h));
    EXPECT_EQ(seams::live_counts().regions, before);
}

// ------------------------------------------------------------------ window shapes

namespace {
HWND make_window() {
    // The class is registered once per process and shared by later calls. If registration fails,
    // the next call tries again.
    static bool registered = false;
    select_backend("null");  // no native windows, whatever the environment
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "KvxRegionTest";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "KvxRegionTest", "shape", WS_POPUP, 0, 0, 40, 30, 0, 0, 0, nullptr);
}
}  // namespace

TEST(WindowShape, TheWindowSystemOwnsAndReleasesTheRegion) {
    const HWND w = make_window();
    ASSERT_NE(w, 0u);
    const auto base = seams::live_counts().regions;
    const HRGN r1 = CreateRectRgn(0, 0, 10, 10);
    // After a successful SetWindowRgn the window system owns r1, so the caller's DeleteObject
    // fails while the region itself stays usable and counted.
    EXPECT_EQ(SetWindowRgn(w, r1, FALSE_), 1);
    EXPECT_FALSE(DeleteObject(r1));  // belongs to the window system now
    EXPECT_TRUE(PtInRegion(r1, 3, 3));
    EXPECT_EQ(seams::live_counts().regions, base + 1);
    // Replacing the shape deletes the old region.
    const HRGN r2 = CreateRectRgn(0, 0, 20, 20);
    // r1 is deleted and r2 takes its place, so the count stays at base + 1.
    EXPECT_EQ(SetWindowRgn(w, r2, TRUE_), 1);
    EXPECT_EQ(seams::live_counts().regions, base + 1);
    EXPECT_EQ(window_region(w), r2);
    // Removing it deletes it too.
    EXPECT_EQ(SetWindowRgn(w, 0, FALSE_), 1);
    EXPECT_EQ(seams::live_counts().regions, base);
    // Destroying the window deletes its region.
    EXPECT_EQ(SetWindowRgn(w, CreateRectRgn(0, 0, 5, 5), FALSE_), 1);
    EXPECT_EQ(seams::live_counts().regions, base + 1);
    DestroyWindow(w);
    EXPECT_EQ(seams::live_counts().regions, base);
    // No window: refused, the caller keeps the region.
    const HRGN r3 = CreateRectRgn(0, 0, 5, 5);
    // w was destroyed above, so the call is refused and ownership of r3 stays with the caller.
    EXPECT_EQ(SetWindowRgn(w, r3, FALSE_), 0);
    EXPECT_TRUE(DeleteObject(r3));
}

// ------------------------------------------------------------------ global memory

TEST(GlobalMemory, MovableBlocksKeepTheirContents) {
    const auto base = seams::live_counts().globals;
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 32);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(seams::live_counts().globals, base + 1);
    EXPECT_EQ(GlobalSize(h), 32u);
    auto* p = static_cast<std::uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // New blocks are zero-filled.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0) << "zero-filled";
    for (int i = 0; i < 32; ++i) p[i] = static_cast<std::uint8_t>(i + 1);
    // Locked and not allowed to move: cannot grow.
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), 0u);
    // GlobalUnlock returns the lock count left after the call.
    EXPECT_EQ(GlobalUnlock(h), 0);  // lock count back to zero
    EXPECT_EQ(GlobalUnlock(h), 0);  // not locked: nothing to undo
    // With GMEM_MOVEABLE the block grows while keeping its handle; the first 32 bytes are
    // preserved and the new part is zeroed.
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 1u << 20);
    p = static_cast<std::uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(p[i], i + 1);
    EXPECT_EQ(p[(1 << 20) - 1], 0) << "grown part zero-filled";
    // Locks nest: this second lock makes the count 2, so the next unlock reports 1.
    EXPECT_NE(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalUnlock(h), 1);  // still locked once
    EXPECT_EQ(GlobalUnlock(h), 0);
    // GlobalFree returns 0 on success and returns the handle itself when it refuses.
    EXPECT_EQ(GlobalFree(h), 0u);
    EXPECT_EQ(seams::live_counts().globals, base);
    // A freed or unknown handle is refused everywhere.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE), 0u);
}
