// Keyboard translation shared by the backends (see keys.h): keysyms to the
// window system's virtual-key codes, the US key positions, and the key
// message and LPARAM the window procedure receives.  Keysyms are the numbers
// X11 and xkbcommon share; they are written out here so that no native
// header is needed.  Depends on platform/win.h only.
#include "platform/core/keys.h"

#include <cstddef>

namespace plat {

namespace {

// The keysyms the table names (X11 and xkbcommon give them the same numbers).
namespace ks {
// digit_0/digit_9, A/Z, a/z, KP_0/KP_9 and F1/F24 are only the ends of ranges that keysym_to_vk
// maps by arithmetic, so the keysyms between them need no names of their own.
constexpr std::uint32_t digit_0 = 0x0030;
constexpr std::uint32_t digit_9 = 0x0039;
constexpr std::uint32_t A = 0x0041;
constexpr std::uint32_t Alt_L = 0xffe9;
constexpr std::uint32_t Alt_R = 0xffea;
constexpr std::uint32_t BackSpace = 0xff08;
constexpr std::uint32_t Break = 0xff6b;
constexpr std::uint32_t Caps_Lock = 0xffe5;
constexpr std::uint32_t Control_L = 0xffe3;
constexpr std::uint32_t Control_R = 0xffe4;
constexpr std::uint32_t Delete = 0xffff;
constexpr std::uint32_t Down = 0xff54;
constexpr std::uint32_t End = 0xff57;
constexpr std::uint32_t Escape = 0xff1b;
constexpr std::uint32_t F1 = 0xffbe;
constexpr std::uint32_t F24 = 0xffd5;
constexpr std::uint32_t Home = 0xff50;
constexpr std::uint32_t ISO_Left_Tab = 0xfe20;
constexpr std::uint32_t ISO_Level3_Shift = 0xfe03;
constexpr std::uint32_t Insert = 0xff63;
constexpr std::uint32_t KP_0 = 0xffb0;
constexpr std::uint32_t KP_9 = 0xffb9;
constexpr std::uint32_t KP_Add = 0xffab;
constexpr std::uint32_t KP_Begin = 0xff9d;
constexpr std::uint32_t KP_Decimal = 0xffae;
constexpr std::uint32_t KP_Delete = 0xff9f;
constexpr std::uint32_t KP_Divide = 0xffaf;
constexpr std::uint32_t KP_Down = 0xff99;
constexpr std::uint32_t KP_End = 0xff9c;
constexpr std::uint32_t KP_Enter = 0xff8d;
constexpr std::uint32_t KP_Home = 0xff95;
constexpr std::uint32_t KP_Insert = 0xff9e;
constexpr std::uint32_t KP_Left = 0xff96;
constexpr std::uint32_t KP_Multiply = 0xffaa;
constexpr std::uint32_t KP_Next = 0xff9b;
constexpr std::uint32_t KP_Prior = 0xff9a;
constexpr std::uint32_t KP_Right = 0xff98;
constexpr std::uint32_t KP_Separator = 0xffac;
constexpr std::uint32_t KP_Space = 0xff80;
constexpr std::uint32_t KP_Subtract = 0xffad;
constexpr std::uint32_t KP_Up = 0xff97;
constexpr std::uint32_t Left = 0xff51;
constexpr std::uint32_t Menu = 0xff67;
constexpr std::uint32_t Meta_L = 0xffe7;
constexpr std::uint32_t Meta_R = 0xffe8;
constexpr std::uint32_t Next = 0xff56;
constexpr std::uint32_t Num_Lock = 0xff7f;
constexpr std::uint32_t Pause = 0xff13;
constexpr std::uint32_t Print = 0xff61;
constexpr std::uint32_t Prior = 0xff55;
constexpr std::uint32_t Return = 0xff0d;
constexpr std::uint32_t Right = 0xff53;
constexpr std::uint32_t Scroll_Lock = 0xff14;
constexpr std::uint32_t Shift_L = 0xffe1;
constexpr std::uint32_t Shift_R = 0xffe2;
constexpr std::uint32_t Super_L = 0xffeb;
constexpr std::uint32_t Super_R = 0xffec;
constexpr std::uint32_t Sys_Req = 0xff15;
constexpr std::uint32_t Tab = 0xff09;
constexpr std::uint32_t Up = 0xff52;
constexpr std::uint32_t Z = 0x005a;
constexpr std::uint32_t a = 0x0061;
constexpr std::uint32_t apostrophe = 0x0027;
constexpr std::uint32_t asciitilde = 0x007e;
constexpr std::uint32_t backslash = 0x005c;
constexpr std::uint32_t bar = 0x007c;
constexpr std::uint32_t braceleft = 0x007b;
constexpr std::uint32_t braceright = 0x007d;
constexpr std::uint32_t bracketleft = 0x005b;
constexpr std::uint32_t bracketright = 0x005d;
constexpr std::uint32_t colon = 0x003a;
constexpr std::uint32_t comma = 0x002c;
constexpr std::uint32_t equal = 0x003d;
constexpr std::uint32_t grave = 0x0060;
constexpr std::uint32_t greater = 0x003e;
constexpr std::uint32_t less = 0x003c;
constexpr std::uint32_t minus = 0x002d;
constexpr std::uint32_t period = 0x002e;
constexpr std::uint32_t plus = 0x002b;
constexpr std::uint32_t question = 0x003f;
constexpr std::uint32_t quotedbl = 0x0022;
constexpr std::uint32_t semicolon = 0x003b;
constexpr std::uint32_t slash = 0x002f;
constexpr std::uint32_t space = 0x0020;
constexpr std::uint32_t underscore = 0x005f;
constexpr std::uint32_t z = 0x007a;
}  // namespace ks

// One row of kTable; several keysyms may share a vk, but each keysym should appear once, since the
// linear search in keysym_to_vk returns the first match.
struct KeyPair {
    std::uint32_t keysym;
    WPARAM vk;
};

// The code kTable gives KP_Begin; the trailing underscore keeps the name apart from any VK_CLEAR
// in platform/win.h.
constexpr WPARAM VK_CLEAR_ = 0x0C;

// Reached only after keysym_to_vk's range checks, so letters, digits, keypad digits and F keys
// never come here. Left and right modifiers collapse to the generic code, and shifted punctuation
// maps to the same US key as its unshifted partner, so colon and semicolon both give VK_OEM_1.
constexpr KeyPair kTable[] = {
    {ks::BackSpace, VK_BACK},
    {ks::Tab, VK_TAB},
    {ks::ISO_Left_Tab, VK_TAB},
    {ks::Return, VK_RETURN},
    {ks::KP_Enter, VK_RETURN},
    {ks::Pause, VK_PAUSE},
    {ks::Break, VK_PAUSE},
    {ks::Caps_Lock, VK_CAPITAL},
    {ks::Escape, VK_ESCAPE},
    {ks::space, VK_SPACE},
    {ks::KP_Space, VK_SPACE},
    {ks::Prior, VK_PRIOR},
    {ks::Next, VK_NEXT},
    {ks::End, VK_END},
    {ks::Home, VK_HOME},
    {ks::Left, VK_LEFT},
    {ks::Up, VK_UP},
    {ks::Right, VK_RIGHT},
    {ks::Down, VK_DOWN},
    {ks::Print, VK_SNAPSHOT},
    {ks::Sys_Req, VK_SNAPSHOT},
    {ks::Insert, VK_INSERT},
    {ks::Delete, VK_DELETE},
    {ks::Super_L, VK_LWIN},
    {ks::Super_R, VK_RWIN},
    {ks::Menu, VK_APPS},
    // Keypad with Num Lock off: the navigation keys.
    {ks::KP_Home, VK_HOME},
    {ks::KP_End, VK_END},
    {ks::KP_Prior, VK_PRIOR},
    {ks::KP_Next, VK_NEXT},
    {ks::KP_Left, VK_LEFT},
    {ks::KP_Up, VK_UP},
    {ks::KP_Right, VK_RIGHT},
    {ks::KP_Down, VK_DOWN},
    {ks::KP_Insert, VK_INSERT},
    {ks::KP_Delete, VK_DELETE},
    {ks::KP_Begin, VK_CLEAR_},
    // Keypad operators and digits.
    {ks::KP_Multiply, VK_MULTIPLY},
    {ks::KP_Add, VK_ADD},
    {ks::KP_Separator, VK_SEPARATOR},
    {ks::KP_Subtract, VK_SUBTRACT},
    {ks::KP_Decimal, VK_DECIMAL},
    {ks::KP_Divide, VK_DIVIDE},
    {ks::Num_Lock, VK_NUMLOCK},
    {ks::Scroll_Lock, VK_SCROLL},
    // Modifiers: the generic codes, as the key messages carry them.
    {ks::Shift_L, VK_SHIFT},
    {ks::Shift_R, VK_SHIFT},
    {ks::Control_L, VK_CONTROL},
    {ks::Control_R, VK_CONTROL},
    {ks::Alt_L, VK_MENU},
    {ks::Alt_R, VK_MENU},
    {ks::Meta_L, VK_MENU},
    {ks::Meta_R, VK_MENU},
    {ks::ISO_Level3_Shift, VK_MENU},
    // Punctuation, by the US keyboard positions.
    {ks::semicolon, VK_OEM_1},
    {ks::colon, VK_OEM_1},
    {ks::equal, VK_OEM_PLUS},
    {ks::plus, VK_OEM_PLUS},
    {ks::comma, VK_OEM_COMMA},
    {ks::less, VK_OEM_102},  // unshifted only on the extra key of ISO keyboards
    {ks::minus, VK_OEM_MINUS},
    {ks::underscore, VK_OEM_MINUS},
    {ks::period, VK_OEM_PERIOD},
    {ks::greater, VK_OEM_PERIOD},
    {ks::slash, VK_OEM_2},
    {ks::question, VK_OEM_2},
    {ks::grave, VK_OEM_3},
    {ks::asciitilde, VK_OEM_3},
    {ks::bracketleft, VK_OEM_4},
    {ks::braceleft, VK_OEM_4},
    {ks::backslash, VK_OEM_5},
    {ks::bar, VK_OEM_5},
    {ks::bracketright, VK_OEM_6},
    {ks::braceright, VK_OEM_6},
    {ks::apostrophe, VK_OEM_7},
    {ks::quotedbl, VK_OEM_7},
};

// Only VK_MENU counts, but kTable maps Alt_L, Alt_R, Meta_L, Meta_R and ISO_Level3_Shift all to
// VK_MENU, so every one of them makes key_message choose the WM_SYS messages.
bool is_alt(WPARAM vk) { return vk == VK_MENU; }

}  // namespace

// Each test below is a closed range; a keysym in none of them falls through to kTable, and an
// unknown keysym yields 0.
WPARAM keysym_to_vk(std::uint32_t keysym) {
    // Both cases give the upper-case letter: the keysym for q lies 16 past a, so the result is 'A'
    // + 16 = 'Q'.
    if (keysym >= ks::a && keysym <= ks::z) return static_cast<WPARAM>('A' + (keysym - ks::a));
    if (keysym >= ks::A && keysym <= ks::Z) return static_cast<WPARAM>('A' + (keysym - ks::A));
    if (keysym >= ks::digit_0 && keysym <= ks::digit_9)
        return static_cast<WPARAM>('0' + (keysym - ks::digit_0));
    // Keypad digits map to VK_NUMPAD0 plus their offset; with Num Lock off the keypad sends the
    // navigation keysyms that kTable maps instead.
    if (keysym >= ks::KP_0 && keysym <= ks::KP_9)
        return static_cast<WPARAM>(VK_NUMPAD0 + static_cast<WPARAM>(keysym - ks::KP_0));
    // F24 lies 23 past F1, giving VK_F1 + 23; every key from F1 to F24 maps the same way.
    if (keysym >= ks::F1 && keysym <= ks::F24)
        return static_cast<WPARAM>(VK_F1 + static_cast<WPARAM>(keysym - ks::F1));
    for (const KeyPair& p : kTable)
        if (p.keysym == keysym) return p.vk;
    // 0 means no code; scan_code_to_vk covers the keys of layouts whose keysyms end up here.
    return 0;
}

// The kPunct search must come first: scans 12, 13, 26, 27, 39, 40, 41 and 51 to 53 fall inside row
// spans whose kRows entries are 0. Scanning the rows first would return 0 for them. For example,
// scan 16 gives 'Q' from row 1, and scan 12 gives VK_OEM_MINUS.
WPARAM scan_code_to_vk(std::uint32_t scan) {
    // Each row is 13 wide and begins at the matching entry of starts; zeros pad the slots past the
    // letters or digits.
    static constexpr char kRows[][13] = {
        // scan codes 2..13, 16..27, 30..41, 44..53 (0: no key)
        {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0, 0, 0},
        {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 0, 0, 0},
        {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 0, 0, 0, 0},
        {'Z', 'X', 'C', 'V', 'B', 'N', 'M', 0, 0, 0, 0, 0, 0},
    };
    struct Punct {
        std::uint32_t scan;
        WPARAM vk;
    };
    // Key positions on a US keyboard; 43 and 86 lie outside every row span, so only this table
    // maps them.
    static constexpr Punct kPunct[] = {
        {12, VK_OEM_MINUS}, {13, VK_OEM_PLUS},  {26, VK_OEM_4},      {27, VK_OEM_6},
        {39, VK_OEM_1},     {40, VK_OEM_7},     {41, VK_OEM_3},      {43, VK_OEM_5},
        {51, VK_OEM_COMMA}, {52, VK_OEM_PERIOD}, {53, VK_OEM_2},     {86, VK_OEM_102},
    };
    for (const Punct& p : kPunct)
        if (p.scan == scan) return p.vk;
    const std::uint32_t starts[] = {2, 16, 30, 44};
    // The spans are half-open: row 0 covers 2 to 14 and row 3 covers 44 to 56. A scan that lands
    // on a padding 0, such as 14, returns 0, as does any scan between rows, such as 15.
    for (std::size_t row = 0; row < 4; ++row)
        if (scan >= starts[row] && scan < starts[row] + 13)
            return static_cast<WPARAM>(kRows[row][scan - starts[row]]);
    return 0;
}

UINT key_message(WPARAM vk, bool press, bool alt_held) {
    // Alt itself, F10 and any key pressed while Alt is held become system messages, on both press
    // and release.
    const bool sys = alt_held || is_alt(vk) || vk == VK_F10;
    if (press) return sys ? WM_SYSKEYDOWN : WM_KEYDOWN;
    return sys ? WM_SYSKEYUP : WM_KEYUP;
}

LPARAM key_lparam(std::uint32_t scan_code, bool was_down, bool release, bool alt_held) {
    // The repeat count is 1 in the low 16 bits, and only the low byte of the scan code is kept. A
    // press of scan 30 with no flags gives 0x001E0001.
    std::uint32_t v = 1u | ((scan_code & 0xFFu) << 16);
    if (alt_held) v |= 1u << 29;
    // A release also sets bit 30, because the key was down before it. Releasing scan 30 gives
    // 0xC01E0001.
    if (was_down || release) v |= 1u << 30;
    if (release) v |= 1u << 31;
    return static_cast<LPARAM>(v);
}

}  // namespace plat
