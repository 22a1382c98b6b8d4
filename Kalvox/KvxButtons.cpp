// Kalvox image buttons and window shapes: LOADBMPFROMFILE (a BMP file as a
// bitmap and a palette) and BITMAPTOREGION (a picture's opaque pixels as a
// window region, built in batches of at most 2000 rectangles).
// Depends on: platform/win.h (LoadImageA, device contexts, DIB sections,
// palettes, BitBlt, movable global memory, regions).
#include "Kalvox/KvxButtons.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace kvx {

using namespace plat;

namespace {

// A logical palette of exactly 256 entries, laid out as LOGPALETTE.
struct LOGPALETTE256 {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
};
static_assert(offsetof(LOGPALETTE256, palPalEntry) == offsetof(LOGPALETTE, palPalEntry));

constexpr std::int32_t FLUSH_AT = 2000;
constexpr DWORD HEADER_BYTES = sizeof(RGNDATAHEADER);

constexpr std::uint32_t channel(COLORREF c, int shift) { return (c >> shift) & 0xFFu; }

// ------------------------------------------------------------------ BITMAPTOREGION's steps

// The transparent colour range: per channel from the colour's value up to
// that value + the tolerance, capped at 255.  Kept as one table per channel
// (1 where the value lies in the channel's range), so that a pixel costs
// three look-ups and no branch.
struct TransparentRange {
    std::uint8_t red[256], green[256], blue[256];
    TransparentRange(COLORREF colour, std::uint8_t tolerance) {
        fill(red, channel(colour, 0), tolerance);
        fill(green, channel(colour, 8), tolerance);
        fill(blue, channel(colour, 16), tolerance);
    }
    // Whether a 32-bit pixel (blue in the low byte, then green, then red) is
    // inside the range.
    bool contains(std::uint32_t px) const {
        return (red[(px >> 16) & 0xFF] & green[(px >> 8) & 0xFF] & blue[px & 0xFF]) != 0;
    }

private:
    static void fill(std::uint8_t (&table)[256], std::uint32_t low, std::uint32_t tolerance) {
        const std::uint32_t high = std::min<std::uint32_t>(low + tolerance, 255);
        for (std::uint32_t v = 0; v < 256; ++v) table[v] = v >= low && v <= high ? 1 : 0;
    }
};

// A picture as 32-bit colour pixels: a bottom-up DIB section of the
// picture's size, selected into a memory context.
struct Pixels32 {
    HDC dc = 0;              // the memory context
    HBITMAP bitmap = 0;      // the 32-bit section
    HGDIOBJ old_bitmap = 0;  // what the context held before it
    std::int32_t width = 0, height = 0;
    std::size_t stride = 0;  // bytes per stored row
    const std::uint8_t* bits = nullptr;

    // Row y of the picture, y = 0 being the top row (the last one stored).
    const std::uint32_t* row(std::int32_t y) const {
        return reinterpret_cast<const std::uint32_t*>(bits + static_cast<std::size_t>(height - 1 - y) * stride);
    }
};

// Copies every pixel of `picture` into `dest` (a memory context holding a
// 32-bit bitmap of the same size), with `palette` (may be 0) realised in the
// source context so that palette pictures arrive as colours.  False when the
// copy could not be made.
bool copy_as_colour(HDC dest, HBITMAP picture, HPALETTE palette, std::int32_t w, std::int32_t h) {
    const HDC src = CreateCompatibleDC(0);
    if (src == 0) return false;
    const HGDIOBJ old_bitmap = SelectObject(src, picture);
    const HPALETTE old_palette = palette != 0 ? SelectPalette(src, palette, TRUE_) : 0;
    RealizePalette(src);
    const bool copied = BitBlt(dest, 0, 0, w, h, src, 0, 0, SRCCOPY) != 0;
    if (old_palette != 0) SelectPalette(src, old_palette, FALSE_);
    SelectObject(src, old_bitmap);
    DeleteDC(src);
    return copied;
}

// Reads `picture` into `out` as 32-bit colour pixels.  False when something
// could not be made or copied; `out` then holds whatever was made, for
// release_picture.
bool read_picture(HBITMAP picture, HPALETTE palette, Pixels32& out) {
    out.dc = CreateCompatibleDC(0);
    if (out.dc == 0) return false;
    BITMAP bm{};
    GetObjectA(picture, sizeof bm, &bm);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    out.bitmap = CreateDIBSection(out.dc, &info, DIB_RGB_COLORS, &bits, 0, 0);
    if (out.bitmap == 0) return false;
    out.old_bitmap = SelectObject(out.dc, out.bitmap);
    if (!copy_as_colour(out.dc, picture, palette, bm.bmWidth, bm.bmHeight)) return false;

    BITMAP bm32{};
    GetObjectA(out.bitmap, sizeof bm32, &bm32);
    out.width = bm.bmWidth;
    out.height = bm.bmHeight;
    out.stride = (static_cast<std::size_t>(bm32.bmWidthBytes) + 3) / 4 * 4;
    out.bits = static_cast<const std::uint8_t*>(bm32.bmBits);
    return true;
}

void release_picture(Pixels32& p) {
    if (p.bitmap != 0) {
        SelectObject(p.dc, p.old_bitmap);
        DeleteObject(p.bitmap);
    }
    if (p.dc != 0) DeleteDC(p.dc);
    p = Pixels32{};
}

// The rectangles of a region being built, one per opaque run: held in
// movable global memory laid out as RGNDATA (growing by ALLOC_UNIT
// rectangles) and handed to the window system in batches of at most
// FLUSH_AT, each batch merged into the result.
class RegionBuilder {
public:
    // Gets the buffer; false when it cannot be had.
    bool open() {
        header_.dwSize = HEADER_BYTES;
        header_.iType = RDH_RECTANGLES;
        header_.nCount = 0;
        header_.nRgnSize = 0;
        header_.rcBound = EMPTY;
        memory_ = GlobalAlloc(GMEM_MOVEABLE, buffer_bytes());
        data_ = memory_ != 0 ? static_cast<std::uint8_t*>(GlobalLock(memory_)) : nullptr;
        return data_ != nullptr;
    }

    // Appends one rectangle (x0, y, x1, y + 1) for every opaque run of a
    // picture row (`width` pixels, row y), left to right; the buffer grows
    // when it is full and a batch goes to the result when it holds FLUSH_AT.
    // False when the buffer cannot grow or a batch cannot be built.
    //
    // Where the rectangles are stored, how full the buffer is and where the
    // row's part of the bounding rectangle starts are kept in local pointers
    // while the row is scanned (stores into the buffer would otherwise force
    // members to memory and back after every run), and written back before
    // anything else looks at them.  Runs of one row come left to right, so
    // the rectangles stored since the last write-back widen the bounding
    // rectangle by the first one's left edge and the last one's right edge.
    bool add_row(const std::uint32_t* row, std::int32_t width, std::int32_t y, const TransparentRange& clear) {
        std::uint8_t* next = rects() + sizeof(RECT) * header_.nCount;  // where the next rectangle goes
        std::uint8_t* first = next;                                    // the first one not written back
        std::uint8_t* full = rects() + sizeof(RECT) * static_cast<std::size_t>(capacity_);
        std::uint8_t* flush_at = flush_point();
        const auto write_back = [&] {
            header_.nCount = static_cast<DWORD>(static_cast<std::size_t>(next - rects()) / sizeof(RECT));
            if (next == first) return;
            RECT a, b;
            std::memcpy(&a, first, sizeof a);
            std::memcpy(&b, next - sizeof b, sizeof b);
            RECT& bound = header_.rcBound;
            bound.left = std::min(bound.left, a.left);
            bound.top = std::min(bound.top, y);
            bound.right = std::max(bound.right, b.right);
            bound.bottom = std::max(bound.bottom, y + 1);
            first = next;
        };
        const std::uint32_t* const end = row + std::max(width, 0);
        const std::uint32_t* p = row;
        for (;;) {
            while (p != end && clear.contains(*p)) ++p;
            if (p == end) break;
            const std::uint32_t* const run = p++;  // *run is opaque
            while (p != end && !clear.contains(*p)) ++p;
            if (next == full) {
                write_back();
                if (!grow()) return false;
                next = first = rects() + sizeof(RECT) * header_.nCount;
                full = rects() + sizeof(RECT) * static_cast<std::size_t>(capacity_);
                flush_at = flush_point();
            }
            const RECT rc{static_cast<std::int32_t>(run - row), y, static_cast<std::int32_t>(p - row), y + 1};
            std::memcpy(next, &rc, sizeof rc);
            next += sizeof rc;
            if (next == flush_at) {
                write_back();
                if (!flush()) return false;
                next = first = rects();
            }
        }
        write_back();
        return true;
    }

    // Hands the rectangles held to the window system and merges them into
    // the result; false when a region cannot be built.
    bool flush() {
        std::memcpy(data_, &header_, sizeof header_);
        const HRGN batch = ExtCreateRegion(nullptr, buffer_bytes(), reinterpret_cast<const RGNDATA*>(data_));
        if (batch == 0) return false;
        if (result_ == 0) {
            result_ = batch;
        } else {
            const std::int32_t kind = CombineRgn(result_, result_, batch, RGN_OR);
            DeleteObject(batch);
            if (kind == ERROR_) return false;
        }
        header_.nCount = 0;
        header_.rcBound = EMPTY;
        return true;
    }

    void free_buffer() {
        if (memory_ != 0) GlobalFree(memory_);
        memory_ = 0;
        data_ = nullptr;
    }

    // The region built so far (0 before the first batch); the caller owns it.
    HRGN result() const { return result_; }

private:
    static constexpr RECT EMPTY{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};

    DWORD buffer_bytes() const { return HEADER_BYTES + sizeof(RECT) * static_cast<DWORD>(capacity_); }
    // Where the rectangles start in the locked buffer.
    std::uint8_t* rects() const { return data_ + HEADER_BYTES; }
    // Where the rectangle that fills a batch ends; none (null) while the
    // buffer is too small to hold a whole batch.
    std::uint8_t* flush_point() const {
        return capacity_ >= FLUSH_AT ? rects() + sizeof(RECT) * static_cast<std::size_t>(FLUSH_AT) : nullptr;
    }

    // Makes room for ALLOC_UNIT more rectangles.
    bool grow() {
        GlobalUnlock(memory_);
        capacity_ += ALLOC_UNIT;
        data_ = nullptr;
        if (GlobalReAlloc(memory_, buffer_bytes(), GMEM_MOVEABLE) != 0)
            data_ = static_cast<std::uint8_t*>(GlobalLock(memory_));
        return data_ != nullptr;
    }

    RGNDATAHEADER header_{};
    std::int32_t capacity_ = ALLOC_UNIT;  // rectangles the buffer holds
    HGLOBAL memory_ = 0;
    std::uint8_t* data_ = nullptr;
    HRGN result_ = 0;
};

}  // namespace

HBITMAP LOADBMPFROMFILE(const std::string& FILENAME, HPALETTE& PAL) {
    const HBITMAP HBMP = LoadImageA(GetModuleInstance(), FILENAME.c_str(), IMAGE_BITMAP, 0, 0,
                                    LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (HBMP == 0) return 0;
    BITMAP BM{};
    GetObjectA(HBMP, sizeof BM, &BM);
    if (static_cast<std::int32_t>(BM.bmPlanes) * BM.bmBitsPixel <= 8) {
        const HDC MEMDC = CreateCompatibleDC(0);
        if (MEMDC == 0) {
            // Without a context the colour table cannot be read: no palette
            // rather than an all-black one.
            PAL = 0;
            return HBMP;
        }
        const HGDIOBJ OLDBMP = SelectObject(MEMDC, HBMP);
        RGBQUAD RGB[256] = {};  // entries the table does not have stay zero
        GetDIBColorTable(MEMDC, 0, 256, RGB);
        std::vector<LOGPALETTE256> LP(1);
        LP[0].palVersion = 0x300;
        LP[0].palNumEntries = 256;
        for (std::size_t I = 0; I < 256; ++I)
            LP[0].palPalEntry[I] = PALETTEENTRY{RGB[I].rgbRed, RGB[I].rgbGreen, RGB[I].rgbBlue, 0};
        PAL = CreatePalette(reinterpret_cast<const LOGPALETTE*>(LP.data()));
        SelectObject(MEMDC, OLDBMP);
        DeleteDC(MEMDC);
    } else {
        const HDC DC = GetDC(0);
        PAL = CreateHalftonePalette(DC);
        ReleaseDC(0, DC);
    }
    return HBMP;
}

HRGN BITMAPTOREGION(const std::string& BMPNAME, COLORREF TRANSCOLOR, std::uint8_t TOLERANCE) {
    HPALETTE PAL = 0;
    const HBITMAP INBMP = LOADBMPFROMFILE(BMPNAME, PAL);
    if (INBMP == 0) return 0;

    Pixels32 PICTURE;
    RegionBuilder RECTS;
    const TransparentRange CLEAR(TRANSCOLOR, TOLERANCE);
    bool OK = read_picture(INBMP, PAL, PICTURE) && RECTS.open();
    for (std::int32_t Y = 0; OK && Y < PICTURE.height; ++Y)
        OK = RECTS.add_row(PICTURE.row(Y), PICTURE.width, Y, CLEAR);
    OK = OK && RECTS.flush();

    // Clean-up, in this order, skipping what does not exist.
    RECTS.free_buffer();
    release_picture(PICTURE);
    DeleteObject(PAL);
    DeleteObject(INBMP);
    HRGN RSLT = RECTS.result();
    if (!OK && RSLT != 0) {
        DeleteObject(RSLT);
        RSLT = 0;
    }
    return RSLT;
}

}  // namespace kvx
