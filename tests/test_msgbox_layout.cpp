// The message boxes' shared rules (core/msgbox_layout.h), without a display:
// wrapping against a width function, the layout, and what keys and clicks
// answer.
#include "platform/core/msgbox_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plat;
using namespace plat::msgbox;

// 10 pixels a byte; the box at 96 dpi.
std::int32_t ten(const std::string& s) { return static_cast<std::int32_t>(s.size()) * 10; }
std::int32_t same(std::int32_t v) { return v; }

TEST(MsgboxLayout, WrapsAtBlanksBreaksAndOverlongWords) {
    struct Case {
        std::string text;
        std::int32_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaa bbb ccc", 70, {"aaa bbb", "ccc"}},
        {"one\r\ntwo\n\nthree", 480, {"one", "two", "", "three"}},
        {"abcdefghij", 40, {"abcd", "efgh", "ij"}},
        // Never inside a character, and at least one character a line.
        {"x \xc3\xa9\xc3\xa9\xc3\xa9", 30, {"x", "\xc3\xa9", "\xc3\xa9", "\xc3\xa9"}},
        {"", 100, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrap(c.text, c.width, ten), c.lines);
    }
    EXPECT_EQ(valid_utf8("a\xff\xc3(\xe2\x82\xac"), "a?" "?(\xe2\x82\xac");
}

TEST(MsgboxLayout, ButtonsSitBottomRightAndTheIconPushesTheText) {
    Box plain("hi", MB_YESNO);
    plain.layout(same, ten, 16);
    Box icon("hi", MB_YESNO | MB_ICONQUESTION);
    icon.layout(same, ten, 16);
    for (const Box* b : {&plain, &icon}) {
        ASSERT_EQ(b->buttons.size(), 2u);
        EXPECT_EQ(b->width, kMinWidth);
        EXPECT_EQ(b->buttons[1].r.right, b->width - kPad);
        EXPECT_EQ(b->buttons[1].r.bottom, b->height - kPad);
        EXPECT_EQ(b->buttons[1].r.left - b->buttons[0].r.right, kButtonGap);
    }
    EXPECT_EQ(plain.text_x, kPad);
    EXPECT_EQ(icon.text_x, kPad + kIconSize + kIconGap);
    EXPECT_EQ(icon.icon_rect.right - icon.icon_rect.left, kIconSize);
    EXPECT_EQ(plain.icon_rect.right, 0);
    // A long text widens the box up to the text's limit, then wraps.
    Box wide(std::string(60, 'x') + " " + std::string(60, 'y'), MB_OK);
    wide.layout(same, ten, 16);
    const std::vector<std::string> lines = {std::string(48, 'x'), std::string(12, 'x'),
                                            std::string(48, 'y'), std::string(12, 'y')};
    EXPECT_EQ(wide.lines, lines);
    EXPECT_EQ(wide.width, kPad + kMaxTextWidth + kPad);
}

TEST(MsgboxLayout, KeysAndClicksAnswer) {
    // Each step: a key pressed and released (code 1 unless given), or a
    // click at a button (index), or a press on one button released on
    // another.
    struct Case {
        UINT style;
        std::vector<Key> keys;
        std::int32_t answer;
    } cases[] = {
        {MB_YESNO, {Key::Accept}, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {Key::Accept}, IDNO},
        {MB_YESNO, {Key::Next, Key::Accept}, IDNO},
        {MB_YESNO, {Key::Next, Key::Next, Key::Accept}, IDYES},  // wraps round
        {MB_YESNO, {Key::Prev, Key::Accept}, IDNO},
        {MB_YESNO, {Key::Escape}, IDNO},
        {MB_YESNOCANCEL, {Key::Escape}, IDCANCEL},
        {MB_OK, {Key::Escape}, IDOK},
        {MB_YESNO, {Key::No}, IDNO},
        {MB_YESNO, {Key::Cancel}, 0},  // no Cancel button: nothing
        {MB_OK, {Key::Yes}, 0},
        {MB_OKCANCEL, {Key::Cancel}, IDCANCEL},
        {MB_YESNO, {Key::Other}, 0},
    };
    for (const Case& c : cases) {
        Box b("q", c.style);
        b.layout(same, ten, 16);
        for (Key k : c.keys) {
            b.key_press(k, 7);
            b.key_release(k, 7);
            if (b.result != 0) break;
        }
        EXPECT_EQ(b.result, c.answer) << "style " << c.style << ", " << c.keys.size() << " keys";
    }
    // A release without the box's press (a key held as the box came up).
    Box held("q", MB_YESNO);
    held.key_release(Key::Accept, 7);
    EXPECT_EQ(held.result, 0);
    held.key_press(Key::Accept, 8);
    held.key_release(Key::Accept, 7);
    EXPECT_EQ(held.result, 0);

    // Clicks: press and release on the same button answer with it.
    Box click("q", MB_YESNO);
    click.layout(same, ten, 16);
    const RECT yes = click.buttons[0].r, no = click.buttons[1].r;
    click.button_press(no.left + 1, no.top + 1);
    EXPECT_EQ(click.focus, 1u);
    click.button_release(yes.left + 1, yes.top + 1);  // released elsewhere: nothing
    EXPECT_EQ(click.result, 0);
    click.button_press(yes.left, yes.top);
    click.button_release(yes.right - 1, yes.bottom - 1);
    EXPECT_EQ(click.result, IDYES);
    EXPECT_EQ(click.button_at(yes.right, yes.top), -1);  // the gap between buttons
    Box closed("q", MB_YESNOCANCEL);
    closed.close();
    EXPECT_EQ(closed.result, IDCANCEL);
}

}  // namespace
