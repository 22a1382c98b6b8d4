// Writes the seed corpora of the texture fuzzers with the tests' fixture
// writers: fuzz_texture_seeds <dir> makes <dir>/bmp and <dir>/tga.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/image_writers.h"

using fixtures::Bmp;
using fixtures::Bytes;
using fixtures::Tga;
using fixtures::patterned_bmp;

namespace {
// Builds a TGA fixture of w x h pixels at bpp bits: the raw buffer is w*h*(bpp/8) bytes, so 5 x 3
// at 24 bpp gives 45 bytes, 15 pixels; the RLE type gets those bytes encoded as px.size()/(bpp/8)
// pixels of bpp/8 bytes each.
Tga tga(std::uint8_t type, std::uint16_t w, std::uint16_t h, std::uint8_t bpp) {
    Bytes px(static_cast<std::size_t>(w) * h * (bpp / 8));
    // Byte i is (i / 7) * 3 truncated to eight bits, so bytes 0-6 are 0, 7-13 are 3, and so on,
    // wrapping after byte 595.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i / 7) * 3);
    return fixtures::make_tga(type, w, h, bpp,
                              type == fixtures::TGA_RLE
                                  ? fixtures::tga_rle_encode(px.data(), px.size() / (bpp / 8), bpp / 8)
                                  : px);
}
}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the corpus directory; anything else exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    std::filesystem::create_directories(root + "/bmp");
    std::filesystem::create_directories(root + "/tga");
    int n = 0;
    // n counts every seed attempted, including one whose write failed and was reported with
    // perror.
    auto put = [&](const std::string& sub, const std::string& name, const Bytes& b) {
        if (!fixtures::write_file(root + "/" + sub + "/" + name, b)) std::perror(name.c_str());
        ++n;
    };
    // For each bit depth, one bottom-up 5 x 3 bitmap and one top-down 3 x 2 bitmap.
    for (std::uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        put("bmp", "d" + std::to_string(bits) + ".bmp", fixtures::bmp_file(patterned_bmp(5, 3, bits)));
        Bmp td = patterned_bmp(3, 2, bits);
        td.top_down = true;
        put("bmp", "td" + std::to_string(bits) + ".bmp", fixtures::bmp_file(td));
    }
    for (std::uint32_t hs : {12u, 52u, 56u, 108u, 124u}) {
        // The 12-byte header gets an 8-bit image, every larger header a 24-bit one.
        Bmp s = patterned_bmp(4, 2, hs == 12 ? 8 : 24);
        s.header_size = hs;
        put("bmp", "h" + std::to_string(hs) + ".bmp", fixtures::bmp_file(s));
    }
    Bmp bf = patterned_bmp(3, 3, 16);
    // Compression 3 takes its channel layout from masks; here five, six and five bits with no
    // alpha mask.
    bf.compression = 3;
    bf.masks = {0xF800, 0x7E0, 0x1F, 0};
    put("bmp", "bitfields16.bmp", fixtures::bmp_file(bf));
    Bmp bf32 = patterned_bmp(2, 2, 32);
    bf32.compression = 3;
    bf32.header_size = 56;
    bf32.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    put("bmp", "bitfields32.bmp", fixtures::bmp_file(bf32));
    Bmp few = patterned_bmp(4, 2, 8);
    // The palette is cut to five entries and clr_used says five, below the 256 an 8-bit image
    // could index.
    few.palette.resize(5);
    few.clr_used = 5;
    put("bmp", "clrused.bmp", fixtures::bmp_file(few));
    Bmp rle = patterned_bmp(4, 2, 8);
    rle.compression = 1;
    put("bmp", "rle8.bmp", fixtures::bmp_file(rle));

    // Both TGA types at 24 and 32 bits give four tags, each written as a 5 x 3 and a 130 x 2
    // image.
    for (std::uint8_t type : {fixtures::TGA_UNCOMPRESSED, fixtures::TGA_RLE})
        for (std::uint8_t bpp : {24, 32}) {
            const std::string tag = std::to_string(type) + "_" + std::to_string(bpp);
            put("tga", "small" + tag + ".tga", fixtures::tga_file(tga(type, 5, 3, bpp)));
            put("tga", "wide" + tag + ".tga", fixtures::tga_file(tga(type, 130, 2, bpp)));
        }
    // A few run-length packets under a header that declares 12037 x 64771
    // pixels (3.1 GB): replayed with a memory limit, it fails the replay if
    // the reader ever reserves the declared size again.
    Bytes runs;
    for (int i = 0; i < 12; ++i) runs.insert(runs.end(), {0xFF, 1, 2, 3, 4});
    runs.insert(runs.end(), {0x80, 9});
    put("tga", "rle_declares_gigabytes.tga",
        fixtures::tga_file(fixtures::make_tga(fixtures::TGA_RLE, 12037, 64771, 32, runs)));
    std::printf("%d seeds in %s\n", n, root.c_str());
    return 0;
}
