// gen_example_data: paints the data files of the gallery examples.
//
//   gen_example_data <example> <output directory>
//
// writes the files one example reads from its working directory:
//
//   textures    bricks.bmp (24-bit BMP, 64 x 64) and badge.tga (32-bit
//               run-length TGA, 64 x 64, transparent corners and a hole)
//   lights      leaf.tga (32-bit run-length TGA, 64 x 64, a four-leaf sprite;
//               its transparent texels are purple so that the alpha test shows)
//   billboards  ground.bmp (128 x 128 compass floor) and token0.tga ..
//               token8.tga (round numbered tokens, 64 x 64, transparent corners)
//   deform      flag.bmp (a striped 128 x 64 flag with "KVX", stored turned
//               a quarter turn: 64 x 128)
//   window      kalvox.cur (32 x 32 32-bit cursor, hot spot at the arrow's tip),
//               menubar.bmp (the menu strip: CURSOR, COLOUR, QUIT) and pad.bmp
//               (the cursor pad: rings and "POINT HERE")
//   shaped      splash.bmp (320 x 200 splash picture: magenta, the colour the
//               example cuts away, outside its notched outline and in its hole)
//
// Output is byte-identical on every run: only integer and exact double
// arithmetic decides a pixel.  Labels use a built-in 5 x 7 font.
// Depends on tools/data_writers.h.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/data_writers.h"

namespace {

// ------------------------------------------------------------- pictures
struct Rgba {
    std::uint8_t r, g, b, a;
};
constexpr Rgba CLEAR{0, 0, 0, 0};

// A picture, rows top-down.
struct Picture {
    int w, h;
    std::vector<Rgba> px;
    Picture(int width, int height, Rgba fill) : w(width), h(height), px(static_cast<std::size_t>(width) * height, fill) {}
    Rgba& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    void set(int x, int y, Rgba c) {
        if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = c;
    }
    void rect(int x0, int y0, int x1, int y1, Rgba c) {  // x1, y1 exclusive
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, c);
    }
    // Every pixel whose centre lies within distance r (inclusive) of (cx, cy).
    void disc(double cx, double cy, double r, Rgba c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (dx * dx + dy * dy <= r * r) at(x, y) = c;
            }
    }
};

// The 5 x 7 font: seven rows of five cells per glyph, '#' set.
struct Glyph {
    char c;
    const char* rows;
};
constexpr Glyph FONT[] = {
    {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
    {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...##...###..##.#.##..###...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
    {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
    {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
    {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
    {':', "...........#....#.........#....#..."}, {'.', "..........................##...##.."},
    {'-', "...............#####..............."}, {' ', "..................................."},
};
constexpr bool font_complete() {
    for (const Glyph& g : FONT)
        if (std::char_traits<char>::length(g.rows) != 35) return false;
    return true;
}
static_assert(font_complete(), "every glyph has seven rows of five cells");

// Draws TEXT with its top-left corner at (x, y), each font cell s by s pixels.
void text(Picture& p, int x, int y, int s, const char* t, Rgba c) {
    for (; *t != '\0'; ++t, x += 6 * s) {
        for (const Glyph& g : FONT) {
            if (g.c != *t) continue;
            for (int i = 0; i < 35; ++i)
                if (g.rows[i] == '#') p.rect(x + (i % 5) * s, y + (i / 5) * s, x + (i % 5 + 1) * s, y + (i / 5 + 1) * s, c);
        }
    }
}
int text_width(const char* t, int s) { return static_cast<int>(std::strlen(t)) * 6 * s - s; }
void centred_text(Picture& p, int cy, int s, const char* t, Rgba c) {
    text(p, (p.w - text_width(t, s)) / 2, cy - 7 * s / 2, s, t, c);
}

// ------------------------------------------------------------- writers
using datafiles::put16;
using datafiles::put32;

std::vector<std::uint8_t> bmp24(const Picture& p) {
    std::vector<std::uint8_t> rgb;  // rows bottom-up
    for (int y = p.h - 1; y >= 0; --y)
        for (int x = 0; x < p.w; ++x) {
            const Rgba& c = p.px[static_cast<std::size_t>(y) * p.w + x];
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    return datafiles::encode_bmp24(p.w, p.h, rgb);
}

// A 32-bit run-length TGA (type 10, bottom-left origin, 8 alpha bits): run
// packets for two or more equal pixels, raw packets for the rest, never across
// a row, at most 128 pixels a packet.
std::vector<std::uint8_t> tga32_rle(const Picture& p) {
    std::vector<std::uint8_t> v = {0, 0, 10, 0, 0, 0, 0, 0};
    put16(v, 0);
    put16(v, 0);
    put16(v, static_cast<unsigned>(p.w));
    put16(v, static_cast<unsigned>(p.h));
    v.push_back(32);
    v.push_back(0x08);
    auto same = [](const Rgba& a, const Rgba& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto put = [&](const Rgba& c) { v.insert(v.end(), {c.b, c.g, c.r, c.a}); };
    for (int y = p.h - 1; y >= 0; --y) {
        const Rgba* row = &p.px[static_cast<std::size_t>(y) * p.w];
        int x = 0;
        while (x < p.w) {
            int n = 1;
            while (x + n < p.w && n < 128 && same(row[x + n], row[x])) ++n;
            if (n >= 2) {
                v.push_back(static_cast<std::uint8_t>(0x80 | (n - 1)));
                put(row[x]);
            } else {
                while (x + n < p.w && n < 128 && !same(row[x + n], row[x + n - 1])) ++n;
                if (x + n < p.w) --n;  // leave the start of the next run to a run packet
                if (n < 1) n = 1;
                v.push_back(static_cast<std::uint8_t>(n - 1));
                for (int i = 0; i < n; ++i) put(row[x + i]);
            }
            x += n;
        }
    }
    return v;
}

// A cursor file with one 32-bit entry: BGRA pixels with alpha, then the AND
// mask (set where the pixel is transparent), both bottom-up.
std::vector<std::uint8_t> cur32(const Picture& p, int hot_x, int hot_y) {
    const std::uint32_t mask_row = static_cast<std::uint32_t>((p.w + 31) / 32 * 4);
    const std::uint32_t bytes = 40 + static_cast<std::uint32_t>(p.w * p.h * 4) + mask_row * p.h;
    std::vector<std::uint8_t> v;
    put16(v, 0);
    put16(v, 2);  // a cursor
    put16(v, 1);  // one entry
    v.push_back(static_cast<std::uint8_t>(p.w));
    v.push_back(static_cast<std::uint8_t>(p.h));
    v.push_back(0);
    v.push_back(0);
    put16(v, static_cast<unsigned>(hot_x));
    put16(v, static_cast<unsigned>(hot_y));
    put32(v, bytes);
    put32(v, 22);  // the entry's offset: 6-byte directory + 16-byte entry
    put32(v, 40);
    put32(v, static_cast<std::uint32_t>(p.w));
    put32(v, static_cast<std::uint32_t>(p.h * 2));  // pixels and mask
    put16(v, 1);
    put16(v, 32);
    for (int i = 0; i < 6; ++i) put32(v, 0);
    for (int y = p.h - 1; y >= 0; --y)
        for (int x = 0; x < p.w; ++x) {
            const Rgba& c = p.px[static_cast<std::size_t>(y) * p.w + x];
            v.insert(v.end(), {c.b, c.g, c.r, c.a});
        }
    for (int y = p.h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row, 0);
        for (int x = 0; x < p.w; ++x)
            if (p.px[static_cast<std::size_t>(y) * p.w + x].a == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        v.insert(v.end(), row.begin(), row.end());
    }
    return v;
}

// ------------------------------------------------------------- the examples' pictures
Picture bricks() {
    Picture p(64, 64, {200, 196, 184, 255});  // mortar
    for (int row = 0; row < 8; ++row)
        for (int col = -1; col < 4; ++col) {
            const int x0 = col * 16 + (row % 2) * 8 + 1, y0 = row * 8 + 1;
            const std::uint8_t shade = static_cast<std::uint8_t>(150 + ((row * 5 + col * 3 + 8) % 4) * 18);
            p.rect(x0, y0, x0 + 15, y0 + 7, {shade, 58, 40, 255});
        }
    p.rect(14, 24, 50, 40, {250, 240, 210, 255});
    text(p, 17, 26, 2, "BMP", {30, 30, 60, 255});
    return p;
}

Picture badge() {
    Picture p(64, 64, {20, 40, 110, 0});  // transparent texels carry the rim's colour
    p.disc(32, 32, 31, {20, 40, 110, 255});
    p.disc(32, 32, 27, {70, 140, 230, 255});
    p.disc(32, 50, 6, {20, 40, 110, 0});  // a hole: the alpha test cuts it out
    text(p, 15, 17, 2, "TGA", {255, 250, 220, 255});
    return p;
}

Picture leaf() {
    Picture p(64, 64, {120, 40, 150, 0});  // purple where transparent
    const Rgba green{60, 170, 60, 255};
    p.disc(22, 22, 13, green);
    p.disc(42, 22, 13, green);
    p.disc(22, 42, 13, green);
    p.disc(42, 42, 13, green);
    p.disc(32, 32, 6, {230, 220, 90, 255});
    return p;
}

Picture ground() {
    Picture p(128, 128, {88, 110, 70, 255});
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (((x / 16) + (y / 16)) % 2 == 0) p.at(x, y) = {104, 128, 82, 255};
    p.rect(0, 0, 128, 2, {60, 70, 50, 255});
    p.rect(0, 0, 2, 128, {60, 70, 50, 255});
    return p;
}

Picture token(int n) {
    static const Rgba COLOURS[9] = {{235, 235, 235, 255}, {220, 60, 50, 255},  {240, 150, 40, 255},
                                    {230, 210, 50, 255},  {80, 190, 70, 255},  {50, 180, 180, 255},
                                    {60, 110, 220, 255},  {140, 80, 210, 255}, {220, 90, 170, 255}};
    Picture p(64, 64, {40, 40, 40, 0});
    p.disc(32, 32, 31, {40, 40, 40, 255});
    p.disc(32, 32, 28, COLOURS[n]);
    const char digit[2] = {static_cast<char>('0' + n), '\0'};
    text(p, 23, 18, 4, n == 0 ? "N" : digit, {25, 25, 25, 255});
    return p;
}

Picture flag() {
    Picture p(128, 64, {0, 0, 0, 255});
    static const Rgba STRIPES[4] = {{200, 40, 50, 255}, {245, 245, 240, 255}, {40, 80, 170, 255}, {245, 245, 240, 255}};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) p.at(x, y) = STRIPES[(y / 8) % 4];
    p.rect(0, 0, 48, 40, {30, 60, 130, 255});
    text(p, 6, 13, 2, "KVX", {250, 210, 60, 255});
    // Stored a quarter turn round, as the example lays MULTIQUAD on its side:
    // the texture's s runs down the flag, its t from the pole to the tip.
    Picture turned(64, 128, CLEAR);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 64; ++x) turned.at(x, y) = p.at(127 - y, x);
    return turned;
}

Picture cursor() {
    // An arrow, its tip at (2, 1): orange body, dark outline, transparent around.
    Picture p(32, 32, CLEAR);
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int grow = pass == 0 ? 1 : 0;  // the outline is the body grown by one
                const int dx = x - 2, dy = y - 1;
                const bool head = dy >= -grow && dy <= 18 + grow && dx >= -grow && dx <= dy * 2 / 3 + grow;
                const bool tail = dy >= 12 - grow && dy <= 26 + grow && dx >= 5 - grow && dx <= 9 + grow &&
                                  dx - 5 <= (dy - 10) / 2 + grow;
                if (head || tail) p.at(x, y) = pass == 0 ? Rgba{30, 20, 10, 255} : Rgba{250, 140, 30, 255};
            }
    return p;
}

Picture menubar() {
    Picture p(384, 24, {212, 208, 200, 255});
    const char* items[] = {"CURSOR", "COLOUR", "QUIT"};
    for (int i = 0; i < 3; ++i) {
        p.rect(i * 128 + 127, 3, i * 128 + 128, 21, {150, 146, 140, 255});
        text(p, i * 128 + (128 - text_width(items[i], 2)) / 2, 5, 2, items[i], {20, 20, 20, 255});
    }
    p.rect(0, 23, 384, 24, {150, 146, 140, 255});
    return p;
}

Picture pad() {
    Picture p(128, 362, {60, 64, 72, 255});
    p.rect(0, 0, 1, 362, {30, 30, 36, 255});
    for (int r = 5; r >= 1; --r) p.disc(64, 170, r * 11, r % 2 ? Rgba{230, 230, 235, 255} : Rgba{200, 60, 50, 255});
    centred_text(p, 50, 2, "POINT", {240, 240, 240, 255});
    centred_text(p, 72, 2, "HERE", {240, 240, 240, 255});
    centred_text(p, 280, 2, "KEY C", {240, 200, 90, 255});
    centred_text(p, 302, 2, "CYCLES", {240, 200, 90, 255});
    return p;
}

Picture splash() {
    const Rgba CUT{255, 0, 255, 255};
    Picture p(320, 200, CUT);
    // A rounded body with four notches cut into its outline...
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double dx = std::fabs(x + 0.5 - 160) - 120, dy = std::fabs(y + 0.5 - 100) - 60;
            const double ox = dx > 0 ? dx : 0, oy = dy > 0 ? dy : 0;
            if (ox * ox + oy * oy > 36 * 36) continue;
            const bool notch = ((x >= 64 && x < 92) || (x >= 228 && x < 256)) && (y < 20 || y >= 180);
            if (!notch) p.at(x, y) = {24, 36, 70, 255};
        }
    // ...a gold band, the title and a round window cut through the middle.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (p.at(x, y).r == 24 && y >= 128 && y < 136) p.at(x, y) = {230, 180, 60, 255};
    centred_text(p, 62, 5, "KALVOX", {245, 235, 210, 255});
    centred_text(p, 160, 2, "DRAG ME", {230, 180, 60, 255});
    p.disc(160, 112, 13, CUT);
    return p;
}

bool write(const std::string& dir, const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    if (datafiles::write_file(path, bytes)) return true;
    std::fprintf(stderr, "gen_example_data: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_example_data <example> <output directory>\n");
        return 2;
    }
    const std::string ex = argv[1], dir = argv[2];
    bool ok = true;
    if (ex == "textures") {
        ok = write(dir, "bricks.bmp", bmp24(bricks())) && write(dir, "badge.tga", tga32_rle(badge()));
    } else if (ex == "lights") {
        ok = write(dir, "leaf.tga", tga32_rle(leaf()));
    } else if (ex == "billboards") {
        ok = write(dir, "ground.bmp", bmp24(ground()));
        for (int n = 0; n <= 8 && ok; ++n) {
            const std::string name = "token" + std::to_string(n) + ".tga";
            ok = write(dir, name.c_str(), tga32_rle(token(n)));
        }
    } else if (ex == "deform") {
        ok = write(dir, "flag.bmp", bmp24(flag()));
    } else if (ex == "window") {
        ok = write(dir, "kalvox.cur", cur32(cursor(), 2, 1)) && write(dir, "menubar.bmp", bmp24(menubar())) &&
             write(dir, "pad.bmp", bmp24(pad()));
    } else if (ex == "shaped") {
        ok = write(dir, "splash.bmp", bmp24(splash()));
    } else {
        std::fprintf(stderr, "gen_example_data: no example \"%s\"\n", ex.c_str());
        return 2;
    }
    return ok ? 0 : 1;
}
