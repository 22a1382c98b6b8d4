// The vertex table's bookkeeping: change stamps, the change log and the
// installation that uses it, and the remembered results.  See vertex_cache.h.
// Depends on: KvxGeometry (MATRIXEULERRAD, the table).
#include "Kalvox/geometry/vertex_cache.h"

#include <algorithm>

namespace kvx {

namespace geometry {

ChangeLog g_log;
std::uint64_t g_positions_epoch = 1;
VertexMemo g_vertices[VERTEX_SLOTS + 1];
Scans g_scans;

namespace {

// The process-wide change stamp: every non-const access to an array takes a
// new value.  0 is never handed out: it marks an array never changed since it
// was default-constructed, so all zero.
std::uint64_t g_stamp = 0;

// What the change log is relative to.
struct Installed {
    // A bulk write to the table happened: the next installation copies all.
    bool all = false;
    // The installed record's array stamps.  At start the table is all zero,
    // as is every record whose stamps are all 0, so the empty log is exact.
    std::uint64_t stamps[6] = {};
    // Those stamps are all 0: the record is all zero, and a restore writes
    // zeros without reading it.
    bool blank = true;
};
Installed g_installed;

// The six arrays of a record, in field order.
constexpr TGLVECTORARRAY TGLVERTEX3F::*ARRAYS[6] = {
    &TGLVERTEX3F::GLVERT3F,          &TGLVERTEX3F::GLVERT3FTMP,
    &TGLVERTEX3F::GLVERT3FTMPROTATE, &TGLVERTEX3F::GLVERT3FTMPPOSROT,
    &TGLVERTEX3F::GLVERT3FTMPSCALE,  &TGLVERTEX3F::GLVERT3FOFFSET};

// Where the six arrays' elements start within a record.
constexpr std::size_t OFFSETS[6] = {
    offsetof(TGLVERTEX3F, GLVERT3F) + Access::ELEMENTS,
    offsetof(TGLVERTEX3F, GLVERT3FTMP) + Access::ELEMENTS,
    offsetof(TGLVERTEX3F, GLVERT3FTMPROTATE) + Access::ELEMENTS,
    offsetof(TGLVERTEX3F, GLVERT3FTMPPOSROT) + Access::ELEMENTS,
    offsetof(TGLVERTEX3F, GLVERT3FTMPSCALE) + Access::ELEMENTS,
    offsetof(TGLVERTEX3F, GLVERT3FOFFSET) + Access::ELEMENTS};

// ---------------------------------------------------------------- rotations
Memo<TGLVECTOR, TGLBASEMATRIX, 64> g_rotations;

// ---------------------------------------------------------------- face normals
struct Normal {
    double n[3];
};
Memo<Face, Normal, 64> g_normals;

}  // namespace

// ---------------------------------------------------------------- installation
void install(const TGLVERTEX3F& record) {
    TGLVERTEX3F& table = GLBASEVERTEX3F;
    std::uint64_t changed = g_installed.all;
#pragma GCC unroll 6
    for (int k = 0; k < 6; ++k) changed |= Access::stamp(record.*ARRAYS[k]) ^ g_installed.stamps[k];
    const bool same = changed == 0;
    const std::int32_t noted = g_log.count;
    if (same) {
        // The table equals the record except in the noted slots: those are
        // copied back in all six arrays (zeroed for an all-zero record),
        // sixteen bytes at a time, the slot and the next slot's X (the
        // previous slot's Z for the last slot, which ends the arrays).  Those
        // four bytes are the record's already unless their slot is noted too,
        // and then it is copied back as well.
        char* const to = reinterpret_cast<char*>(&table);
        const char* const from = reinterpret_cast<const char*>(&record);
        const auto restore = [&](auto copy) {
            for (std::int32_t n = 0; n < noted; ++n) {
                const std::int32_t slot = g_log.list[n];
                g_log.noted[slot] = 0;
                copy(std::min(sizeof(TGLVECTOR) * static_cast<std::size_t>(slot - 1),
                              sizeof(TGLVECTOR) * MAXVERTEX3F - 16));
            }
        };
        if (g_installed.blank) {
            restore([&](std::size_t at) {
#pragma GCC unroll 6
                for (std::size_t k = 0; k < 6; ++k) std::memset(to + OFFSETS[k] + at, 0, 16);
            });
        } else {
            restore([&](std::size_t at) {
#pragma GCC unroll 6
                for (std::size_t k = 0; k < 6; ++k)
                    std::memcpy(to + OFFSETS[k] + at, from + OFFSETS[k] + at, 16);
            });
        }
        if (noted != 0) note_positions();
    } else {
        g_installed.blank = true;
        for (int k = 0; k < 6; ++k) {
            std::memcpy(Access::raw(table.*ARRAYS[k]), Access::raw(record.*ARRAYS[k]),
                        sizeof(TGLVECTOR) * MAXVERTEX3F);
            g_installed.stamps[k] = Access::stamp(record.*ARRAYS[k]);
            g_installed.blank = g_installed.blank && g_installed.stamps[k] == 0;
        }
        for (std::int32_t n = 0; n < noted; ++n) g_log.noted[g_log.list[n]] = 0;
        g_installed.all = false;
        note_positions();
    }
    g_log.count = 0;
}

// ---------------------------------------------------------------- remembered results
const TGLBASEMATRIX& rotation(const TGLVECTOR& angles) {
    const auto [m, found] = g_rotations.find_or_add(angles);
    if (!found) *m = MATRIXEULERRAD(angles);
    return *m;
}

void confirm_positions(std::int32_t maxnum) {
    if (g_scans.epoch != g_positions_epoch) {
        g_scans.epoch = g_positions_epoch;
        g_scans.confirmed = 0;
    }
    if (g_scans.confirmed >= maxnum) return;
    const TGLVECTOR* table = Access::raw(GLBASEVERTEX3F.GLVERT3FOFFSET);
    const std::int32_t from = g_scans.confirmed;
    if (std::memcmp(g_scans.positions + from, table + from,
                    sizeof(TGLVECTOR) * static_cast<std::size_t>(maxnum - from)) != 0) {
        std::memcpy(g_scans.positions, table, sizeof g_scans.positions);
        g_scans.memo.clear();
        g_scans.confirmed = SCAN_SLOTS;
    } else {
        g_scans.confirmed = maxnum;
    }
}

void remember_scan(const TGLVECTOR& centre, float radius, std::int32_t maxnum, const bool* flags) {
    if (maxnum > SCAN_SLOTS) return;
    confirm_positions(maxnum);
    std::memcpy(g_scans.memo.add(ScanKey{centre, radius, maxnum}).flags, flags,
                static_cast<std::size_t>(maxnum));
}

const double* remembered_normal(const Face& face) {
    const Normal* n = g_normals.find(face);
    return n ? n->n : nullptr;
}

void remember_normal(const Face& face, const double (&normal)[3]) {
    std::memcpy(g_normals.add(face).n, normal, sizeof normal);
}

}  // namespace geometry

// ---------------------------------------------------------------- change stamps
namespace {
// True for the six arrays of GLBASEVERTEX3F.
bool in_table(const TGLVECTORARRAY* a) {
    const auto self = reinterpret_cast<std::uintptr_t>(a);
    const auto base = reinterpret_cast<std::uintptr_t>(&GLBASEVERTEX3F);
    return self - base < sizeof(TGLVERTEX3F);
}
}  // namespace

void TGLVECTORARRAY::changed(long long slot) {
    stamp_ = ++geometry::g_stamp;
    if (!in_table(this)) return;
    if (slot == 0) geometry::g_installed.all = true;
    else geometry::note_slot(static_cast<std::int32_t>(slot));
    if (this == &GLBASEVERTEX3F.GLVERT3FOFFSET) geometry::note_positions();
}

TGLVECTORARRAY::TGLVECTORARRAY(const TGLVECTORARRAY& o) : stamp_(++geometry::g_stamp) {
    std::memcpy(elems_, o.elems_, sizeof elems_);
}

TGLVECTORARRAY& TGLVECTORARRAY::operator=(const TGLVECTORARRAY& o) {
    if (this != &o) std::memcpy(elems_, o.elems_, sizeof elems_);
    changed(0);
    return *this;
}

}  // namespace kvx
