// BMP and TGA textures in a headless OpenGL context: what reaches the texture
// (read back with glGetTexImage), the slots, the filters and mipmap chains, the
// depth probe, and the range stops.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Kalvox/KvxTextures.h"
#include "platform/seams.h"
#include "platform/win.h"
#include "tests/support/egl_context.h"
#include "tests/support/gltrace.h"
#include "tests/support/image_writers.h"

using fixtures::Bmp;
using fixtures::Bytes;
using fixtures::Tga;
using fixtures::patterned_bmp;

namespace {

// The stored B, G, R (, A) pixels of a 24- or 32-bit BMP as R, G, B (, A)
// texels, rows in stored order.
Bytes texels_of(const Bmp& s) {
    // n is bytes per pixel (3 or 4) and rb is the padded stored row length. Rows are kept in
    // stored order, which is the order the texel comparisons below expect.
    const std::size_t n = s.bits / 8u, rb = fixtures::row_bytes(s.width, s.bits);
    Bytes out;
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x) {
            const std::uint8_t* p = s.rows.data() + static_cast<std::size_t>(y) * rb + static_cast<std::size_t>(x) * n;
            // Stored pixels are B, G, R, so p[2] is red and p[0] is blue; at 32 bits the fourth
            // byte is alpha.
            out.insert(out.end(), {p[2], p[1], p[0]});
            if (n == 4) out.push_back(p[3]);
        }
    return out;
}

GLint level_param(GLint level, GLenum pname) {
    // v stays -1 if the query fails. For a level that was never defined, GL reports width 0, which
    // the tests use to find the end of a mipmap chain.
    GLint v = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &v);
    return v;
}

// Level `level` of the bound texture as tightly packed bytes.
Bytes read_level(GLint level, GLenum format) {
    // The size is read from the texture itself, so the buffer fits whatever level exists; a 0x0
    // level gives an empty buffer.
    const GLint w = level_param(level, GL_TEXTURE_WIDTH), h = level_param(level, GL_TEXTURE_HEIGHT);
    const std::size_t n = format == GL_RGBA ? 4 : 3;
    Bytes out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * n);
    // Pack alignment 1 writes rows without padding, so a 3-texel RGB row is 9 bytes rather than
    // 12, matching texels_of.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Name of the texture bound to GL_TEXTURE_2D; 0 means none.
GLuint bound() {
    GLint v = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
    return static_cast<GLuint>(v);
}

class Textures : public ::testing::Test {
protected:
    // One 16x16 headless context is made current once for the whole suite; every test shares it
    // and the texture objects it holds.
    static void SetUpTestSuite() { ASSERT_TRUE(testgl::make_current(16, 16)); }
    void SetUp() override {
        dir_ = fixtures::make_temp_dir("tex");
        // Each test starts with linear filters, so a mipmap filter set by one test does not carry
        // into the next.
        kvx::GL_MIN_FILTER = GL_LINEAR;
        kvx::GL_MAG_FILTER = GL_LINEAR;
        // Message boxes are answered with OK and the record is cleared, so a test sees only the
        // boxes its own calls raise.
        plat::seams::answer_message_boxes(plat::IDOK);
        plat::seams::clear_recorded_boxes();
    }
    void TearDown() override {
        plat::seams::stop_answering_message_boxes();
        kvx::GL_MIN_FILTER = GL_LINEAR;
        fixtures::remove_tree(dir_);
    }
    // Writes b into this test's temporary directory and returns the path. A failed write records a
    // test failure but still returns the path.
    std::string put(const std::string& name, const Bytes& b) {
        const std::string p = dir_ + "/" + name;
        EXPECT_TRUE(fixtures::write_file(p, b));
        return p;
    }
    std::string dir_;
};

}  // namespace

TEST(Filters, StartLinear) {
    EXPECT_EQ(kvx::GL_MIN_FILTER, 0x2601);
    EXPECT_EQ(kvx::GL_MAG_FILTER, 0x2601);
}

TEST(SwapRgb, ExchangesFirstAndThirdBytesOnly) {
    std::uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A count of 2 swaps bytes 0 and 2 of the first two 3-byte pixels: {1,2,3,4,5,6} becomes
    // {3,2,1,6,5,4}, and bytes 7 and 8 stay.
    kvx::SWAPRGB(b, 2);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{3, 2, 1, 6, 5, 4, 7, 8}));
    // Zero and negative counts leave the buffer unchanged.
    kvx::SWAPRGB(b, 0);
    kvx::SWAPRGB(b, -5);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{3, 2, 1, 6, 5, 4, 7, 8}));
}

// ------------------------------------------------------------------ depth probe
TEST_F(Textures, DepthProbe) {
    // A missing path and a directory both give depth 0.
    EXPECT_EQ(kvx::GETBMPDEPTH((dir_ + "/missing.bmp").c_str()), 0);
    EXPECT_EQ(kvx::GETBMPDEPTH(dir_.c_str()), 0);
    Bmp mb = patterned_bmp(2, 2, 24);
    // The magic reversed to "MB" is rejected.
    mb.magic = {'M', 'B'};
    EXPECT_EQ(kvx::GETBMPDEPTH(put("mb.bmp", fixtures::bmp_file(mb)).c_str()), 0);
    // A 12-byte header gives 0, while header sizes 40, 108 and 124 all report the stored 24 bits.
    for (auto [size, want] : {std::pair{12u, 0}, {40u, 24}, {108u, 24}, {124u, 24}}) {
        Bmp s = patterned_bmp(8, 8, 24);  // large enough that even the core-header file has 54 bytes
        s.header_size = size;
        EXPECT_EQ(kvx::GETBMPDEPTH(put("h.bmp", fixtures::bmp_file(s)).c_str()), want) << size;
    }
    for (std::uint16_t bits : {1, 4, 8, 16, 32}) {
        EXPECT_EQ(kvx::GETBMPDEPTH(put("d.bmp", fixtures::bmp_file(patterned_bmp(4, 4, bits))).c_str()), bits);
    }
    // Files shorter than their two headers: 0, and the program goes on.
    const Bytes full = fixtures::bmp_file(patterned_bmp(4, 4, 24));
    // The two headers span 54 bytes (14 + 40). Every prefix up to 53 bytes gives 0, and exactly 54
    // is enough to read the depth.
    for (std::size_t n : {0u, 2u, 13u, 14u, 53u}) {
        EXPECT_EQ(kvx::GETBMPDEPTH(put("short.bmp", Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n))).c_str()), 0) << n;
    }
    EXPECT_EQ(kvx::GETBMPDEPTH(put("exact.bmp", Bytes(full.begin(), full.begin() + 54)).c_str()), 24);
}

// ------------------------------------------------------------------ BMP textures
TEST_F(Textures, Bmp24FirstTexelIsFirstStoredPixel) {
    const Bmp s = patterned_bmp(4, 4, 24);
    kvx::TEXTURELOADID(put("a.bmp", fixtures::bmp_file(s)).c_str(), 3);
    // The GL name for slot 3 is stored in TEXTUREID2 and left bound, with texturing enabled.
    ASSERT_NE(kvx::TEXTUREID2[3], 0u);
    EXPECT_EQ(bound(), kvx::TEXTUREID2[3]);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // A 24-bit upload is recorded as 3 components, whereas the 32-bit test below expects GL_RGBA.
    EXPECT_EQ(level_param(0, GL_TEXTURE_INTERNAL_FORMAT), 3);
    const Bytes got = read_level(0, GL_RGB);
    // Rows come back in stored order with the B and R bytes exchanged.
    EXPECT_EQ(got, texels_of(s));
    EXPECT_EQ(got[0], s.rows[2]);  // red of the first texel is the third stored byte
    EXPECT_EQ(got[2], s.rows[0]);
    EXPECT_EQ(level_param(1, GL_TEXTURE_WIDTH), 0);  // GL_LINEAR: no mipmaps
}

TEST_F(Textures, BmpOddWidthsKeepTheirColours) {
    // Odd widths give stored rows with padding, for example width 1 stores 3 pixel bytes and 1 pad
    // byte; the colours must survive that padding.
    for (std::int32_t w : {1, 3, 5, 7}) {
        const Bmp s = patterned_bmp(w, 3, 24);
        kvx::TEXTURELOADID(put("odd.bmp", fixtures::bmp_file(s)).c_str(), 1);
        EXPECT_EQ(read_level(0, GL_RGB), texels_of(s)) << w;
    }
}

TEST_F(Textures, Bmp32AlphaFromTheFourthByte) {
    const Bmp s = patterned_bmp(3, 2, 32);
    kvx::TEXTURELOADID(put("a32.bmp", fixtures::bmp_file(s)).c_str(), 2);
    // A 32-bit file becomes an RGBA texture whose alpha is the fourth stored byte.
    EXPECT_EQ(level_param(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    EXPECT_EQ(read_level(0, GL_RGBA), texels_of(s));
}

TEST_F(Textures, UnusableFilesGiveANameWithoutImage) {
    // Each file fails differently: an 8-bit image with a palette, a 12-byte header, 10 bytes cut
    // from the pixel data, and a file that is not a BMP at all.
    Bmp eight = patterned_bmp(4, 4, 8);
    eight.palette.resize(256);
    Bmp core = patterned_bmp(8, 8, 24);
    core.header_size = 12;
    Bytes truncated = fixtures::bmp_file(patterned_bmp(8, 8, 24));  // the probe says 24, the load fails
    truncated.erase(truncated.end() - 10, truncated.end());
    Bytes text = {'P', '6', '\n'};
    // Each file, and the one line on standard error that names it and says why.
    const struct {
        std::string file, why;
    } cases[] = {
        {dir_ + "/missing.bmp", "No such file or directory"},
        {dir_, "not a regular file"},
        {put("8.bmp", fixtures::bmp_file(eight)), "a 8-bit BMP; textures take 24 or 32 bits per pixel"},
        {put("core.bmp", fixtures::bmp_file(core)), "an OS/2 BMP (12-byte header); textures take Windows BMPs"},
        {put("cut.bmp", truncated), "its 24-bit pixel data could not be decoded"},
        {put("p.bmp", text), "not a BMP file (it does not begin with \"BM\")"},
    };
    // The bitmap handle count is taken before the loop; the same count afterwards shows that the
    // failed loads leave no bitmap handle live.
    const auto live = plat::seams::live_counts().bitmaps;
    for (const auto& c : cases) {
        // Each failed load still gives the slot a fresh, bound GL name that differs from the
        // previous one, with no level 0 image.
        const std::uint32_t before = kvx::TEXTUREID2[7];
        testing::internal::CaptureStderr();
        kvx::TEXTURELOADID(c.file.c_str(), 7);
        // Exactly one line per failure, naming the file, the reason and the slot.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "kvx: TEXTURELOADID: cannot load \"" + c.file + "\": " + c.why + "; slot 7 has no image\n");
        EXPECT_NE(kvx::TEXTUREID2[7], 0u) << c.file;
        EXPECT_NE(kvx::TEXTUREID2[7], before) << c.file;
        EXPECT_EQ(bound(), kvx::TEXTUREID2[7]);
        EXPECT_EQ(level_param(0, GL_TEXTURE_WIDTH), 0) << c.file;
    }
    EXPECT_EQ(plat::seams::live_counts().bitmaps, live);
    // These failures report only on stderr; no message box is raised.
    EXPECT_TRUE(plat::seams::recorded_boxes().empty());
}

TEST_F(Textures, BmpLoadStepsInOrder) {
    const std::string path = put("o.bmp", fixtures::bmp_file(patterned_bmp(4, 4, 32)));
    // The Scope records GL calls while it lives, so the list below must be the loader's whole call
    // sequence.
    gltrace::Scope rec;
    kvx::TEXTURELOADID(path.c_str(), 9);
    // Unpack state is reset to its defaults before the upload, the filters come from the kvx
    // globals, and wrapping is repeat. The 32-bit pixels go up with RGBA internal format and
    // external format 0x80E1, with no mipmap calls under GL_LINEAR.
    const std::vector<gltrace::Call> want = {
        {"glEnable", {GL_TEXTURE_2D}},
        {"glGenTextures", {1}},
        {"glBindTexture", {GL_TEXTURE_2D, static_cast<double>(kvx::TEXTUREID2[9])}},
        {"glPixelStorei", {GL_UNPACK_ALIGNMENT, 4}},
        {"glPixelStorei", {GL_UNPACK_ROW_LENGTH, 0}},
        {"glPixelStorei", {GL_UNPACK_SKIP_ROWS, 0}},
        {"glPixelStorei", {GL_UNPACK_SKIP_PIXELS, 0}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}},
        {"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, 0x80E1, GL_UNSIGNED_BYTE}},
    };
    EXPECT_EQ(gltrace::calls(), want) << gltrace::to_string(gltrace::calls());
}

TEST_F(Textures, MipmapChainOnlyWithAMipmapFilter) {
    const Bmp s = patterned_bmp(8, 4, 24);
    const std::string path = put("m.bmp", fixtures::bmp_file(s));
    // With a mipmap min filter, an 8x4 image gets a chain 8x4, 4x2, 2x1, 1x1, so level 3 is 1x1.
    kvx::GL_MIN_FILTER = GL_LINEAR_MIPMAP_LINEAR;
    kvx::TEXTURELOADID(path.c_str(), 4);
    EXPECT_EQ(read_level(0, GL_RGB), texels_of(s));
    EXPECT_EQ(level_param(3, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(level_param(3, GL_TEXTURE_HEIGHT), 1);
    GLint min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
    // Reloading the same slot under GL_LINEAR builds only level 0.
    kvx::GL_MIN_FILTER = GL_LINEAR;
    kvx::TEXTURELOADID(path.c_str(), 4);
    EXPECT_EQ(level_param(1, GL_TEXTURE_WIDTH), 0);
}

TEST_F(Textures, BmpSlotsReloadAndSelect) {
    // An unloaded slot holds 0, and selecting it binds 0.
    EXPECT_EQ(kvx::TEXTUREID2[499], 0u);
    kvx::TEXTURESELECTID(499);
    EXPECT_EQ(bound(), 0u);

    const std::string path = put("r.bmp", fixtures::bmp_file(patterned_bmp(2, 2, 24)));
    // 500 is the last valid BMP slot.
    kvx::TEXTURELOADID(path.c_str(), 500);
    const std::uint32_t first = kvx::TEXTUREID2[500];
    // A reload generates a new name, and glIsTexture still reports the old one as a texture.
    kvx::TEXTURELOADID(path.c_str(), 500);
    EXPECT_NE(kvx::TEXTUREID2[500], first);
    EXPECT_TRUE(glIsTexture(first));
    // Unbinding first means the next check shows that TEXTURESELECTID did the binding.
    glBindTexture(GL_TEXTURE_2D, 0);
    kvx::TEXTURESELECTID(500);
    EXPECT_EQ(bound(), kvx::TEXTUREID2[500]);
}

// ------------------------------------------------------------------ TGA textures
namespace {
Tga tga(std::uint8_t type, std::uint16_t w, std::uint16_t h, std::uint8_t bpp, Bytes data) {
    return fixtures::make_tga(type, w, h, bpp, std::move(data));
}
Bytes pattern(std::size_t n) {
    Bytes b(n);
    // Bytes are i*13+5 modulo 256 (5, 18, 31, ...), so neighbouring pixels differ.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return b;
}
// B, G, R (, A) file pixels as R, G, B (, A).
Bytes swapped(Bytes b, std::size_t bpp) {
    // The test i + 2 < size skips a trailing partial pixel; bpp is the byte step, 3 or 4.
    for (std::size_t i = 0; i + 2 < b.size(); i += bpp) std::swap(b[i], b[i + 2]);
    return b;
}
}  // namespace

TEST_F(Textures, Tga24WithOddRowLengthAndAlignmentRestored) {
    // Width 3 at 24 bits gives 9-byte rows, which are not a multiple of the alignment of 8 set
    // just below.
    const Bytes px = pattern(3 * 2 * 3);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    // Type 2 is an uncompressed true-colour TGA.
    kvx::TEXTURELOADTGAID(put("a.tga", fixtures::tga_file(tga(2, 3, 2, 24, px))).c_str(), 0);
    const kvx::TGATEXTURE& slot = kvx::TEXTURETGA2[0];
    EXPECT_EQ(slot.TYP, static_cast<std::uint32_t>(GL_RGB));
    EXPECT_EQ(slot.BPP, 24u);
    EXPECT_EQ(slot.WIDTH, 3u);
    EXPECT_EQ(slot.HEIGHT, 2u);
    // The slot's pixel buffer is released after the upload, leaving IMAGEDATA null.
    EXPECT_EQ(slot.IMAGEDATA, nullptr);
    ASSERT_NE(slot.TEXID, 0u);
    EXPECT_EQ(bound(), slot.TEXID);
    EXPECT_EQ(level_param(0, GL_TEXTURE_INTERNAL_FORMAT), 3);
    EXPECT_EQ(read_level(0, GL_RGB), swapped(px, 3));
    GLint align = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    // The load leaves the caller's unpack alignment of 8 as it was.
    EXPECT_EQ(align, 8);
    // Restore the default so later tests start from alignment 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(Textures, Tga32RunLengthKeepsAlpha) {
    const Bytes px = pattern(4 * 3 * 4);
    // The 12 four-byte pixels are packed by the fixture encoder for type 10, the run-length
    // encoded variant.
    const Bytes packets = fixtures::tga_rle_encode(px.data(), 12, 4);
    kvx::TEXTURELOADTGAID(put("b.tga", fixtures::tga_file(tga(10, 4, 3, 32, packets))).c_str(), 200);
    EXPECT_EQ(kvx::TEXTURETGA2[200].TYP, static_cast<std::uint32_t>(GL_RGBA));
    // The RGBA upload is recorded as 4 components.
    EXPECT_EQ(level_param(0, GL_TEXTURE_INTERNAL_FORMAT), 4);
    EXPECT_EQ(read_level(0, GL_RGBA), swapped(px, 4));
}

TEST_F(Textures, TgaEveryMipmapLevelHasLevel0Colours) {
    kvx::GL_MIN_FILTER = GL_LINEAR_MIPMAP_LINEAR;
    // Width 2 at 24 bits has 6-byte rows (the tightly packed upload).  GLU's
    // scaling of sizes that are not powers of two is left out: it loses the
    // last row when only the width is scaled.
    for (auto [bpp, w] : {std::pair{32, 8}, {24, 2}}) {
        // One colour is repeated over w x 4 pixels, so every level of the chain must reproduce
        // that single texel however it is scaled.
        const Bytes unit = bpp == 32 ? Bytes{10, 80, 200, 77} : Bytes{10, 80, 200};
        Bytes px;
        for (int i = 0; i < w * 4; ++i) px.insert(px.end(), unit.begin(), unit.end());
        kvx::TEXTURELOADTGAID(
            put("m.tga", fixtures::tga_file(tga(2, static_cast<std::uint16_t>(w), 4, static_cast<std::uint8_t>(bpp), px))).c_str(), 5);
        const GLenum fmt = bpp == 32 ? GL_RGBA : GL_RGB;
        const Bytes texel = swapped(unit, unit.size());
        int levels = 0;
        // Levels are walked until GL reports width 0; every texel of every level must equal the
        // swapped unit.
        for (GLint level = 0; level_param(level, GL_TEXTURE_WIDTH) > 0; ++level, ++levels) {
            const Bytes got = read_level(level, fmt);
            for (std::size_t i = 0; i < got.size(); i += texel.size())
                ASSERT_EQ(Bytes(got.begin() + static_cast<std::ptrdiff_t>(i),
                                got.begin() + static_cast<std::ptrdiff_t>(i + texel.size())),
                          texel)
                    << "bpp " << bpp << " level " << level;
        }
        // 8x4 yields 4 levels and 2x4 yields 3 (2x4, 1x2, 1x1), so at least 3 shows that a chain
        // was built.
        EXPECT_GE(levels, 3) << bpp;
    }
}

TEST_F(Textures, TgaMissingIsSkippedAndBadFileLeavesSlotEachNamedOnStandardError) {
    kvx::TEXTURELOADTGAID(put("good.tga", fixtures::tga_file(tga(2, 2, 2, 24, pattern(12)))).c_str(), 7);
    // A copy of the slot, taken before the failing loads, to compare against afterwards.
    const kvx::TGATEXTURE before = kvx::TEXTURETGA2[7];
    ASSERT_NE(before.TEXID, 0u);

    const std::string missing = dir_ + "/missing.tga";
    testing::internal::CaptureStderr();
    kvx::TEXTURELOADTGAID(missing.c_str(), 7);
    // A missing file is reported without a range stop, even for slot 201, which is one past
    // 0..200.
    kvx::TEXTURELOADTGAID(missing.c_str(), 201);  // missing: no range stop
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kvx: TEXTURELOADTGAID: cannot load \"" + missing + "\": no such file; slot 7 is left as it was\n"
              "kvx: TEXTURELOADTGAID: cannot load \"" + missing + "\": no such file; slot 201 is left as it was\n");
    EXPECT_TRUE(plat::seams::recorded_boxes().empty());

    // A 16-bit TGA is refused with one message box plus one stderr line naming the file.
    const std::string bad = put("bad.tga", fixtures::tga_file(tga(2, 9, 9, 16, pattern(9 * 9 * 2))));
    testing::internal::CaptureStderr();
    kvx::TEXTURELOADTGAID(bad.c_str(), 7);
    // The box's text stays as it is; the line before it names the file.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kvx: TGA file \"" + bad + "\": Invalid texture information\n");
    ASSERT_EQ(plat::seams::recorded_boxes().size(), 1u);
    EXPECT_EQ(plat::seams::recorded_boxes()[0].text, "Invalid texture information");
    const kvx::TGATEXTURE& after = kvx::TEXTURETGA2[7];
    // The slot keeps its earlier name, size and depth, and the old texture stays alive.
    EXPECT_EQ(after.TEXID, before.TEXID);
    EXPECT_EQ(after.WIDTH, before.WIDTH);
    EXPECT_EQ(after.BPP, before.BPP);
    EXPECT_EQ(after.IMAGEDATA, nullptr);
    EXPECT_TRUE(glIsTexture(before.TEXID));
}

TEST_F(Textures, TgaAndBmpSlotsAreSeparate) {
    // Selecting a TGA slot that was never loaded binds 0.
    kvx::TEXTURETGASELECTID(150);
    EXPECT_EQ(bound(), 0u);
    kvx::TEXTURELOADID(put("s.bmp", fixtures::bmp_file(patterned_bmp(2, 2, 24))).c_str(), 0);
    kvx::TEXTURELOADTGAID(put("s.tga", fixtures::tga_file(tga(2, 2, 2, 24, pattern(12)))).c_str(), 0);
    // Index 0 exists in both tables but names different textures; the TGA load leaves
    // TEXTUREID2[0] as it was.
    const std::uint32_t b = kvx::TEXTUREID2[0], t = kvx::TEXTURETGA2[0].TEXID;
    EXPECT_NE(b, 0u);
    EXPECT_NE(t, 0u);
    EXPECT_NE(b, t);
    kvx::TEXTURESELECTID(0);
    EXPECT_EQ(bound(), b);
    kvx::TEXTURETGASELECTID(0);
    EXPECT_EQ(bound(), t);
    EXPECT_EQ(kvx::TEXTUREID2[0], b);
}

TEST(TexturesDeathTest, LoadersWithoutAContextSaySoOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no context yet
    // The first call warns once about the missing context; the second call prints only its
    // cannot-load line, so the warning is not repeated.
    EXPECT_EXIT(
        {
            plat::seams::answer_message_boxes(plat::IDOK);
            kvx::TEXTURELOADTGAID("no-context.tga", 0);
            kvx::TEXTURELOADTGAID("no-context.tga", 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^kvx: TEXTURELOADTGAID called with no current OpenGL context [^\n]*\n"
        "kvx: TEXTURELOADTGAID: cannot load [^\n]*\n"
        "kvx: TEXTURELOADTGAID: cannot load [^\n]*\n$");
}

// ------------------------------------------------------------------ range stops
// The children of a death test run the test again from its start; the
// fixture files go to fixed names in the working directory so that no child
// leaves a directory behind, and the parent removes them.
TEST(TexturesDeathTest, SlotsOutOfRangeStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The context is made in the parent and again in each child, because each child reruns this
    // test from the top.
    ASSERT_TRUE(testgl::make_current(16, 16));
    Bmp s;
    s.width = 2;
    s.height = 2;
    // All pixel bytes are 9; the image only has to reach the slot check.
    s.rows.assign(12, 9);
    const std::string b = "death_fixture.bmp", t = "death_fixture.tga";
    ASSERT_TRUE(fixtures::write_file(b, fixtures::bmp_file(s)));
    ASSERT_TRUE(fixtures::write_file(t, fixtures::tga_file(tga(2, 2, 2, 24, pattern(12)))));
    // Each stop names the routine, the slot and the slots there are.
    for (int bad : {501, -1}) {
        const std::string n = std::to_string(bad);
        EXPECT_EXIT(kvx::TEXTURELOADID(b.c_str(), bad), ::testing::ExitedWithCode(201),
                    "TEXTURELOADID: slot " + n + " outside 0\\.\\.500\nRuntime error 201: range check");
        EXPECT_EXIT(kvx::TEXTURESELECTID(bad), ::testing::ExitedWithCode(201),
                    "TEXTURESELECTID: slot " + n + " outside 0\\.\\.500\nRuntime error 201: range check");
    }
    // TGA slots run 0..200, a separate bound from the BMP table.
    for (int bad : {201, -1}) {
        const std::string n = std::to_string(bad);
        EXPECT_EXIT(kvx::TEXTURELOADTGAID(t.c_str(), bad), ::testing::ExitedWithCode(201),
                    "TEXTURELOADTGAID: slot " + n + " outside 0\\.\\.200\nRuntime error 201: range check");
        EXPECT_EXIT(kvx::TEXTURETGASELECTID(bad), ::testing::ExitedWithCode(201),
                    "TEXTURETGASELECTID: slot " + n + " outside 0\\.\\.200\nRuntime error 201: range check");
    }
    // The parent removes the fixed-name files once every death assertion has run.
    std::remove(b.c_str());
    std::remove(t.c_str());
}
