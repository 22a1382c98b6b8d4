// The backend-independent part of the message boxes: the buttons, default
// button, answer to Escape and icon a style gives; malformed UTF-8 made
// safe; word wrapping against a width-measuring function; the layout (icon
// left of the text, the buttons in a row at the bottom right); and the
// keyboard and mouse rules.  The X11 and Wayland backends draw and drive
// their boxes through it.
// Depends on platform/win.h.
#pragma once

#include "platform/win.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::msgbox {

// Replaces every byte that does not start a well-formed UTF-8 sequence by '?'.
std::string valid_utf8(const char* s);
// The index of the character after the one at i.
std::size_t utf8_next(const std::string& s, std::size_t i);

// Width of a string in pixels.
using Measure = std::function<std::int32_t(const std::string&)>;

// Paragraphs at line breaks ("\r\n" too), words at blanks, words longer than
// max_width at characters (at least one per line).
std::vector<std::string> wrap(const std::string& text, std::int32_t max_width,
                              const Measure& width);

// Sizes at 96 dpi; a box is laid out at its own scale (px below).
constexpr std::int32_t kPad = 18;
constexpr std::int32_t kButtonW = 88;
constexpr std::int32_t kButtonH = 28;
constexpr std::int32_t kButtonGap = 10;
constexpr std::int32_t kMinWidth = 260;
constexpr std::int32_t kMaxTextWidth = 480;
constexpr std::int32_t kFontPx = 14;
constexpr std::int32_t kIconSize = 32;
constexpr std::int32_t kIconGap = 12;  // between the icon and the text

// Colours.
constexpr COLORREF kBackground = RGB(240, 240, 240);
constexpr COLORREF kTextColour = RGB(0, 0, 0);
constexpr COLORREF kButtonFace = RGB(225, 225, 225);
constexpr COLORREF kButtonDown = RGB(204, 228, 247);
constexpr COLORREF kFocusFrame = RGB(0, 120, 215);
constexpr COLORREF kButtonFrame = RGB(173, 173, 173);

// What a key does in a box.
enum class Key {
    Other,
    Next,    // Tab, Right, Down: the next button takes the focus
    Prev,    // Shift+Tab, Left, Up: the previous one
    Accept,  // Enter, keypad Enter, Space: the focused button's answer
    Escape,  // the answer of the last button (Cancel, No or OK)
    Yes,     // Y, N, C: that button's answer, when the box has it
    No,
    Cancel,
};

struct Button {
    const char* label;
    std::int32_t id;
    RECT r;  // in the box, pixels at its scale
};

// One box: its buttons and icon from the style, its layout, and its state as
// keys and the mouse drive it (result is 0 until answered).
class Box {
public:
    Box(const std::string& text, UINT style);

    // Lays the box out at a scale: px turns 96-dpi pixels into the box's,
    // width measures text in the box's font, font_h is its ascent + descent.
    void layout(const std::function<std::int32_t(std::int32_t)>& px, const Measure& width,
                std::int32_t font_h);

    // Keys: a press of Next or Prev moves the focus (true: repaint); the
    // answers come with the release of the key whose press the box saw
    // (code: the backend's key code), so that the release stays with the box
    // and a key held when the box came up answers nothing.
    bool key_press(Key k, std::uint32_t code);
    void key_release(Key k, std::uint32_t code);
    // The left mouse button (box coordinates): the press focuses and
    // presses a button, the release over the same button answers with it.
    void button_press(std::int32_t x, std::int32_t y);
    void button_release(std::int32_t x, std::int32_t y);
    // The close request (close box, window manager): answered as Escape is.
    void close() { result = escape; }
    std::int32_t button_at(std::int32_t x, std::int32_t y) const;
    bool has(std::int32_t id) const;

    std::vector<Button> buttons;
    std::size_t focus = 0;
    std::int32_t pressed = -1;   // the button held down by the mouse
    std::int32_t escape = IDOK;  // Cancel, No, or OK
    std::int32_t result = 0;
    UINT icon = 0;  // MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION, or 0

    // The layout, in pixels at the box's scale.
    std::string text;                // valid UTF-8
    std::vector<std::string> lines;  // wrapped
    std::int32_t width = 0, height = 0, line_h = 16;
    std::int32_t text_x = 0, text_y = 0;  // the first line's top-left corner
    RECT icon_rect{};                     // empty without an icon

private:
    std::uint32_t pressed_key_ = 0;
};

// What a box's icon is drawn with, in box pixels: a filled disc, a filled
// polygon and a glyph of the bold font with its ink centred on a point.
class IconPen {
public:
    struct Point {
        double x, y;
    };
    virtual ~IconPen() = default;
    virtual void disc(double cx, double cy, double r, COLORREF c) = 0;
    virtual void polygon(const std::vector<Point>& points, COLORREF c) = 0;
    virtual void glyph(const char* s, double cx, double cy, COLORREF c) = 0;
};

// Draws the icon of a style (MB_ICONERROR, ...; nothing for 0) in the square
// of side size at (left, top): a red disc with a white cross, a blue disc
// with "?" or "i", a yellow triangle with a dark "!".
void draw_icon(UINT icon, double left, double top, double size, IconPen& pen);

}  // namespace plat::msgbox
