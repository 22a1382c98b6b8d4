// The TGA reader: decoded pixels of uncompressed and run-length files, and
// exactly one message (with its caption) for every way a file can be wrong.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Kalvox/KvxTextures.h"
#include "platform/seams.h"
#include "platform/win.h"
#include "tests/support/image_writers.h"

using fixtures::Bytes;
using fixtures::Tga;

namespace {

// Builds an image record from the header fields and the bytes that follow the headers;
// fixtures::tga_file turns the record into the file's bytes, and fields such as the descriptor can
// be changed on the record before that.
Tga tga(std::uint8_t type, std::uint16_t w, std::uint16_t h, std::uint8_t bpp, Bytes data) {
    return fixtures::make_tga(type, w, h, bpp, std::move(data));
}

// Concatenates `unit` `times` times; zero times gives an empty buffer, and repeat({30, 20, 10}, 4)
// gives 12 bytes, four 24-bit pixels.
Bytes repeat(const Bytes& unit, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// `a` is taken by value, so the caller's buffer is left as it was and the joined copy comes back.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The two image types the reader accepts, kept in byte 2 of the header, as the "type_3_grey" row
// and the header check after the long-path load show.
constexpr std::uint8_t U = fixtures::TGA_UNCOMPRESSED;
constexpr std::uint8_t C = fixtures::TGA_RLE;

// One row of the table below: the bytes written to t.tga and either the single message box
// expected or the decoded pixels expected.
struct Case {
    const char* name;
    Bytes file;            // empty with missing = true: no file at all
    const char* message;   // nullptr: the load succeeds
    const char* caption;
    Bytes pixels;          // expected IMAGEDATA on success
    // Only the 32-bit success rows change this; the failing rows never read it.
    std::uint32_t bpp = 24;
    bool missing = false;
};

// Inclusive at both ends: seq(1, 12) is the 12 bytes of a 2 by 2 image of 3-byte pixels.
Bytes seq(int from, int to) {
    Bytes b;
    for (int i = from; i <= to; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return b;
}

std::vector<Case> cases() {
    std::vector<Case> v;
    // The reader swaps the first and third byte of each pixel, so the file's 1, 2, 3 comes out as
    // 3, 2, 1.
    const Bytes two_by_two = fixtures::tga_file(tga(U, 2, 2, 24, seq(1, 12)));
    const Bytes swapped_2x2 = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    v.push_back({"uncompressed_24", two_by_two, nullptr, nullptr, swapped_2x2});
    Tga desc = tga(U, 2, 2, 24, seq(1, 12));
    // Bit 0x20 of the descriptor marks a top-left origin; the pixels come out in the same order as
    // without it, so the reader does not reorder rows by this bit.
    desc.descriptor = 0x20;
    v.push_back({"descriptor_top_left_ignored", fixtures::tga_file(desc), nullptr, nullptr, swapped_2x2});
    // With 4 bytes per pixel the fourth byte stays in place: 1, 2, 3, 4 becomes 3, 2, 1, 4.
    v.push_back({"uncompressed_32_keeps_alpha", fixtures::tga_file(tga(U, 1, 2, 32, seq(1, 8))), nullptr, nullptr,
                 {3, 2, 1, 4, 7, 6, 5, 8}, 32});
    // Bytes after the last pixel are never read, so the load still succeeds.
    v.push_back({"uncompressed_bytes_after_the_end", cat(two_by_two, {0xEE, 0xEE, 0xEE}), nullptr, nullptr,
                 swapped_2x2});
    // A packet header with the high bit set is a run: 0x83 is 3 + 1 = 4 copies of the one pixel
    // that follows.
    v.push_back({"rle_run_0x83", fixtures::tga_file(tga(C, 4, 1, 24, {0x83, 10, 20, 30})), nullptr, nullptr,
                 repeat({30, 20, 10}, 4)});
    // Without the high bit the header is a raw packet of header + 1 pixels: 127 carries 128 pixels
    // of 3 bytes each, 384 bytes.
    v.push_back({"rle_raw_127_carries_128", fixtures::tga_file(tga(C, 128, 1, 24, cat({127}, repeat({1, 2, 3}, 128)))),
                 nullptr, nullptr, repeat({3, 2, 1}, 128)});
    // 255 is a run of 128 and 128 (0x80) a run of 1, filling the 129 pixels of the single row.
    v.push_back({"rle_runs_255_and_128", fixtures::tga_file(tga(C, 129, 1, 32, {255, 1, 2, 3, 4, 128, 5, 6, 7, 8})),
                 nullptr, nullptr, cat(repeat({3, 2, 1, 4}, 128), {7, 6, 5, 8}), 32});
    // A raw packet running from the first row into the second, then a run.
    v.push_back({"rle_packets_cross_rows",
                 fixtures::tga_file(tga(C, 2, 2, 24, {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x80, 10, 11, 12})), nullptr,
                 nullptr, swapped_2x2});
    // The run of 2 fills the 2 by 1 image, so the packet 0x85, 9 after it is left unread.
    v.push_back({"rle_exact_end_then_bytes", fixtures::tga_file(tga(C, 2, 1, 24, {0x81, 1, 2, 3, 0x85, 9})), nullptr,
                 nullptr, {3, 2, 1, 3, 2, 1}});

    // With missing set the test writes no file, so opening the path fails.
    v.push_back({"missing_file", {}, "Could not open texture file", "ERROR", {}, 24, true});
    // Eleven bytes are one short of the 12-byte file header.
    v.push_back({"eleven_bytes", Bytes(two_by_two.begin(), two_by_two.begin() + 11), "Could not read file header",
                 "ERROR", {}});
    // The whole file header but none of the info header that follows it.
    v.push_back({"only_the_12_header_bytes", Bytes(two_by_two.begin(), two_by_two.begin() + 12),
                 "Could not read info header", "ERROR", {}});
    // Each row patches one byte of the good file: the type at byte 2, the ID length at byte 0, the
    // x origin at byte 8; all four give the same type message and caption.
    for (auto [name, at, val] : {std::tuple{"type_3_grey", 2, 3}, std::tuple{"type_1_colour_mapped", 2, 1},
                                 std::tuple{"image_id_length_1", 0, 1}, std::tuple{"x_origin_5", 8, 5}}) {
        Bytes b = two_by_two;
        b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(val);
        v.push_back({name, b, "TGA file be type 2 or type 10", "Invalid Image", {}});
    }
    // Only 24 and 32 bits per pixel load; 16 bits is refused before any pixel data is read, and
    // the 8-bit row shows the same for a run-length file.
    v.push_back({"depth_16", fixtures::tga_file(tga(U, 2, 2, 16, seq(1, 8))), "Invalid texture information", "ERROR", {}});
    v.push_back({"depth_8_rle", fixtures::tga_file(tga(C, 2, 2, 8, {0x83, 1})), "Invalid texture information", "ERROR", {}});
    // A zero width or height is refused with the same message as a bad depth.
    v.push_back({"width_0", fixtures::tga_file(tga(U, 0, 2, 24, {})), "Invalid texture information", "ERROR", {}});
    v.push_back({"height_0", fixtures::tga_file(tga(C, 2, 0, 32, {})), "Invalid texture information", "ERROR", {}});
    // Twelve pixel bytes are needed and eleven are present.
    v.push_back({"uncompressed_one_byte_short", Bytes(two_by_two.begin(), two_by_two.end() - 1),
                 "Could not read image data", "ERROR", {}});
    // 20000 by 20000 by 3 declares 1,200,000,000 bytes while the file holds 30; the message is the
    // read failure, not the allocation one.
    v.push_back({"uncompressed_claims_far_more", fixtures::tga_file(tga(U, 20000, 20000, 24, seq(1, 30))),
                 "Could not read image data", "ERROR", {}});
    // 65535 by 16384 by 3 is 3,221,176,320 bytes, and this size is refused as an allocation
    // failure.
    v.push_back({"uncompressed_beyond_one_block_read", fixtures::tga_file(tga(U, 65535, 16384, 24, {})),
                 "Could not allocate memory for image", "ERROR", {}});
    // 65535 by 65535 by 4 is 17,179,344,900 bytes, more than 2^32 (4,294,967,296).
    v.push_back({"size_beyond_32_bits", fixtures::tga_file(tga(C, 65535, 65535, 32, {})),
                 "Could not allocate memory for image", "ERROR", {}});
    // The run of 2 covers half of the 4 pixels; the next packet header is missing.
    v.push_back({"rle_ends_after_a_packet", fixtures::tga_file(tga(C, 2, 2, 24, {0x81, 1, 2, 3})),
                 "Could not read RLE header", "ERROR", {}});
    // The raw header 0x01 announces 2 pixels, 6 bytes, of which only 4 are present.
    v.push_back({"rle_ends_inside_raw_packet", fixtures::tga_file(tga(C, 2, 2, 24, {0x01, 1, 2, 3, 4})),
                 "Could not read image data", "ERROR", {}});
    // A run header with no pixel after it gets a different message from a raw packet cut short.
    v.push_back({"rle_ends_after_run_header", fixtures::tga_file(tga(C, 2, 2, 24, {0x81})),
                 "Could not read from file", "ERROR", {}});
    // 0x84 is a run of 5 where 4 pixels remain; the 32-bit and 24-bit rows give the same message.
    v.push_back({"rle_run_of_5_in_4_pixels_32", fixtures::tga_file(tga(C, 2, 2, 32, {0x84, 1, 2, 3, 4})),
                 "Too many pixels read", "ERROR", {}});
    v.push_back({"rle_run_of_5_in_4_pixels_24", fixtures::tga_file(tga(C, 2, 2, 24, {0x84, 1, 2, 3})),
                 "Too many pixels read", "ERROR", {}});
    // Header 2 announces 3 raw pixels for a 2 by 1 image, and all 9 bytes are present.
    v.push_back({"rle_raw_packet_past_the_end", fixtures::tga_file(tga(C, 2, 1, 24, cat({2}, seq(1, 9)))),
                 "Too many pixels read", "ERROR", {}});
    // A few packets that declare a huge image: refused where the file ends,
    // without reserving the image's gigabytes (see TgaReaderMemory).
    v.push_back({"rle_declares_far_more_than_it_holds",
                 fixtures::tga_file(tga(C, 12037, 64771, 32, cat(repeat({0xFF, 1, 2, 3, 4}, 12), {0x80, 9}))),
                 "Could not read from file", "ERROR", {}});
    // 0x7F announces 128 raw pixels, 384 bytes, where 3 are present; the message is the read
    // failure although the image declares 4000 by 4000 by 3 = 48,000,000 bytes.
    v.push_back({"rle_declares_more_ends_inside_raw_packet",
                 fixtures::tga_file(tga(C, 4000, 4000, 24, {0x7F, 1, 2, 3})), "Could not read image data", "ERROR",
                 {}});
    // 0xFF is a run of 128 whose pixel bytes are missing.
    v.push_back({"rle_declares_more_ends_after_run_header", fixtures::tga_file(tga(C, 4000, 4000, 24, {0xFF})),
                 "Could not read from file", "ERROR", {}});
    // The surplus pixel is read before it is found to be surplus.
    v.push_back({"rle_raw_packet_past_the_end_cut_short", fixtures::tga_file(tga(C, 2, 1, 24, cat({2}, seq(1, 7)))),
                 "Could not read image data", "ERROR", {}});
    return v;
}

// Each case gets its own temporary directory; boxes are answered with IDOK and the record is
// cleared, so only this load's boxes are counted.
class TgaReader : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        dir_ = fixtures::make_temp_dir("tga");
        plat::seams::answer_message_boxes(plat::IDOK);
        plat::seams::clear_recorded_boxes();
    }
    // Box answering stops before the directory is removed, the reverse of SetUp.
    void TearDown() override {
        plat::seams::stop_answering_message_boxes();
        fixtures::remove_tree(dir_);
    }
    std::string dir_;
};

}  // namespace

TEST_P(TgaReader, DecodesOrShowsOneMessage) {
    const Case& c = GetParam();
    const std::string path = dir_ + "/t.tga";
    if (!c.missing) {
        ASSERT_TRUE(fixtures::write_file(path, c.file));
    }

    // TEXID is preset to 77 to show the loader leaves it alone on success and on failure.
    kvx::TGATEXTURE t{};
    t.TEXID = 77;
    const bool ok = kvx::LOADTGA(t, path.c_str());
    // The reader's shared stream is expected closed after every outcome, so one load cannot leave
    // a file open for the next.
    EXPECT_FALSE(kvx::FTGA.is_open());
    EXPECT_EQ(t.TEXID, 77u);
    const auto& boxes = plat::seams::recorded_boxes();
    if (c.message == nullptr) {
        ASSERT_TRUE(ok);
        EXPECT_TRUE(boxes.empty());
        ASSERT_NE(t.IMAGEDATA, nullptr);
        EXPECT_EQ(t.BPP, c.bpp);
        EXPECT_EQ(t.TYP, c.bpp == 24 ? static_cast<std::uint32_t>(GL_RGB) : static_cast<std::uint32_t>(GL_RGBA));
        // Exactly WIDTH * HEIGHT * BPP / 8 bytes are compared: 12 for a 2 by 2 24-bit image.
        EXPECT_EQ(Bytes(t.IMAGEDATA, t.IMAGEDATA + t.WIDTH * t.HEIGHT * t.BPP / 8), c.pixels);
        // The caller owns the pixel buffer and releases it with std::free.
        std::free(t.IMAGEDATA);
    } else {
        EXPECT_FALSE(ok);
        // One failure gives exactly one box, with style MB_OK.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].style, plat::MB_OK);
    }
}

// Each instance is named after its row, so a failure names the file case.
INSTANTIATE_TEST_SUITE_P(Files, TgaReader, ::testing::ValuesIn(cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// A named pipe without a writer and a device cannot be opened as texture
// files: one message, at once.
TEST(TgaReaderState, PipesAndDevicesCannotBeOpened) {
    const std::string dir = fixtures::make_temp_dir("tga-pipe");
    const std::string fifo = dir + "/grass.tga";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    plat::seams::answer_message_boxes(plat::IDOK);
    // If opening the FIFO blocked waiting for a writer, SIGALRM would end the test process after
    // 60 seconds instead of hanging it.
    alarm(60);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        // Cleared on each pass so each path is checked for its own single box.
        plat::seams::clear_recorded_boxes();
        kvx::TGATEXTURE t{};
        EXPECT_FALSE(kvx::LOADTGA(t, path.c_str())) << path;
        const auto& boxes = plat::seams::recorded_boxes();
        ASSERT_EQ(boxes.size(), 1u) << path;
        EXPECT_EQ(boxes[0].text, "Could not open texture file");
    }
    // Both paths were refused without blocking, so the alarm is cancelled.
    alarm(0);
    plat::seams::stop_answering_message_boxes();
    fixtures::remove_tree(dir);
}

TEST(TgaReaderState, KeepsTheLastHeadersAndUsesTheWholeFileName) {
    // A path well beyond 255 characters.
    std::string dir = fixtures::make_temp_dir("tga-long");
    std::string deep = dir;
    // Three nested directories of 120 characters each push the path past 360 characters.
    for (int i = 0; i < 3; ++i) deep += "/" + std::string(120, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const std::string path = deep + "/picture.tga";
    ASSERT_GT(path.size(), 360u);
    // A 3 by 1 run-length image at 32 bits: 0x82 is one run of 3 pixels.
    ASSERT_TRUE(fixtures::write_file(path, fixtures::tga_file(tga(C, 3, 1, 32, {0x82, 1, 2, 3, 4}))));

    plat::seams::answer_message_boxes(plat::IDOK);
    plat::seams::clear_recorded_boxes();
    kvx::TGATEXTURE t{};
    ASSERT_TRUE(kvx::LOADTGA(t, path.c_str()));
    EXPECT_TRUE(plat::seams::recorded_boxes().empty());
    std::free(t.IMAGEDATA);
    // After a load the reader's globals still hold that file's headers: byte 2 is the run-length
    // type 10, and IMAGESIZE is 3 * 1 * 4 = 12 bytes.
    EXPECT_EQ(kvx::TGAHEADER.HEADER[2], 10);
    EXPECT_EQ(kvx::TGA.WIDTH, 3u);
    EXPECT_EQ(kvx::TGA.HEIGH, 1u);
    EXPECT_EQ(kvx::TGA.BPP, 32u);
    EXPECT_EQ(kvx::TGA.BYTESPERPIXEL, 4u);
    EXPECT_EQ(kvx::TGA.IMAGESIZE, 12u);
    plat::seams::stop_answering_message_boxes();
    fixtures::remove_tree(dir);
}

// Memory is bounded by what a file holds: under an address-space limit a
// run-length file declaring gigabytes is refused as damaged (not as too large
// for memory), while an honest file of a 64 MiB image still loads.
#if defined(__SANITIZE_ADDRESS__)
#define KVX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The clang route to the same sanitizer check.
#define KVX_TEST_ASAN 1
#endif
#endif

#ifndef KVX_TEST_ASAN
namespace {
// The process's address-space size in bytes, from /proc.
unsigned long long address_space_bytes() {
    // The first field of /proc/self/statm is the total program size in pages.
    std::ifstream in("/proc/self/statm");
    unsigned long long pages = 0;
    in >> pages;
    return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

// Loads `file` with at most `headroom` more bytes of address space and writes
// "OK" or the message shown to standard error.
void load_limited(const Bytes& file, unsigned long long headroom) {
    const std::string dir = fixtures::make_temp_dir("tga-mem");
    const std::string path = dir + "/t.tga";
    // Exit codes 3 and 4 mark a failed setup; they differ from the 0 the test expects.
    if (!fixtures::write_file(path, file)) std::exit(3);
    plat::seams::answer_message_boxes(plat::IDOK);
    plat::seams::clear_recorded_boxes();
    // The limit is the current address space plus headroom, so an allocation larger than the
    // headroom fails.
    const rlim_t limit = address_space_bytes() + headroom;
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) std::exit(4);
    kvx::TGATEXTURE t{};
    const bool ok = kvx::LOADTGA(t, path.c_str());
    const auto& boxes = plat::seams::recorded_boxes();
    // One line: OK on success, otherwise the first box's text, or "no message" if the loader
    // failed without a box.
    std::fprintf(stderr, "%s\n", ok ? "OK" : boxes.empty() ? "no message" : boxes[0].text.c_str());
    // Always exit 0, so the test matches on the printed lines alone.
    std::exit(0);
}
}  // namespace
#endif

// Each load runs in a child process through EXPECT_EXIT, so the address-space limit set there
// never reaches the test process.
TEST(TgaReaderMemory, DeclaredSizeBeyondTheFileIsRefusedBeforeAllocating) {
#ifdef KVX_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory: no address-space limit";
#else
    // 256 MiB: more than the honest image's 64 MiB, far less than the hostile file's declared 3.1
    // GB.
    constexpr unsigned long long headroom = 256ull << 20;
    // 80 bytes declaring 12037 x 64771 pixels of 4 bytes (3.1 GB).
    const Bytes hostile =
        fixtures::tga_file(tga(C, 12037, 64771, 32, cat(repeat({0xFF, 1, 2, 3, 4}, 12), {0x80, 9})));
    // The reader names the file on standard error first; the box's text comes last.
    EXPECT_EXIT(load_limited(hostile, headroom), ::testing::ExitedWithCode(0),
                "^kvx: TGA file \"[^\"]*\": Could not read from file\nCould not read from file\n$");
    // 4096 x 4096 pixels of 4 bytes (64 MiB) in run packets of 128: 640 KiB.
    const Bytes honest = fixtures::tga_file(tga(C, 4096, 4096, 32, repeat({0xFF, 1, 2, 3, 4}, 4096 * 4096 / 128)));
    // 4096 * 4096 / 128 = 131,072 run packets of 5 bytes; the 67,108,864-byte image fits under the
    // headroom and loads.
    EXPECT_EXIT(load_limited(honest, headroom), ::testing::ExitedWithCode(0), "^OK\n$");
#endif
}
