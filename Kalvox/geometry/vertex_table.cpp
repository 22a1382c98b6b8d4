// Kalvox recorded-vertex table: the table and its switches, installation,
// recording (each vertex stored, transformed and emitted) and the deformation
// of recorded vertex sets selected by distance.  The bookkeeping that keeps
// installation cheap and the remembered results are in vertex_cache.cpp.
// Depends on: KvxGeometry (MATRIXVECROT), the bookkeeping (vertex_cache.h),
// runtime (stops, checked arithmetic), OpenGL.
#include <GL/gl.h>

#include <array>
#include <bit>
#include <cstring>

#include "Kalvox/KvxGeometry.h"
#include "Kalvox/geometry/vertex_cache.h"

namespace kvx {

constinit TGLVERTEX3F GLBASEVERTEX3F{};
bool GLVERT3FENABLEEDIT = false;
bool GLVERT3FREMOVE = false;

namespace {

using geometry::Access;

// Scale, translation, offset, rotation: the vertex GLVERTEX3F emits for the
// given vertex V and slot i's values in the table.
TGLVECTOR transform(const TGLVECTOR& v, std::int32_t i) {
    using L = long double;
    const TGLVERTEX3F& T = GLBASEVERTEX3F;
    const TGLVECTOR& s = Access::raw(T.GLVERT3FTMPSCALE)[i];
    const TGLVECTOR& t = Access::raw(T.GLVERT3FTMP)[i];
    const TGLVECTOR& p = Access::raw(T.GLVERT3FTMPPOSROT)[i];
    const TGLVECTOR scaled{static_cast<float>(L(s.X) * v.X + t.X),
                           static_cast<float>(L(s.Y) * v.Y + t.Y),
                           static_cast<float>(L(s.Z) * v.Z + t.Z)};
    const TGLVECTOR moved{static_cast<float>(L(p.X) + scaled.X),
                          static_cast<float>(L(p.Y) + scaled.Y),
                          static_cast<float>(L(p.Z) + scaled.Z)};
    return MATRIXVECROT(moved, geometry::rotation(Access::raw(T.GLVERT3FTMPROTATE)[i]));
}

// The inputs of slot c (1..VERTEX_SLOTS) as lanes: the vertex V and the
// slot's values in the table, sixteen bytes from each array (a remembered slot
// is far from their end).
inline geometry::VertexLanes inputs(std::int32_t c, const TGLVECTOR& v, geometry::Lanes scale) {
    using geometry::lanes_at;
    const TGLVERTEX3F& T = GLBASEVERTEX3F;
    return {geometry::lanes_of(v.X, v.Y, v.Z), scale,
            lanes_at(Access::raw(T.GLVERT3FTMP) + (c - 1)),
            lanes_at(Access::raw(T.GLVERT3FTMPPOSROT) + (c - 1)),
            lanes_at(Access::raw(T.GLVERT3FTMPROTATE) + (c - 1))};
}

// Slot c's vertex OUT stored and sent to OpenGL.
inline void emit(std::int32_t c, const TGLVECTOR& out) {
    Access::raw(GLBASEVERTEX3F.GLVERT3F)[c - 1] = out;
    if (!GLVERT3FREMOVE) glVertex3f(out.X, out.Y, out.Z);
}

// The vertex V in slot c (1..VERTEX_SLOTS), which does not remember it with
// the values it now holds: the previous slot's result when that saw the very
// same inputs (shapes repeat their corners), else transformed; remembered for
// slot c, stored and sent.  Apart from GLVERTEX3F to keep its common path
// short.
[[gnu::noinline]] void record_new(std::int32_t c, TGLVECTOR v) {
    const geometry::VertexLanes in =
        inputs(c, v, geometry::lanes_at(Access::raw(GLBASEVERTEX3F.GLVERT3FTMPSCALE) + (c - 1)));
    const TGLVECTOR* previous = geometry::remembered_vertex(c - 1, in);
    const TGLVECTOR out = previous ? *previous : transform(v, c - 1);
    geometry::remember_vertex(c, in, out);
    emit(c, out);
}

// The strict distance test of a recorded position against a centre.
inline bool within(const TGLVECTOR& centre, long double radius2, const TGLVECTOR& p) {
    const float dx = static_cast<float>(static_cast<long double>(centre.X) - p.X);
    const float dy = static_cast<float>(static_cast<long double>(centre.Y) - p.Y);
    const float dz = static_cast<float>(static_cast<long double>(centre.Z) - p.Z);
    const long double d = static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy +
                          static_cast<long double>(dz) * dz;
    return radius2 > d;
}

// FLAGS[0..maxnum) := the distance test of slots 1..maxnum, remembered.
[[gnu::noinline]] void scan(bool* flags, const TGLVECTOR& centre, float radius,
                            std::int32_t maxnum) {
    const long double r2 = static_cast<long double>(radius) * radius;
    const TGLVECTOR* positions = Access::raw(GLBASEVERTEX3F.GLVERT3FOFFSET);
    for (std::int32_t i = 0; i < maxnum; ++i) flags[i] = within(centre, r2, positions[i]);
    geometry::remember_scan(centre, radius, maxnum, flags);
}

// FIRST_FLAGS[m]: the bits of flags 0..m-1 in the order of for_each_flagged.
constexpr auto FIRST_FLAGS = [] {
    std::array<std::uint64_t, 65> masks{};
    for (int m = 0; m <= 64; ++m)
        for (int flag = 0; flag < m; ++flag)
            masks[m] |= std::uint64_t{1} << (8 * (flag % 8) + flag / 8);
    return masks;
}();

// Calls f(slot) for every slot 1..n whose flag (slot i at flags[i - 1]) is
// set, sixty-four flags at a time.  The flags are read in whole groups of
// eight bytes (the selection's size is a multiple of eight), and group j goes
// into one 64-bit word shifted left by j: flag 8j + k of the sixty-four at
// bit 8k + j (a set flag is the byte 1).  Every flagged slot is visited once;
// the order does not matter to the callers.
template <class F>
inline void for_each_flagged(const bool* flags, std::int32_t n, F&& f) {
    static_assert(sizeof(bool) == 1 && MAXVERTEX3F % 8 == 0);
    for (std::int32_t base = 0; base < n; base += 64) {
        const std::int32_t m = n - base < 64 ? n - base : 64;
        const auto group = [&](int j) {
            std::uint64_t word;
            std::memcpy(&word, flags + base + 8 * j, 8);
            return word << j;
        };
        std::uint64_t bits = 0;
        switch ((m + 7) / 8) {  // the groups that hold flags 0..m-1
        case 8: bits |= group(7); [[fallthrough]];
        case 7: bits |= group(6); [[fallthrough]];
        case 6: bits |= group(5); [[fallthrough]];
        case 5: bits |= group(4); [[fallthrough]];
        case 4: bits |= group(3); [[fallthrough]];
        case 3: bits |= group(2); [[fallthrough]];
        case 2: bits |= group(1); [[fallthrough]];
        default: bits |= group(0);
        }
        for (bits &= FIRST_FLAGS[m]; bits != 0; bits &= bits - 1) {
            const int b = std::countr_zero(bits);
            f(base + 8 * (b % 8) + b / 8 + 1);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- recording
void VERTEXEDITON() { GLVERT3FENABLEEDIT = true; }
void VERTEXEDITOFF() { GLVERT3FENABLEEDIT = false; }

void GLSETMAXVERTEX3F(const TGLVERTEX3F& VERT, std::int32_t MAXNUM) {
    TGLVERTEX3F& T = GLBASEVERTEX3F;
    if (&VERT != &T) {
        geometry::install(VERT);
        T.GLVERT3FCOUNT = VERT.GLVERT3FCOUNT;
        T.GLVERT3FMAX = VERT.GLVERT3FMAX;
    }
    T.GLVERT3FSETNUM = rt::add(MAXNUM, std::int32_t{1});
}

void GLBEGIN(std::uint32_t MODE) {
    if (!GLVERT3FREMOVE) glBegin(MODE);
    GLBASEVERTEX3F.GLVERT3FMAX = GLBASEVERTEX3F.GLVERT3FSETNUM;
}

void GLEND() {
    if (!GLVERT3FREMOVE) glEnd();
}

void GLVERTEX3F(float X, float Y, float Z) {
    if (!GLVERT3FENABLEEDIT) {
        if (!GLVERT3FREMOVE) glVertex3f(X, Y, Z);
        return;
    }
    TGLVERTEX3F& T = GLBASEVERTEX3F;
    std::int32_t c = T.GLVERT3FCOUNT;
    if (c < T.GLVERT3FMAX) T.GLVERT3FCOUNT = ++c;
    rt::check_range(c, 1, MAXVERTEX3F, "GLVERTEX3F: vertex slot");
    geometry::note_slot(c);
    geometry::note_positions();
    const std::int32_t i = c - 1;

    Access::raw(T.GLVERT3FOFFSET)[i] = TGLVECTOR{X, Y, Z};
    TGLVECTOR& scale = Access::raw(T.GLVERT3FTMPSCALE)[i];
    // All three components 0 or -0: no bits set but the signs.
    using std::bit_cast;
    const bool unset = ((bit_cast<std::uint32_t>(scale.X) | bit_cast<std::uint32_t>(scale.Y) |
                         bit_cast<std::uint32_t>(scale.Z)) &
                        0x7FFFFFFFu) == 0;
    if (unset) scale = TGLVECTOR{1.0f, 1.0f, 1.0f};
    if (c > geometry::VERTEX_SLOTS) return emit(c, transform(TGLVECTOR{X, Y, Z}, i));
    // The scale just written is not read back.
    const geometry::Lanes s =
        unset ? geometry::lanes_of(1.0f, 1.0f, 1.0f) : geometry::lanes_at(&scale);
    if (const TGLVECTOR* seen = geometry::remembered_vertex(c, inputs(c, TGLVECTOR{X, Y, Z}, s)))
        return emit(c, *seen);
    record_new(c, TGLVECTOR{X, Y, Z});
}

// ---------------------------------------------------------------- deformation
void GLSETROTATEVERTEX3F(float X, float Y, float Z, float RX, float RY, float RZ,
                         std::int32_t NUM) {
    if (!GLVERT3FENABLEEDIT) return;
    rt::check_range(NUM, 1, MAXVERTEX3F, "GLSETROTATEVERTEX3F: slot");
    geometry::note_slot(NUM);
    Access::raw(GLBASEVERTEX3F.GLVERT3FTMPPOSROT)[NUM - 1] = TGLVECTOR{X, Y, Z};
    Access::raw(GLBASEVERTEX3F.GLVERT3FTMPROTATE)[NUM - 1] = TGLVECTOR{RX, RY, RZ};
}

bool GLFINDVERTEX3F(const TGLVECTOR& POS, float RADIUS, std::int32_t NUM) {
    if (!GLVERT3FENABLEEDIT) return false;
    rt::check_range(NUM, 1, MAXVERTEX3F, "GLFINDVERTEX3F: slot");
    const long double r2 = static_cast<long double>(RADIUS) * RADIUS;
    return within(POS, r2, Access::raw(GLBASEVERTEX3F.GLVERT3FOFFSET)[NUM - 1]);
}

void GLCHECKROTATEV3F(TGLFINDVERTEX3F& FV, float X, float Y, float Z, float RADIUS,
                      std::int32_t MAXNUM) {
    if (!GLVERT3FENABLEEDIT || MAXNUM < 1) return;
    if (MAXNUM > MAXVERTEX3F) rt::range_error(MAXNUM, 1, MAXVERTEX3F, "GLCHECKROTATEV3F: MAXNUM");
    bool* flags = FV.GLVERT3FFINDV3FFORROTATE.data();
    const TGLVECTOR centre{X, Y, Z};
    if (!geometry::remembered_scan(flags, centre, RADIUS, MAXNUM))
        scan(flags, centre, RADIUS, MAXNUM);
}

void GLROTATEVERTEX3F(const TGLVERTEX3F& VERT, const TGLFINDVERTEX3F& FV, float X, float Y,
                      float Z, float RX, float RY, float RZ, std::int32_t MAXNUM) {
    (void)VERT;
    if (!GLVERT3FENABLEEDIT || MAXNUM < 1) return;
    if (MAXNUM > MAXVERTEX3F) rt::range_error(MAXNUM, 1, MAXVERTEX3F, "GLROTATEVERTEX3F: MAXNUM");
    const TGLVECTOR offset{X, Y, Z}, angles{RX, RY, RZ};
    TGLVECTOR* const posrot = Access::raw(GLBASEVERTEX3F.GLVERT3FTMPPOSROT);
    TGLVECTOR* const rotate = Access::raw(GLBASEVERTEX3F.GLVERT3FTMPROTATE);
    geometry::SlotNotes note;
    for_each_flagged(FV.GLVERT3FFINDV3FFORROTATE.data(), MAXNUM, [&](std::int32_t slot) {
        note(slot);
        posrot[slot - 1] = offset;
        rotate[slot - 1] = angles;
    });
}

}  // namespace kvx
