// BMP and TGA fixture writers (see image_writers.h).
#include "tests/support/image_writers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <filesystem>
#include <system_error>

namespace fixtures {

namespace {
// Little-endian, low byte first: 0x1234 gives 34 12; bits of v above 16 are dropped.
void add16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Two halves, low half first: 0x11223344 gives 44 33 22 11.
void add32(Bytes& b, std::uint32_t v) {
    add16(b, v & 0xFFFF);
    add16(b, v >> 16);
}
}  // namespace

// Bits rounded up to whole bytes: width 3 at 4 bits is 12 bits, (12 + 7) / 8 = 2 bytes.
std::size_t row_bytes(std::int32_t width, int bits) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 7) / 8;
}
// Rounded up to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3 words = 12
// bytes; width 5 at 1 bit gives 4.
std::size_t padded_row_bytes(std::int32_t width, int bits) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

Bytes bmp_padded_rows(const Bmp& s) {
    const std::size_t rb = row_bytes(s.width, s.bits), pb = padded_row_bytes(s.width, s.bits);
    Bytes out;
    // Only whole rows are copied, so a trailing partial row in s.rows is dropped; rb > 0 keeps a
    // zero width or depth from looping forever.
    for (std::size_t at = 0; at + rb <= s.rows.size() && rb > 0; at += rb) {
        out.insert(out.end(), s.rows.begin() + static_cast<std::ptrdiff_t>(at),
                   s.rows.begin() + static_cast<std::ptrdiff_t>(at + rb));
        out.insert(out.end(), pb - rb, 0);
    }
    return out;
}

Bmp bmp24(std::int32_t w, std::int32_t h, const std::function<std::uint32_t(int, int)>& colour) {
    Bmp b;
    b.width = w;
    b.height = h;
    b.bits = 24;
    // Stored row k holds picture row h - 1 - k: with h = 3, stored row 0 is y = 2.
    for (int k = 0; k < h; ++k) {  // bottom row first
        const int y = h - 1 - k;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colour(x, y);
            // The low byte of 0x00RRGGBB goes first, giving blue, green, red on disk.
            b.rows.push_back(static_cast<std::uint8_t>(c));
            b.rows.push_back(static_cast<std::uint8_t>(c >> 8));
            b.rows.push_back(static_cast<std::uint8_t>(c >> 16));
        }
    }
    return b;
}

Bmp patterned_bmp(std::int32_t w, std::int32_t h, std::uint16_t bits) {
    Bmp s;
    s.width = w;
    s.height = h;
    s.bits = bits;
    s.rows.resize(row_bytes(w, bits) * static_cast<std::size_t>(h));
    // Truncated to a byte: byte 0 is 3, byte 1 is 34, byte 9 is 282 mod 256 = 26.
    for (std::size_t i = 0; i < s.rows.size(); ++i) s.rows[i] = static_cast<std::uint8_t>(i * 31 + 3);
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i)
            s.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i ^ 0x5A), 7, 0});
    return s;
}

Bytes bmp_file(const Bmp& s) {
    const bool core = s.header_size == 12;
    // Masks follow the header only for a 40-byte header with compression 3 or 6: three masks (12
    // bytes), or four (16) with write_alpha_mask or compression 6.
    const bool outside_masks = s.header_size == 40 && (s.compression == 3 || s.compression == 6);
    const std::size_t mask_bytes = outside_masks ? (s.write_alpha_mask || s.compression == 6 ? 16 : 12) : 0;
    const std::size_t entry = core ? 3 : 4;
    const std::size_t table = s.palette.size() * entry;
    // 14-byte file header, then info header, outside masks and colour table: a 40-byte header with
    // 256 four-byte entries gives 14 + 40 + 1024 = 1078.
    const std::size_t header_end = 14 + static_cast<std::size_t>(s.header_size) + mask_bytes + table;
    // A given offset is written as is; when it is below header_end nothing is padded, so the
    // pixels still start at header_end.
    const std::uint32_t off = s.off_bits < 0 ? static_cast<std::uint32_t>(header_end)
                                             : static_cast<std::uint32_t>(s.off_bits);
    const Bytes pixels = bmp_padded_rows(s);

    Bytes b;
    b.push_back(static_cast<std::uint8_t>(s.magic[0]));
    b.push_back(static_cast<std::uint8_t>(s.magic[1]));
    // The size counts header_end, pixels and trailer, not the zeros added to reach a larger
    // off_bits.
    add32(b, static_cast<std::uint32_t>(header_end + pixels.size() + s.trailer.size()));
    add32(b, 0);
    add32(b, off);

    const std::size_t info_at = b.size();
    add32(b, s.header_size);
    // The core header holds width and height in 16 bits each and has no negative height, so
    // top_down is ignored here.
    if (core) {
        add16(b, static_cast<std::uint32_t>(s.width));
        add16(b, static_cast<std::uint32_t>(s.height));
        add16(b, s.planes);
        add16(b, s.bits);
    } else {
        add32(b, static_cast<std::uint32_t>(s.width));
        // A top-down file stores the height negated, cast to its two's-complement bits.
        add32(b, static_cast<std::uint32_t>(s.top_down ? -s.height : s.height));
        add16(b, s.planes);
        add16(b, s.bits);
        add32(b, s.compression);
        // Image size is the padded pixel array; the next two fields are the resolution in pixels
        // per metre.
        add32(b, static_cast<std::uint32_t>(pixels.size()));
        add32(b, 2835);
        add32(b, 2835);
        add32(b, s.clr_used);
        add32(b, 0);
        // Masks go inside the header only where it has room: 40 bytes are written so far, so a
        // 52-byte header takes three masks, 56 and more take four, 40 takes none.
        for (std::size_t i = 0; i < 4 && b.size() - info_at + 4 <= s.header_size; ++i) add32(b, s.masks[i]);
        // Only written when it fits, which a 108-byte header reaches after the four masks at byte
        // 56.
        if (s.header_size >= 108 && b.size() - info_at + 4 <= s.header_size) add32(b, 0x73524742);  // 'sRGB'
    }
    // Whatever else the header size claims is zero (colour space, gamma, ...).
    while (b.size() - info_at < s.header_size) b.push_back(0);
    if (outside_masks) {
        for (std::size_t i = 0; i < mask_bytes / 4; ++i) add32(b, s.masks[i]);
    }
    // Core entries are 3 bytes: the reserved byte is left out.
    for (const Bgra& c : s.palette) {
        b.push_back(c.b);
        b.push_back(c.g);
        b.push_back(c.r);
        if (!core) b.push_back(c.a);
    }
    while (b.size() < off) b.push_back(0);
    b.insert(b.end(), pixels.begin(), pixels.end());
    b.insert(b.end(), s.trailer.begin(), s.trailer.end());
    return b;
}

// Only byte 2 of the default header changes; the descriptor stays 0.
Tga make_tga(std::uint8_t type, std::uint16_t w, std::uint16_t h, std::uint8_t bpp, Bytes data) {
    Tga t;
    t.head[2] = type;
    t.width = w;
    t.height = h;
    t.bpp = bpp;
    t.data = std::move(data);
    return t;
}

Bytes tga_file(const Tga& s) {
    // 12 header bytes plus width, height, depth and descriptor make the 18-byte header before the
    // data.
    Bytes b(s.head.begin(), s.head.end());
    add16(b, s.width);
    add16(b, s.height);
    b.push_back(s.bpp);
    b.push_back(s.descriptor);
    b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

// bpp is bytes per pixel here. A run packet's header is 127 + run, so run 2 gives 129 and run 128
// gives 255.
Bytes tga_rle_encode(const std::uint8_t* data, std::size_t pixels, int bpp) {
    const auto n = static_cast<std::size_t>(bpp);
    auto same = [&](std::size_t i, std::size_t j) { return std::memcmp(data + i * n, data + j * n, n) == 0; };
    Bytes out;
    std::size_t i = 0;
    while (i < pixels) {
        std::size_t run = 1;
        while (i + run < pixels && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(127 + run));
            out.insert(out.end(), data + i * n, data + (i + 1) * n);
            i += run;
            continue;
        }
        // Raw packet: up to the next pair of equal pixels.
        std::size_t raw = 1;
        while (i + raw < pixels && raw < 128 && !(i + raw + 1 < pixels && same(i + raw, i + raw + 1))) ++raw;
        // A raw packet stops before a pixel that starts an equal pair: for A B C C it holds A B
        // (header 1), then C C becomes a run (header 129).
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        out.insert(out.end(), data + i * n, data + (i + raw) * n);
        i += raw;
    }
    return out;
}

bool write_file(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // An empty vector skips fwrite; the fclose result also counts, so errors from flushing
    // buffered bytes are reported.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// at() throws std::out_of_range for a position past the end instead of growing the file.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// mkdtemp replaces XXXXXX in place in the string's own buffer; an empty string means it failed.
std::string make_temp_dir(const char* tag) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string("kvx-") + tag + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) return {};
    return tmpl;
}

void remove_tree(const std::string& dir) {
    std::error_code ec;
    // Errors are swallowed through ec; an empty name, as a failed make_temp_dir returns, is
    // skipped.
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

}  // namespace fixtures
