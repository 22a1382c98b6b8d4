// Kalvox BMP textures: the filter settings, the depth probe, the red-blue
// exchange, the mipmap builder and the BMP texture slots.
// Depends on: platform (LoadImageA, GetObjectA, DeleteObject), runtime (checked
// arrays, files), internal/gl_context, OpenGL, GLU.
#include "Kalvox/KvxTextures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Kalvox/internal/gl_context.h"
#include "platform/win.h"
#include "runtime/startup_trace.h"

#ifndef GL_BGRA_EXT
// The 32-bit path uploads and builds mipmaps from the bitmap's own B, G, R, A byte order with this
// format, so those pixels are never swapped.
#define GL_BGRA_EXT 0x80E1
#endif

namespace kvx {

// Read at each load, so a change affects only textures loaded afterwards.
std::int32_t GL_MIN_FILTER = GL_LINEAR;
std::int32_t GL_MAG_FILTER = GL_LINEAR;

rt::Array<std::uint32_t, 0, 500> TEXTUREID2 = {};

namespace {
// Little-endian field readers for BMP headers; for example, bytes 0x42 0x4D give 0x4D42, the "BM"
// signature.
std::uint32_t le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
    return le16(p) | (le16(p + 2) << 16);
}
// Why a BMP file gives no image (TEXTURELOADID found it unusable at depth
// `depth`), in a few words.
void say_why_no_image(const char* path, std::int32_t depth, std::int32_t slot) {
    // Longer texts are cut to fit by snprintf.
    char why[96];
    // A depth of 24 or 32 means the probe accepted the file and the later load or check failed;
    // any other non-zero depth is simply not supported.
    if (depth == 24 || depth == 32) {
        std::snprintf(why, sizeof why, "its %d-bit pixel data could not be decoded", depth);
    } else if (depth != 0) {
        std::snprintf(why, sizeof why, "a %d-bit BMP; textures take 24 or 32 bits per pixel", depth);
    } else {
        // Depth 0 tells nothing, so the file is probed again here to find which check failed.
        rt::File f;
        // Cleared so that strerror reports only an error set by this open.
        errno = 0;
        std::uint8_t head[54] = {};
        long long n = 0;
        if (path == nullptr || *path == '\0') {
            std::snprintf(why, sizeof why, "no file name");
        } else if (!f.open_read(path)) {
            std::snprintf(why, sizeof why, "%s", errno != 0 ? std::strerror(errno) : "not a regular file");
        } else if ((n = f.read(head, sizeof head)) >= 2 && le16(head) != 0x4D42) {
            std::snprintf(why, sizeof why, "not a BMP file (it does not begin with \"BM\")");
        } else if (n < static_cast<long long>(sizeof head)) {
            std::snprintf(why, sizeof why, "too short for a BMP header");
        } else if (le32(head + 14) == 12) {
            std::snprintf(why, sizeof why, "an OS/2 BMP (12-byte header); textures take Windows BMPs");
        } else {
            std::snprintf(why, sizeof why, "its header could not be read");
        }
    }
    std::fprintf(stderr, "kvx: TEXTURELOADID: cannot load \"%s\": %s; slot %d has no image\n",
                 path != nullptr ? path : "", why, slot);
    std::fflush(stderr);
}
}  // namespace

bool detail::is_mipmap_filter(std::int32_t f) {
    return f == GL_NEAREST_MIPMAP_NEAREST || f == GL_LINEAR_MIPMAP_NEAREST ||
           f == GL_NEAREST_MIPMAP_LINEAR || f == GL_LINEAR_MIPMAP_LINEAR;
}

// The same checks, in the same order, that say_why_no_image repeats to name the failure.
std::int32_t GETBMPDEPTH(const char* BMPFILE) {
    if (!rt::file_exists(BMPFILE)) return 0;
    rt::File f;
    if (!f.open_read(BMPFILE)) return 0;
    std::uint8_t fh[14];
    if (f.read(fh, sizeof fh) != static_cast<long long>(sizeof fh)) return 0;
    if (le16(fh) != 0x4D42) return 0;
    std::uint8_t ih[40];
    if (f.read(ih, sizeof ih) != static_cast<long long>(sizeof ih)) return 0;
    // A size of 12 marks the core header, whose fields have other offsets, so the probe gives up
    // on it.
    if (le32(ih) == 12) return 0;
    // Offset 14 of the info header holds the bit count.
    return static_cast<std::int32_t>(le16(ih + 14));
}

void SWAPRGB(void* DATA, std::int32_t SIZE) {
    auto* p = static_cast<std::uint8_t*>(DATA);
    // Steps 3 bytes per pixel and ignores row padding, so callers pass one row at a time.
    for (std::int32_t i = 0; i < SIZE; ++i, p += 3) std::swap(p[0], p[2]);
}

void ADDMIPMAPSTEXTURE(std::int32_t FORMAT, std::int32_t WIDTH, std::int32_t HEIGHT, const void* BITS) {
    // The 24-bit data has already been swapped to R, G, B; the 32-bit data stays B, G, R, A.
    if (FORMAT == 24)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, BITS);
    else if (FORMAT == 32)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, WIDTH, HEIGHT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, BITS);
}

void TEXTURELOADID(const char* BMPFILE, std::int32_t NUM) {
    detail::CONTEXTCURRENT("TEXTURELOADID");  // says so once when there is none
    // The probe decides whether the bitmap is loaded at all and, through usable, must match the
    // depth that was actually loaded.
    const std::int32_t FORMAT = GETBMPDEPTH(BMPFILE);
    const plat::HBITMAP bmp =
        (FORMAT == 24 || FORMAT == 32)
            ? plat::LoadImageA(plat::GetModuleInstance(), BMPFILE, plat::IMAGE_BITMAP, 0, 0,
                               plat::LR_LOADFROMFILE | plat::LR_LOADTRANSPARENT | plat::LR_CREATEDIBSECTION)
            : 0;
    rt::startup_mark("bmp texture: decode");
    plat::BITMAP bm{};
    // Only a bitmap that loaded, at the depth the probe saw, is swapped and
    // uploaded; anything else leaves the slot with a name and no image.
    const bool usable = bmp != 0 &&
                        plat::GetObjectA(bmp, static_cast<std::int32_t>(sizeof bm), &bm) ==
                            static_cast<std::int32_t>(sizeof bm) &&
                        bm.bmBits != nullptr && bm.bmBitsPixel == FORMAT;
    if (usable && FORMAT == 24) {
        // Row by row: each row is padded to 4 bytes, so one unbroken run is
        // only right when the width is a multiple of 4.
        auto* row = static_cast<std::uint8_t*>(bm.bmBits);
        // For example, width 5 at 24 bits is 15 bytes of pixels in a 16-byte row, so the fifth row
        // starts at byte 64, not at 60.
        for (std::int32_t y = 0; y < bm.bmHeight; ++y, row += bm.bmWidthBytes) SWAPRGB(row, bm.bmWidth);
    }

    glEnable(GL_TEXTURE_2D);
    // Runs after the bitmap is loaded, so a bad slot number is found only after the file was read.
    rt::check_range(NUM, 0, 500, "TEXTURELOADID: slot");
    if (!usable) say_why_no_image(BMPFILE, FORMAT, NUM);
    std::uint32_t& slot = TEXTUREID2[NUM];
    // Every call makes a new name, even for a slot that already holds one.
    glGenTextures(1, &slot);
    glBindTexture(GL_TEXTURE_2D, slot);
    // Alignment 4 matches the 4-byte padding of DIB rows, and the other settings clear any earlier
    // skips, so the bitmap's rows are read as they are stored.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_MIN_FILTER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_MAG_FILTER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (usable) {
        if (FORMAT == 24)
            glTexImage2D(GL_TEXTURE_2D, 0, 3, bm.bmWidth, bm.bmHeight, 0, GL_RGB, GL_UNSIGNED_BYTE, bm.bmBits);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bm.bmWidth, bm.bmHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                         bm.bmBits);
        rt::startup_mark("bmp texture: upload");
        // The chain includes level 0, so it replaces the image uploaded just above with the same
        // pixels.
        if (detail::is_mipmap_filter(GL_MIN_FILTER)) ADDMIPMAPSTEXTURE(FORMAT, bm.bmWidth, bm.bmHeight, bm.bmBits);
        rt::startup_mark("bmp texture: mipmaps");
    }
    // The pixels have already been copied by OpenGL, so the bitmap can go.
    if (bmp != 0) plat::DeleteObject(bmp);
}

void TEXTURESELECTID(std::int32_t NUM) {
    rt::check_range(NUM, 0, 500, "TEXTURESELECTID: slot");
    glBindTexture(GL_TEXTURE_2D, TEXTUREID2[NUM]);
}

}  // namespace kvx
