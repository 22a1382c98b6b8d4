// Message boxes, the part every backend shares: style, wrapping, layout and
// the keyboard and mouse rules (core/msgbox_layout.h).
// Depends on core/msgbox_layout.h.
#include "platform/core/msgbox_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace plat::msgbox {

// A null pointer yields an empty string, and the input ends at its first NUL byte. The lead byte
// fixes the sequence length; bytes 0x80 to 0xC1 and 0xF5 to 0xFF get length 0 and are replaced.
std::string valid_utf8(const char* s) {
    std::string out;
    if (s == nullptr) return out;
    const std::size_t n = std::strlen(s);
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) len = 3;
        else if (c >= 0xF0 && c <= 0xF4) len = 4;
        // A sequence is kept only if all its bytes lie before the end and each trailing byte has
        // the 10xxxxxx continuation form.
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok) {
            out.append(s + i, len);
            i += len;
        } else {
            out += '?';
            i += 1;
        }
    }
    return out;
}

// Skips continuation bytes, so from a lead byte it lands on the next lead or on s.size().
std::size_t utf8_next(const std::string& s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Every paragraph, even an empty one, yields at least one line. Words are split at single blanks,
// so two blanks in a row produce an empty word that is joined with a blank. Measure is called for
// every trial line, so its cost grows with the text.
std::vector<std::string> wrap(const std::string& text, std::int32_t max_width,
                              const Measure& text_width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        std::string para =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        std::size_t i = 0;
        while (i < para.size()) {
            std::size_t j = para.find(' ', i);
            if (j == std::string::npos) j = para.size();
            std::string word = para.substr(i, j - i);
            const std::string trial = line.empty() ? word : line + " " + word;
            if (text_width(trial) <= max_width) {
                line = trial;
            } else {
                if (!line.empty()) lines.push_back(line);
                line.clear();
                // Breaks an overlong word at character boundaries. cut ends as the longest prefix
                // that fits, and that prefix becomes a line.
                while (text_width(word) > max_width) {
                    std::size_t cut = 0, k = 0;
                    while (k < word.size() && text_width(word.substr(0, k)) <= max_width) {
                        cut = k;
                        k = utf8_next(word, k);
                    }
                    if (k >= word.size() && text_width(word) <= max_width) break;
                    // Even a single character wider than max_width is taken alone, so the loop
                    // always shortens the word and ends.
                    if (cut == 0) cut = utf8_next(word, 0);
                    lines.push_back(word.substr(0, cut));
                    word = word.substr(cut);
                }
                line = word;
            }
            // Skips the blank; for the last word j is para.size(), so i passes the end and the
            // loop stops.
            i = j + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

Box::Box(const std::string& t, UINT style) : text(t) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons = {{"OK", IDOK, {}}, {"Cancel", IDCANCEL, {}}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{"Yes", IDYES, {}}, {"No", IDNO, {}}, {"Cancel", IDCANCEL, {}}};
            break;
        case MB_YESNO:
            buttons = {{"Yes", IDYES, {}}, {"No", IDNO, {}}};
            break;
        default:  // MB_OK and the kinds of box not offered here
            buttons = {{"OK", IDOK, {}}};
            break;
    }
    // The default button: MB_DEFBUTTON1 (0), MB_DEFBUTTON2, MB_DEFBUTTON3.
    const std::size_t def = (style & MB_DEFMASK) / MB_DEFBUTTON2;
    // MB_DEFBUTTON3 on a two-button box is out of range and falls back to the first button.
    focus = def < buttons.size() ? def : 0;
    // The last button answers Escape and close: Cancel, No in a Yes/No box, or OK.
    escape = buttons.back().id;
    switch (style & MB_ICONMASK) {
        case MB_ICONERROR:
        case MB_ICONQUESTION:
        case MB_ICONWARNING:
        case MB_ICONINFORMATION:
            icon = style & MB_ICONMASK;
            break;
        default:  // none, or no icon the layer knows
            break;
    }
}

void Box::layout(const std::function<std::int32_t(std::int32_t)>& px, const Measure& measure,
                 std::int32_t font_h) {
    lines = wrap(text, px(kMaxTextWidth), measure);
    line_h = font_h + px(2);
    std::int32_t text_w = 0;
    for (const std::string& l : lines) text_w = std::max(text_w, measure(l));
    const std::int32_t n = static_cast<std::int32_t>(buttons.size());
    const std::int32_t pad = px(kPad), button_w = px(kButtonW), button_h = px(kButtonH),
                       gap = px(kButtonGap);
    // n is at least 1 because the constructor always gives at least one button.
    const std::int32_t buttons_w = n * button_w + (n - 1) * gap;
    const std::int32_t icon_size = icon != 0 ? px(kIconSize) : 0;
    text_x = pad + (icon != 0 ? icon_size + px(kIconGap) : 0);
    width = std::max({px(kMinWidth), text_x + text_w + pad, buttons_w + 2 * pad});
    const std::int32_t text_h = static_cast<std::int32_t>(lines.size()) * line_h;
    // A text shorter than the icon is centred beside it.
    const std::int32_t content_h = std::max(text_h, icon_size);
    // With a 32 px icon and one 18 px line, text_y is 18 + (32 - 18) / 2 = 25.
    text_y = pad + (content_h - text_h) / 2;
    height = pad + content_h + pad + button_h + pad;
    icon_rect = icon != 0 ? RECT{pad, pad, pad + icon_size, pad + icon_size} : RECT{};
    // Buttons in a row, right-aligned as on the original platform.
    std::int32_t x = width - pad - buttons_w;
    for (Button& bt : buttons) {
        bt.r = RECT{x, height - pad - button_h, x + button_w, height - pad};
        x += button_w + gap;
    }
}

bool Box::has(std::int32_t id) const {
    for (const Button& bt : buttons)
        if (bt.id == id) return true;
    return false;
}

// Hit tests are half-open, so a point on a button's right or bottom edge misses it; the result is
// an index into buttons, or -1.
std::int32_t Box::button_at(std::int32_t x, std::int32_t y) const {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const RECT& r = buttons[i].r;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool Box::key_press(Key k, std::uint32_t code) {
    const std::size_t n = buttons.size();
    if (k == Key::Next) {
        // Focus wraps: with three buttons, Next from 2 gives 0 and Prev from 0 gives (0 + 3 - 1) %
        // 3 = 2.
        focus = (focus + 1) % n;
        return true;
    }
    if (k == Key::Prev) {
        focus = (focus + n - 1) % n;
        return true;
    }
    // Any other key only records its code; its answer waits for the release in key_release.
    pressed_key_ = code;
    return false;
}

void Box::key_release(Key k, std::uint32_t code) {
    if (code != pressed_key_) return;  // pressed before the box came up
    // This is cleared even when a Yes, No or Cancel key finds no such button, so a second release
    // of that key answers nothing.
    pressed_key_ = 0;
    switch (k) {
        case Key::Accept: result = buttons[focus].id; break;
        case Key::Escape: result = escape; break;
        case Key::Yes: if (has(IDYES)) result = IDYES; break;
        case Key::No: if (has(IDNO)) result = IDNO; break;
        case Key::Cancel: if (has(IDCANCEL)) result = IDCANCEL; break;
        default: break;
    }
}

void Box::button_press(std::int32_t x, std::int32_t y) {
    // A press outside every button sets pressed to -1 and leaves the focus where it was.
    pressed = button_at(x, y);
    if (pressed >= 0) focus = static_cast<std::size_t>(pressed);
}

void Box::button_release(std::int32_t x, std::int32_t y) {
    const std::int32_t at = button_at(x, y);
    // Releasing away from the pressed button gives no answer; pressed is cleared either way.
    if (at >= 0 && at == pressed) result = buttons[static_cast<std::size_t>(at)].id;
    pressed = -1;
}

void draw_icon(UINT icon, double left, double top, double size, IconPen& pen) {
    const double cx = left + size / 2, cy = top + size / 2;
    switch (icon) {
        case MB_ICONERROR: {
            // A red disc with a white cross of two bars.
            pen.disc(cx, cy, size / 2, RGB(220, 38, 38));
            // Each bar is a rectangle 2 * half long and 2 * thick wide, built from its direction
            // (dx, dy) and the normal to it. At size 32, half is 7.68 and thick is 2.08.
            const double half = size * 0.24, thick = size * 0.065;
            for (const double a : {std::numbers::pi / 4, -std::numbers::pi / 4}) {
                const double dx = std::cos(a), dy = std::sin(a);  // along the bar
                const double nx = -dy, ny = dx;                   // across it
                pen.polygon({{cx - dx * half - nx * thick, cy - dy * half - ny * thick},
                             {cx + dx * half - nx * thick, cy + dy * half - ny * thick},
                             {cx + dx * half + nx * thick, cy + dy * half + ny * thick},
                             {cx - dx * half + nx * thick, cy - dy * half + ny * thick}},
                            RGB(255, 255, 255));
            }
            break;
        }
        case MB_ICONQUESTION:
            pen.disc(cx, cy, size / 2, RGB(0, 103, 192));
            pen.glyph("?", cx, cy, RGB(255, 255, 255));
            break;
        case MB_ICONWARNING:
            // A yellow triangle with a dark exclamation mark.
            pen.polygon({{cx, top + size * 0.04}, {left + size, top + size * 0.94},
                         {left, top + size * 0.94}},
                        RGB(252, 200, 0));
            pen.glyph("!", cx, top + size * 0.62, RGB(40, 40, 40));
            break;
        case MB_ICONINFORMATION:
            pen.disc(cx, cy, size / 2, RGB(0, 103, 192));
            pen.glyph("i", cx, cy, RGB(255, 255, 255));
            break;
        // An unknown icon value, or 0, draws nothing.
        default:
            break;
    }
}

}  // namespace plat::msgbox
