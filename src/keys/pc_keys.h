#pragma once
// The PC keyboard's vocabulary: every key named once with its scan code, whether the
// keyboard marks it extended, and what it gives alone and with Shift, Ctrl or Alt, as the
// key poll returns it. The decoders, the console's key texts, the capture and start-up's
// user keys all name keys from here, never by number.
//
// Invariants: a row's scan code is the one the keyboard reports for the key; an extended
// code is the second byte of a two-byte key text (0 and the code).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The scan codes of the PC keyboard. The keypad's digit keys share theirs with the cursor
// keys printed on them (keypad 8 is `up`, unmarked); keypad 5 alone has its own.
namespace pc_scan {
inline constexpr std::uint8_t esc = 0x01;
inline constexpr std::uint8_t digit_1 = 0x02;
inline constexpr std::uint8_t digit_2 = 0x03;
inline constexpr std::uint8_t digit_3 = 0x04;
inline constexpr std::uint8_t digit_4 = 0x05;
inline constexpr std::uint8_t digit_5 = 0x06;
inline constexpr std::uint8_t digit_6 = 0x07;
inline constexpr std::uint8_t digit_7 = 0x08;
inline constexpr std::uint8_t digit_8 = 0x09;
inline constexpr std::uint8_t digit_9 = 0x0A;
inline constexpr std::uint8_t digit_0 = 0x0B;
inline constexpr std::uint8_t minus = 0x0C;
inline constexpr std::uint8_t equals = 0x0D;
inline constexpr std::uint8_t backspace = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;
inline constexpr std::uint8_t q = 0x10;
inline constexpr std::uint8_t w = 0x11;
inline constexpr std::uint8_t e = 0x12;
inline constexpr std::uint8_t r = 0x13;
inline constexpr std::uint8_t t = 0x14;
inline constexpr std::uint8_t y = 0x15;
inline constexpr std::uint8_t u = 0x16;
inline constexpr std::uint8_t i = 0x17;
inline constexpr std::uint8_t o = 0x18;
inline constexpr std::uint8_t p = 0x19;
inline constexpr std::uint8_t left_bracket = 0x1A;
inline constexpr std::uint8_t right_bracket = 0x1B;
inline constexpr std::uint8_t enter = 0x1C;  // and the keypad's Enter, marked extended
inline constexpr std::uint8_t ctrl = 0x1D;   // both Ctrl keys; the right one marked extended
inline constexpr std::uint8_t a = 0x1E;
inline constexpr std::uint8_t s = 0x1F;
inline constexpr std::uint8_t d = 0x20;
inline constexpr std::uint8_t f = 0x21;
inline constexpr std::uint8_t g = 0x22;
inline constexpr std::uint8_t h = 0x23;
inline constexpr std::uint8_t j = 0x24;
inline constexpr std::uint8_t k = 0x25;
inline constexpr std::uint8_t l = 0x26;
inline constexpr std::uint8_t semicolon = 0x27;
inline constexpr std::uint8_t quote = 0x28;
inline constexpr std::uint8_t backquote = 0x29;
inline constexpr std::uint8_t left_shift = 0x2A;
inline constexpr std::uint8_t backslash = 0x2B;
inline constexpr std::uint8_t z = 0x2C;
inline constexpr std::uint8_t x = 0x2D;
inline constexpr std::uint8_t c = 0x2E;
inline constexpr std::uint8_t v = 0x2F;
inline constexpr std::uint8_t b = 0x30;
inline constexpr std::uint8_t n = 0x31;
inline constexpr std::uint8_t m = 0x32;
inline constexpr std::uint8_t comma = 0x33;
inline constexpr std::uint8_t period = 0x34;
inline constexpr std::uint8_t slash = 0x35;  // and the keypad's "/", marked extended
inline constexpr std::uint8_t right_shift = 0x36;
inline constexpr std::uint8_t keypad_star = 0x37;  // and Print Screen, marked extended
inline constexpr std::uint8_t alt = 0x38;          // both Alt keys; the right one marked extended
inline constexpr std::uint8_t space = 0x39;
inline constexpr std::uint8_t caps_lock = 0x3A;
inline constexpr std::uint8_t f1 = 0x3B;
inline constexpr std::uint8_t f2 = 0x3C;
inline constexpr std::uint8_t f3 = 0x3D;
inline constexpr std::uint8_t f4 = 0x3E;
inline constexpr std::uint8_t f5 = 0x3F;
inline constexpr std::uint8_t f6 = 0x40;
inline constexpr std::uint8_t f7 = 0x41;
inline constexpr std::uint8_t f8 = 0x42;
inline constexpr std::uint8_t f9 = 0x43;
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t num_lock = 0x45;
inline constexpr std::uint8_t scroll_lock = 0x46;
inline constexpr std::uint8_t home = 0x47;  // keypad 7
inline constexpr std::uint8_t up = 0x48;    // keypad 8
inline constexpr std::uint8_t pgup = 0x49;  // keypad 9
inline constexpr std::uint8_t keypad_minus = 0x4A;
inline constexpr std::uint8_t left = 0x4B;  // keypad 4
inline constexpr std::uint8_t keypad_5 = 0x4C;
inline constexpr std::uint8_t right = 0x4D;  // keypad 6
inline constexpr std::uint8_t keypad_plus = 0x4E;
inline constexpr std::uint8_t end = 0x4F;   // keypad 1
inline constexpr std::uint8_t down = 0x50;  // keypad 2
inline constexpr std::uint8_t pgdn = 0x51;  // keypad 3
inline constexpr std::uint8_t ins = 0x52;   // keypad 0
inline constexpr std::uint8_t del = 0x53;   // keypad "."
inline constexpr std::uint8_t f11 = 0x57;
inline constexpr std::uint8_t f12 = 0x58;
inline constexpr std::uint8_t left_windows = 0x5B;
inline constexpr std::uint8_t right_windows = 0x5C;
inline constexpr std::uint8_t menu = 0x5D;
}  // namespace pc_scan

// The flags byte of a user key code: this bit marks a key the keyboard reports as extended.
inline constexpr std::uint8_t extended_mark = 0x80;

// What a key gives in one shift state.
struct PcCode {
    enum class Kind : std::uint8_t {
        NoText,     // no key text: the press ends a pause and is otherwise passed over
        Character,  // a one-byte key text
        Extended,   // a two-byte key text: 0 and the code
        Break,      // Ctrl+Break: never a key text
        NoPress,    // not even a press (Pause alone)
    };
    Kind kind = Kind::NoText;
    std::uint8_t value = 0;  // the character, or the extended code
    bool operator==(const PcCode&) const = default;
};

namespace pc_code {
inline constexpr PcCode no_text{};
inline constexpr PcCode ctrl_break{PcCode::Kind::Break, 0};
inline constexpr PcCode no_press{PcCode::Kind::NoPress, 0};
constexpr PcCode typed(char character) { return {PcCode::Kind::Character, static_cast<std::uint8_t>(character)}; }
constexpr PcCode typed(int character) { return {PcCode::Kind::Character, static_cast<std::uint8_t>(character)}; }
constexpr PcCode extended(int code) { return {PcCode::Kind::Extended, static_cast<std::uint8_t>(code)}; }
}  // namespace pc_code

struct PcKey {
    std::string_view name;
    std::uint8_t scan;  // the scan code
    bool extended;      // the keyboard marks the key's press extended
    PcCode plain, shifted, with_ctrl, with_alt;
};

// One row per key of the PC keyboard, in the order of the scan codes. The keypad's digit
// keys have rows of their own for what they type with Num Lock; without it each is the
// cursor key of its scan code, unmarked, and keypad 5 gives nothing. Alt ranks before
// Ctrl before Shift (Ctrl+Alt+F1 is Alt+F1); key_code_for holds the exceptions.
namespace pc_key_table {
using namespace pc_code;
using namespace pc_scan;
inline constexpr PcKey rows[] = {
    // name           scan           ext    alone            Shift            Ctrl           Alt
    {"Esc",           esc,           false, typed(27),       typed(27),       typed(27),     no_text},
    {"1",             digit_1,       false, typed('1'),      typed('!'),      no_text,       extended(120)},
    {"2",             digit_2,       false, typed('2'),      typed('@'),      extended(3),   extended(121)},
    {"3",             digit_3,       false, typed('3'),      typed('#'),      no_text,       extended(122)},
    {"4",             digit_4,       false, typed('4'),      typed('$'),      no_text,       extended(123)},
    {"5",             digit_5,       false, typed('5'),      typed('%'),      no_text,       extended(124)},
    {"6",             digit_6,       false, typed('6'),      typed('^'),      typed(30),     extended(125)},
    {"7",             digit_7,       false, typed('7'),      typed('&'),      no_text,       extended(126)},
    {"8",             digit_8,       false, typed('8'),      typed('*'),      no_text,       extended(127)},
    {"9",             digit_9,       false, typed('9'),      typed('('),      no_text,       extended(128)},
    {"0",             digit_0,       false, typed('0'),      typed(')'),      no_text,       extended(129)},
    {"-",             minus,         false, typed('-'),      typed('_'),      typed(31),     extended(130)},
    {"=",             equals,        false, typed('='),      typed('+'),      no_text,       extended(131)},
    {"Backspace",     backspace,     false, typed(8),        typed(8),        typed(8),      no_text},
    {"Tab",           tab,           false, typed('\t'),     extended(tab),   no_text,       no_text},
    {"Q",             q,             false, typed('q'),      typed('Q'),      typed(17),     extended(q)},
    {"W",             w,             false, typed('w'),      typed('W'),      typed(23),     extended(w)},
    {"E",             e,             false, typed('e'),      typed('E'),      typed(5),      extended(e)},
    {"R",             r,             false, typed('r'),      typed('R'),      typed(18),     extended(r)},
    {"T",             t,             false, typed('t'),      typed('T'),      typed(20),     extended(t)},
    {"Y",             y,             false, typed('y'),      typed('Y'),      typed(25),     extended(y)},
    {"U",             u,             false, typed('u'),      typed('U'),      typed(21),     extended(u)},
    {"I",             i,             false, typed('i'),      typed('I'),      typed(9),      extended(i)},
    {"O",             o,             false, typed('o'),      typed('O'),      typed(15),     extended(o)},
    {"P",             p,             false, typed('p'),      typed('P'),      typed(16),     extended(p)},
    {"[",             left_bracket,  false, typed('['),      typed('{'),      typed(27),     no_text},
    {"]",             right_bracket, false, typed(']'),      typed('}'),      typed(29),     no_text},
    {"Enter",         enter,         false, typed('\r'),     typed('\r'),     typed('\n'),   no_text},
    {"Keypad Enter",  enter,         true,  typed('\r'),     typed('\r'),     typed('\n'),   no_text},
    {"Ctrl",          ctrl,          false, no_text,         no_text,         no_text,       no_text},
    {"Right Ctrl",    ctrl,          true,  no_text,         no_text,         no_text,       no_text},
    {"A",             a,             false, typed('a'),      typed('A'),      typed(1),      extended(a)},
    {"S",             s,             false, typed('s'),      typed('S'),      typed(19),     extended(s)},
    {"D",             d,             false, typed('d'),      typed('D'),      typed(4),      extended(d)},
    {"F",             f,             false, typed('f'),      typed('F'),      typed(6),      extended(f)},
    {"G",             g,             false, typed('g'),      typed('G'),      typed(7),      extended(g)},
    {"H",             h,             false, typed('h'),      typed('H'),      typed(8),      extended(h)},
    {"J",             j,             false, typed('j'),      typed('J'),      typed(10),     extended(j)},
    {"K",             k,             false, typed('k'),      typed('K'),      typed(11),     extended(k)},
    {"L",             l,             false, typed('l'),      typed('L'),      typed(12),     extended(l)},
    {";",             semicolon,     false, typed(';'),      typed(':'),      no_text,       no_text},
    {"'",             quote,         false, typed('\''),     typed('"'),      no_text,       no_text},
    {"`",             backquote,     false, typed('`'),      typed('~'),      no_text,       no_text},
    {"Left Shift",    left_shift,    false, no_text,         no_text,         no_text,       no_text},
    // Ctrl+\ stands in for Ctrl+Break, which no terminal sends.
    {"\\",            backslash,     false, typed('\\'),     typed('|'),      ctrl_break,    no_text},
    {"Z",             z,             false, typed('z'),      typed('Z'),      typed(26),     extended(z)},
    {"X",             x,             false, typed('x'),      typed('X'),      typed(24),     extended(x)},
    {"C",             c,             false, typed('c'),      typed('C'),      typed(3),      extended(c)},
    {"V",             v,             false, typed('v'),      typed('V'),      typed(22),     extended(v)},
    {"B",             b,             false, typed('b'),      typed('B'),      typed(2),      extended(b)},
    {"N",             n,             false, typed('n'),      typed('N'),      typed(14),     extended(n)},
    {"M",             m,             false, typed('m'),      typed('M'),      typed(13),     extended(m)},
    {",",             comma,         false, typed(','),      typed('<'),      no_text,       no_text},
    {".",             period,        false, typed('.'),      typed('>'),      no_text,       no_text},
    {"/",             slash,         false, typed('/'),      typed('?'),      no_text,       no_text},
    {"Keypad /",      slash,         true,  typed('/'),      typed('/'),      no_text,       no_text},
    {"Right Shift",   right_shift,   false, no_text,         no_text,         no_text,       no_text},
    {"Keypad *",      keypad_star,   false, typed('*'),      typed('*'),      no_text,       no_text},
    {"Print Screen",  keypad_star,   true,  no_text,         no_text,         extended(114), no_text},
    {"Alt",           alt,           false, no_text,         no_text,         no_text,       no_text},
    {"Right Alt",     alt,           true,  no_text,         no_text,         no_text,       no_text},
    {"Space",         space,         false, typed(' '),      typed(' '),      typed(' '),    no_text},
    {"Caps Lock",     caps_lock,     false, no_text,         no_text,         no_text,       no_text},
    {"F1",            f1,            false, extended(f1),    extended(84),    extended(94),  extended(104)},
    {"F2",            f2,            false, extended(f2),    extended(85),    extended(95),  extended(105)},
    {"F3",            f3,            false, extended(f3),    extended(86),    extended(96),  extended(106)},
    {"F4",            f4,            false, extended(f4),    extended(87),    extended(97),  extended(107)},
    {"F5",            f5,            false, extended(f5),    extended(88),    extended(98),  extended(108)},
    {"F6",            f6,            false, extended(f6),    extended(89),    extended(99),  extended(109)},
    {"F7",            f7,            false, extended(f7),    extended(90),    extended(100), extended(110)},
    {"F8",            f8,            false, extended(f8),    extended(91),    extended(101), extended(111)},
    {"F9",            f9,            false, extended(f9),    extended(92),    extended(102), extended(112)},
    {"F10",           f10,           false, extended(f10),   extended(93),    extended(103), extended(113)},
    {"Num Lock",      num_lock,      false, no_text,         no_text,         no_text,       no_text},
    // Pause alone does nothing; Ctrl+Pause is Ctrl+Break.
    {"Pause",         0,             false, no_press,        no_press,        ctrl_break,    no_press},
    {"Scroll Lock",   scroll_lock,   false, no_text,         no_text,         no_text,       no_text},
    {"Home",          home,          true,  extended(home),  extended(home),  extended(119), no_text},
    {"Keypad 7",      home,          false, typed('7'),      typed('7'),      no_text,       no_text},
    {"Up",            up,            true,  extended(up),    extended(up),    no_text,       no_text},
    {"Keypad 8",      up,            false, typed('8'),      typed('8'),      no_text,       no_text},
    {"PgUp",          pgup,          true,  extended(pgup),  extended(pgup),  extended(132), no_text},
    {"Keypad 9",      pgup,          false, typed('9'),      typed('9'),      no_text,       no_text},
    {"Keypad -",      keypad_minus,  false, typed('-'),      typed('-'),      no_text,       no_text},
    {"Left",          left,          true,  extended(left),  extended(left),  extended(115), no_text},
    {"Keypad 4",      left,          false, typed('4'),      typed('4'),      no_text,       no_text},
    {"Keypad 5",      keypad_5,      false, typed('5'),      typed('5'),      no_text,       no_text},
    {"Right",         right,         true,  extended(right), extended(right), extended(116), no_text},
    {"Keypad 6",      right,         false, typed('6'),      typed('6'),      no_text,       no_text},
    {"Keypad +",      keypad_plus,   false, typed('+'),      typed('+'),      no_text,       no_text},
    {"End",           end,           true,  extended(end),   extended(end),   extended(117), no_text},
    {"Keypad 1",      end,           false, typed('1'),      typed('1'),      no_text,       no_text},
    {"Down",          down,          true,  extended(down),  extended(down),  no_text,       no_text},
    {"Keypad 2",      down,          false, typed('2'),      typed('2'),      no_text,       no_text},
    {"PgDn",          pgdn,          true,  extended(pgdn),  extended(pgdn),  extended(118), no_text},
    {"Keypad 3",      pgdn,          false, typed('3'),      typed('3'),      no_text,       no_text},
    {"Ins",           ins,           true,  extended(ins),   extended(ins),   no_text,       no_text},
    {"Keypad 0",      ins,           false, typed('0'),      typed('0'),      no_text,       no_text},
    {"Del",           del,           true,  extended(del),   extended(del),   no_text,       no_text},
    {"Keypad .",      del,           false, typed('.'),      typed('.'),      no_text,       no_text},
    {"F11",           f11,           false, extended(133),   extended(135),   extended(137), extended(139)},
    {"F12",           f12,           false, extended(134),   extended(136),   extended(138), extended(140)},
    {"Left Windows",  left_windows,  true,  no_text,         no_text,         no_text,       no_text},
    {"Right Windows", right_windows, true,  no_text,         no_text,         no_text,       no_text},
    {"Menu",          menu,          true,  no_text,         no_text,         no_text,       no_text},
    // Keys of some keypads that the PC's lacks: they type their character and have no scan code.
    {"Keypad ,",      0,             false, typed(','),      typed(','),      no_text,       no_text},
    {"Keypad =",      0,             false, typed('='),      typed('='),      no_text,       no_text},
};
}  // namespace pc_key_table
inline constexpr const auto& pc_keys = pc_key_table::rows;

// A key of the separate cursor pad (and of the keypad without Num Lock): its key text is
// 0 and its own scan code.
constexpr bool on_cursor_pad(const PcKey& key) { return key.extended && key.plain.kind == PcCode::Kind::Extended; }

// The row of the key with this name; a name without a row does not compile.
consteval const PcKey& pc_key(std::string_view name)
{
    for (const PcKey& key : pc_keys)
        if (key.name == name) return key;
    throw "no PC key has this name";
}

// The key text of a code that has one, as the key poll returns it.
template <PcCode code>
    requires(code.kind == PcCode::Kind::Character || code.kind == PcCode::Kind::Extended)
inline constexpr std::array<char, 2> key_text_bytes = {
    code.kind == PcCode::Kind::Extended ? '\0' : static_cast<char>(code.value), static_cast<char>(code.value)};
template <PcCode code>
inline constexpr std::string_view key_text_of{key_text_bytes<code>.data(),
                                              code.kind == PcCode::Kind::Extended ? std::size_t{2} : std::size_t{1}};
