// The vertex table's bookkeeping, internal to kvx_geometry (never installed,
// never included by a public header).
//
// Two things live here.  The change log lets an installation restore only the
// table slots that may differ from the record: the six arrays of a record
// carry change stamps, and when a record is installed again with the same
// stamps, the table differs from it only in the slots written since (noted by
// the library's own writes and by non-const access to the table's arrays).
// And a few earlier results are remembered, each used only when its inputs
// are bit-identical, so that every value stored or emitted is the one a full
// copy and a fresh computation give: the transformed vertex of each of the
// first slots, rotation matrices, distance scans over the first slots (while
// the recorded positions there are unchanged), and face normals.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Kalvox/KvxGeometry.h"

// The bookkeeping's state is reached directly, not through the symbol table.
#define INTERNAL [[gnu::visibility("hidden")]]

namespace kvx::geometry {

// The library's access to an array's storage and stamp, noting nothing.
struct Access {
    static TGLVECTOR* raw(TGLVECTORARRAY& a) { return a.elems_; }
    static const TGLVECTOR* raw(const TGLVECTORARRAY& a) { return a.elems_; }
    static std::uint64_t stamp(const TGLVECTORARRAY& a) { return a.stamp_; }
    static constexpr std::size_t ELEMENTS = offsetof(TGLVECTORARRAY, elems_);  // bytes before them
};

// Bit-pattern comparison (so -0 differs from +0, and a NaN equals only
// itself) and a hash of values made of 4-byte words: keys, vectors.
template <class T>
inline std::uint64_t diff_bits(const T& a, const T& b) {
    static_assert(sizeof(T) % 4 == 0);
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    std::uint64_t diff = 0;
#pragma GCC unroll 32
    for (std::size_t k = 0; k + 8 <= sizeof(T); k += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, pa + k, 8);
        std::memcpy(&y, pb + k, 8);
        diff |= x ^ y;
    }
    if constexpr (sizeof(T) % 8 != 0) {
        std::uint32_t x, y;
        std::memcpy(&x, pa + sizeof(T) - 4, 4);
        std::memcpy(&y, pb + sizeof(T) - 4, 4);
        diff |= x ^ y;
    }
    return diff;  // 0 when the bits are the same
}
template <class T>
inline bool same_bits(const T& a, const T& b) {
    return diff_bits(a, b) == 0;
}
template <class T>
inline std::uint64_t hash_bits(const T& a) {
    static_assert(sizeof(T) % 4 == 0);
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    std::uint64_t h = 0;
#pragma GCC unroll 32
    for (std::size_t k = 0; k + 8 <= sizeof(T); k += 8) {
        std::uint64_t x;
        std::memcpy(&x, pa + k, 8);
        h ^= std::rotl(x, static_cast<int>(7 * k / 8));
    }
    if constexpr (sizeof(T) % 8 != 0) {
        std::uint32_t x;
        std::memcpy(&x, pa + sizeof(T) - 4, 4);
        h ^= std::uint64_t{x} << 32;
    }
    // Every bit of the words reaches every bit of the hash (MurmurHash3's
    // finaliser).
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// Remembered results by key, keys compared bit for bit.  A key lives in one
// of four neighbouring entries chosen by its hash.  Lookups tend to come in
// the same order again and again, so the entry found after the last one last
// time, and the last one itself, are tried first.
template <class Key, class Value, int N>
class Memo {
    static_assert(N % 4 == 0 && (N & (N - 1)) == 0);

public:
    // The value remembered for KEY, or null.
    Value* find(const Key& key) {
        if (Value* v = find_again(key)) return v;
        const int set = first_of_set(key);
        return find_in_set(set, key);
    }
    // The entry for KEY and true, or an entry newly taken for it (its value
    // to be filled in) and false.
    std::pair<Value*, bool> find_or_add(const Key& key) {
        if (Value* v = find_again(key)) return {v, true};
        const int set = first_of_set(key);
        if (Value* v = find_in_set(set, key)) return {v, true};
        return {&take(set, key), false};
    }
    // An entry newly taken for KEY, which is not remembered yet.
    Value& add(const Key& key) { return take(first_of_set(key), key); }
    void clear() {
        for (Entry& e : entries_) e.used = false;
    }

private:
    struct alignas(16) Entry {
        Key key;
        bool used = false;
        int next = 0;  // the entry found after this one, last time
        Value value;
    };
    // The value for KEY when it is the one found after the last one last
    // time, or the last one itself; else null (it may still be remembered).
    Value* find_again(const Key& key) {
        if (const int guess = entries_[last_].next; usable(guess, key)) return found(guess);
        if (usable(last_, key)) return found(last_);
        return nullptr;
    }
    Value* find_in_set(int set, const Key& key) {
        for (int w = 0; w < 4; ++w)
            if (usable(set + w, key)) return found(set + w);
        return nullptr;
    }
    // An empty entry of the set or, failing that, the set's entries in turn.
    Value& take(int set, const Key& key) {
        int way = static_cast<int>(victim_++ & 3);
        for (int w = 3; w >= 0; --w)
            if (!entries_[set + w].used) way = w;
        Entry& e = entries_[set + way];
        e.key = key;
        e.used = true;
        return *found(set + way);
    }
    static int first_of_set(const Key& key) { return static_cast<int>(hash_bits(key) & (N - 4)); }
    bool usable(int i, const Key& key) const {
        return entries_[i].used && same_bits(entries_[i].key, key);
    }
    Value* found(int i) {
        entries_[last_].next = i;
        last_ = i;
        return &entries_[i].value;
    }

    Entry entries_[N];
    int last_ = 0;
    unsigned victim_ = 0;
};

// ---------------------------------------------------------------- the change log
// Slots of GLBASEVERTEX3F that may differ from the record installed last.
struct ChangeLog {
    std::int32_t count = 0;                     // slots in `list`
    std::uint8_t noted[MAXVERTEX3F + 1] = {};   // 1 for a slot in `list`
    std::int32_t list[MAXVERTEX3F + 1] = {};    // one spare: a note writes before it counts
};
INTERNAL extern ChangeLog g_log;

// Notes slots (1..10000) of the table that may have been written, one after
// another; the count is stored back when the notes go out of scope.
class SlotNotes {
public:
    SlotNotes() : count_(g_log.count) {}
    ~SlotNotes() { g_log.count = count_; }
    SlotNotes(const SlotNotes&) = delete;
    SlotNotes& operator=(const SlotNotes&) = delete;
    void operator()(std::int32_t slot) {
        // Without a branch: the slot is appended, and kept only if it is new.
        g_log.list[count_] = slot;
        count_ += g_log.noted[slot] ^ 1;
        g_log.noted[slot] = 1;
    }

private:
    std::int32_t count_;
};
inline void note_slot(std::int32_t slot) { SlotNotes{}(slot); }

// Bumped by everything that may change the table's recorded positions
// (GLVERT3FOFFSET); remembered scans are checked again after it moves.
INTERNAL extern std::uint64_t g_positions_epoch;
inline void note_positions() { ++g_positions_epoch; }

// The six arrays of GLBASEVERTEX3F := the record's (counters are the caller's).
void install(const TGLVERTEX3F& record);

// ---------------------------------------------------------------- remembered results
// Sixteen bytes as four 32-bit lanes of the compiler's vector registers.
using Lanes = std::uint32_t __attribute__((vector_size(16)));
inline Lanes lanes_at(const void* q) {
    Lanes l;
    std::memcpy(&l, q, sizeof l);
    return l;
}
inline Lanes lanes_of(float x, float y, float z) {
    return Lanes{std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                 std::bit_cast<std::uint32_t>(z), 0};
}
// True when the first three lanes of M (each all ones or all zeros) are ones.
inline bool first_three(Lanes m) {
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    const Halves h = reinterpret_cast<Halves>(m | Lanes{0, 0, 0, ~0u});
    return (h[0] & h[1]) == ~std::uint64_t{0};
}

// The inputs of one slot's transformation as lanes (the fourth lane of each
// is not looked at): the vertex given, then the slot's scale, translation,
// offset and angles.
struct VertexLanes {
    Lanes v, s, t, p, a;
};
// Slots 1..VERTEX_SLOTS remember their last inputs and result.
inline constexpr std::int32_t VERTEX_SLOTS = 64;
struct VertexMemo {
    VertexLanes in;
    TGLVECTOR out;
    bool valid = false;
};
INTERNAL extern VertexMemo g_vertices[VERTEX_SLOTS + 1];

// The result slot c (0..VERTEX_SLOTS) gave last time, when it saw the same
// inputs; else null.
inline const TGLVECTOR* remembered_vertex(std::int32_t c, const VertexLanes& in) {
    const VertexMemo& m = g_vertices[c];
    const Lanes same = (in.v == m.in.v) & (in.s == m.in.s) & (in.t == m.in.t) &
                       (in.p == m.in.p) & (in.a == m.in.a);
    return m.valid && first_three(same) ? &m.out : nullptr;
}
// Slot c's (1..VERTEX_SLOTS) result for IN.
inline void remember_vertex(std::int32_t c, const VertexLanes& in, const TGLVECTOR& out) {
    VertexMemo& m = g_vertices[c];
    m.in = in;
    m.out = out;
    m.valid = true;
}

// MATRIXEULERRAD(angles), built once per distinct triple of angles while it
// stays among the remembered ones.
const TGLBASEMATRIX& rotation(const TGLVECTOR& angles);

// Distance scans over at most SCAN_SLOTS slots, remembered by centre, radius
// and count while the recorded positions of those slots stay the same.
inline constexpr std::int32_t SCAN_SLOTS = 64;
template <std::size_t N>
struct Bytes {
    unsigned char b[N];
};

// A scan's centre, radius and count as 64-bit words, built in registers.
struct ScanKey {
    std::uint64_t xy, zr, maxnum;
    ScanKey(const TGLVECTOR& centre, float radius, std::int32_t n)
        : xy(std::uint64_t{std::bit_cast<std::uint32_t>(centre.X)} << 32 |
             std::bit_cast<std::uint32_t>(centre.Y)),
          zr(std::uint64_t{std::bit_cast<std::uint32_t>(centre.Z)} << 32 |
             std::bit_cast<std::uint32_t>(radius)),
          maxnum(static_cast<std::uint32_t>(n)) {}
    ScanKey() = default;
};
struct ScanFlags {
    bool flags[SCAN_SLOTS];
};
struct Scans {
    // The positions of slots 1..SCAN_SLOTS the remembered scans saw; they
    // equal the table's for slots 1..confirmed as of g_positions_epoch `epoch`.
    TGLVECTOR positions[SCAN_SLOTS] = {};
    std::uint64_t epoch = 0;
    std::int32_t confirmed = 0;
    Memo<ScanKey, ScanFlags, 128> memo;
};
INTERNAL extern Scans g_scans;

// FLAGS[0..maxnum) := REMEMBERED[0..maxnum), in whole groups, then the last
// group (overlapping what is done): flags past maxnum are not the scan's to
// write.
inline void copy_flags(bool* flags, const bool* remembered, std::int32_t maxnum) {
    const auto copy = [&](auto group) {
        constexpr std::int32_t n = sizeof group;
        for (std::int32_t k = 0; k + n <= maxnum; k += n) std::memcpy(flags + k, remembered + k, n);
        std::memcpy(flags + maxnum - n, remembered + maxnum - n, n);
    };
    if (maxnum >= 16) copy(Bytes<16>{});
    else if (maxnum >= 8) copy(Bytes<8>{});
    else std::memcpy(flags, remembered, static_cast<std::size_t>(maxnum));
}

// Makes the remembered positions of slots 1..maxnum those of the table,
// forgetting every scan if they were not.
void confirm_positions(std::int32_t maxnum);

// FLAGS[0..maxnum) := those of an earlier scan with this centre, radius and
// count, made while the recorded positions of slots 1..maxnum were what they
// are now, and true; else false (FLAGS untouched).
[[gnu::always_inline]] inline bool remembered_scan(bool* flags, const TGLVECTOR& centre,
                                                   float radius, std::int32_t maxnum) {
    if (maxnum > SCAN_SLOTS) return false;
    if (g_scans.epoch != g_positions_epoch || g_scans.confirmed < maxnum) confirm_positions(maxnum);
    const ScanFlags* f = g_scans.memo.find(ScanKey{centre, radius, maxnum});
    if (!f) return false;
    copy_flags(flags, f->flags, maxnum);
    return true;
}
// Remembers FLAGS[0..maxnum) for this scan (counts above SCAN_SLOTS are not).
void remember_scan(const TGLVECTOR& centre, float radius, std::int32_t maxnum, const bool* flags);

// Face normals: the FNORMAL values (x, y, z) of an earlier face with these
// nine coordinates, or null.
struct Face {
    double v[9];
};
const double* remembered_normal(const Face& face);
void remember_normal(const Face& face, const double (&normal)[3]);

}  // namespace kvx::geometry

#undef INTERNAL
