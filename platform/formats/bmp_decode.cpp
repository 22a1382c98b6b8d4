// The BMP decoder: headers, masks, colour table and the uncompressed pixel
// array of Windows BMP files, read through a bounded Reader.
// Depends on platform/formats/bmp_decode.h, runtime/ (File) and POSIX lseek.
#include "platform/formats/bmp_decode.h"

#include <unistd.h>

#include <cstring>
#include <limits>

namespace plat::bmp {

// ------------------------------------------------------------------ readers
bool MemoryReader::read(void* dst, std::size_t n) {
    // Comparing n against n_ - pos_ avoids forming pos_ + n, which could overflow; pos_ never
    // exceeds n_, so the subtraction cannot wrap.
    if (n > n_ - pos_) return false;
    // A zero-length read copies nothing, so dst may then be null.
    if (n > 0) std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return true;
}

bool MemoryReader::skip(std::uint64_t n) {
    // Once n is no more than the bytes remaining, it fits in size_t, so the cast below loses
    // nothing.
    if (n > n_ - pos_) return false;
    pos_ += static_cast<std::size_t>(n);
    return true;
}

// Size and position are captured once; the reader starts at the file's current offset rather than
// at 0, and if either value is negative or the offset lies past the end, ok_ stays false and every
// read and skip fails.
FileReader::FileReader(rt::File& f) : f_(f) {
    const long long s = f.size();
    const long long at = f.tell();
    ok_ = s >= 0 && at >= 0 && at <= s;
    if (ok_) {
        size_ = static_cast<std::uint64_t>(s);
        pos_ = static_cast<std::uint64_t>(at);
    }
}

bool FileReader::read(void* dst, std::size_t n) {
    if (!ok_ || n > remaining()) return false;
    const long long got = f_.read(dst, n);
    // A short read or an error poisons the reader: ok_ goes false and every later call fails.
    if (got < 0 || static_cast<std::uint64_t>(got) != n) {
        ok_ = false;
        return false;
    }
    pos_ += n;
    return true;
}

bool FileReader::skip(std::uint64_t n) {
    if (!ok_ || n > remaining()) return false;
    if (n == 0) return true;
    // The target cannot exceed size_ because n was checked against remaining(); the seek is
    // absolute, and any offset off_t cannot represent is refused.
    const std::uint64_t to = pos_ + n;
    if (to > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::lseek(f_.fd(), static_cast<off_t>(to), SEEK_SET) < 0) {
        ok_ = false;
        return false;
    }
    pos_ = to;
    return true;
}

// ------------------------------------------------------------------ headers
namespace {
std::uint16_t u16(const std::uint8_t* p) {
    // Little-endian, as in every BMP field.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t i32(const std::uint8_t* p) { return static_cast<std::int32_t>(u32(p)); }

bool known_header_size(std::uint32_t s) {
    return s == 12 || s == 40 || s == 52 || s == 56 || s == 108 || s == 124;
}
bool known_depth(std::uint32_t b) {
    return b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
}
}  // namespace

Status read_header(Reader& src, Info& out) {
    out = Info{};
    std::uint8_t fh[14];
    if (!src.read(fh, sizeof fh)) return Status::Truncated;
    // The first two bytes read little-endian must equal 0x4D42.
    if (u16(fh) != 0x4D42) return Status::NotBmp;
    const std::uint32_t off_bits = u32(fh + 10);

    // Sized for the largest known info header and zeroed, so fields past a shorter header read as
    // 0.
    std::uint8_t ih[124] = {};
    if (!src.read(ih, 4)) return Status::Truncated;
    const std::uint32_t hsize = u32(ih);
    if (!known_header_size(hsize)) return Status::BadHeader;
    // hsize is a known size of at least 12 here, so hsize - 4 cannot wrap.
    if (!src.read(ih + 4, hsize - 4)) return Status::Truncated;
    out.header_size = hsize;

    std::int64_t width = 0, height = 0;
    std::uint32_t planes = 0, bits = 0, compression = BI_RGB, clr_used = 0;
    std::size_t entry_size = 4;
    if (hsize == 12) {  // the core header: unsigned 16-bit sizes, 3-byte colours
        width = u16(ih + 4);
        height = u16(ih + 6);
        planes = u16(ih + 8);
        bits = u16(ih + 10);
        entry_size = 3;
    } else {
        width = i32(ih + 4);
        height = i32(ih + 8);
        planes = u16(ih + 12);
        bits = u16(ih + 14);
        compression = u32(ih + 16);
        clr_used = u32(ih + 32);
    }

    // INT32_MIN is refused because negating it for a top-down image would not fit in int32; a core
    // header's unsigned sizes can only fail here by being 0.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min() || planes != 1)
        return Status::BadGeometry;
    if (compression != BI_RGB && compression != BI_BITFIELDS && compression != BI_ALPHABITFIELDS)
        return Status::BadCompression;
    if (!known_depth(bits)) return Status::BadDepth;
    const bool bitfields = compression != BI_RGB;
    // Bit-field masks are accepted only at 16 or 32 bits per pixel.
    if (bitfields && bits != 16 && bits != 32) return Status::BadCompression;

    out.width = static_cast<std::int32_t>(width);
    out.top_down = height < 0;
    out.height = static_cast<std::int32_t>(height < 0 ? -height : height);
    out.planes = static_cast<std::uint16_t>(planes);
    out.bits = static_cast<std::uint16_t>(bits);
    // BI_ALPHABITFIELDS is stored as BI_BITFIELDS; the fourth mask carries the difference.
    out.compression = bitfields ? BI_BITFIELDS : BI_RGB;

    // Masks: in the header from 52 bytes up, else right after a 40-byte header.
    std::uint64_t mask_bytes = 0;
    if (bitfields) {
        if (hsize >= 52) {
            out.masks[0] = u32(ih + 40);
            out.masks[1] = u32(ih + 44);
            out.masks[2] = u32(ih + 48);
            if (hsize >= 56) out.masks[3] = u32(ih + 52);
        } else {
            // With a 40-byte header, the masks follow it as 3 or 4 dwords; e.g. BI_BITFIELDS reads
            // 12 bytes, putting the table start at 14 + 40 + 12 = 66.
            const std::size_t n = compression == BI_ALPHABITFIELDS ? 4 : 3;
            std::uint8_t m[16];
            if (!src.read(m, n * 4)) return Status::Truncated;
            for (std::size_t i = 0; i < n; ++i) out.masks[i] = u32(m + 4 * i);
            mask_bytes = n * 4;
        }
    } else if (bits == 16) {
        // Uncompressed 16-bit pixels use 5-5-5 masks; the top bit is unused.
        out.masks[0] = 0x7C00;
        out.masks[1] = 0x03E0;
        out.masks[2] = 0x001F;
    } else if (bits >= 24) {
        out.masks[0] = 0xFF0000;
        out.masks[1] = 0x00FF00;
        out.masks[2] = 0x0000FF;
    }

    // Colour table and the start of the pixel array.
    const std::uint64_t table_start = 14 + static_cast<std::uint64_t>(hsize) + mask_bytes;
    std::uint64_t table_entries = 0;
    if (bits <= 8) {
        const std::uint32_t full = 1u << bits;
        // A clr_used of 0, or one larger than the depth allows, means the full table; e.g. 4 bits
        // with clr_used 0 gives 16 entries, 64 bytes with 4-byte entries.
        table_entries = (clr_used == 0 || clr_used > full) ? full : clr_used;
        // colors is always the full 2^bits entries, zero-filled, so any pixel index finds a
        // defined entry even when fewer are read.
        out.colors.assign(full, RGBQUAD{0, 0, 0, 0});
    } else {
        table_entries = clr_used;  // an optional optimisation palette, skipped
    }
    const std::uint64_t table_end = table_start + table_entries * entry_size;
    // With no stated offset, the pixels are taken to start right after the table.
    if (off_bits == 0) {
        out.pixel_offset = table_end;
    } else {
        // An offset before the table start would point back into the headers or masks.
        if (off_bits < table_start) return Status::BadHeader;
        out.pixel_offset = off_bits;
    }
    if (bits <= 8) {
        // A pixel offset inside the table cuts the table short.
        std::uint64_t n = table_entries;
        // E.g. an 8-bit file with a 40-byte header starts its table at 54 and ends it at 1078; an
        // offset of 118 reads only (118 - 54) / 4 = 16 entries.
        if (out.pixel_offset < table_end) n = (out.pixel_offset - table_start) / entry_size;
        std::uint8_t e[4] = {0, 0, 0, 0};
        for (std::uint64_t i = 0; i < n; ++i) {
            if (!src.read(e, entry_size)) return Status::Truncated;
            out.colors[static_cast<std::size_t>(i)] = RGBQUAD{e[0], e[1], e[2], entry_size == 4 ? e[3] : BYTE{0}};
        }
    }

    // Sizes: a row fits in 32-bit signed arithmetic, the array in 64 bits.
    const std::int64_t stride = ((width * static_cast<std::int64_t>(bits) + 31) / 32) * 4;
    // Rows pad to 4 bytes: width 3 at 24 bits gives ((72 + 31) / 32) * 4 = 12 bytes; width fits
    // int32, so width * bits cannot overflow int64.
    if (stride > std::numeric_limits<std::int32_t>::max()) return Status::TooLarge;
    out.stride = static_cast<std::int32_t>(stride);
    std::uint64_t total = 0;
    // Capping the array at half of size_t's range leaves room for a caller's own arithmetic on it.
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(stride), static_cast<std::uint64_t>(out.height), &total) ||
        total > std::numeric_limits<std::size_t>::max() / 2)
        return Status::TooLarge;
    out.pixel_bytes = total;

    // The source must hold the whole pixel array before anything is allocated.
    if (out.pixel_offset < src.position()) return Status::BadHeader;
    // The whole pixel array must lie inside the source before any caller allocates for it; the
    // subtraction form cannot overflow.
    if (out.pixel_offset > src.size() || total > src.size() - out.pixel_offset) return Status::Truncated;
    // Skips any gap between the table and the pixels, leaving src at the array's first byte.
    if (!src.skip(out.pixel_offset - src.position())) return Status::Truncated;
    return Status::Ok;
}

Status read_pixels(Reader& src, const Info& info, std::uint8_t* dst) {
    if (info.pixel_bytes > std::numeric_limits<std::size_t>::max()) return Status::TooLarge;
    return src.read(dst, static_cast<std::size_t>(info.pixel_bytes)) ? Status::Ok : Status::Truncated;
}

const char* status_text(Status s) {
    switch (s) {
    case Status::Ok: return "ok";
    case Status::Truncated: return "the file is shorter than its headers promise";
    case Status::NotBmp: return "not a BMP file";
    case Status::BadHeader: return "unknown or inconsistent info header";
    case Status::BadGeometry: return "bad width, height or planes";
    case Status::BadDepth: return "unsupported bits per pixel";
    case Status::BadCompression: return "unsupported compression";
    case Status::TooLarge: return "image too large";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

}  // namespace plat::bmp
