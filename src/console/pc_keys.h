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

// One row per key of the PC keyboard, in the order of the scan codes. A cursor key's row
// stands for the keypad key printed with it too, whose press is not marked extended and
// gives the same key text (with Num Lock its digit, which is the keypad's own rule).
// Alt ranks before Ctrl before Shift: Ctrl+Alt+F1 is Alt+F1.
namespace pc_key_table {
using namespace pc_code;
inline constexpr PcKey rows[] = {
    // name          scan                 ext    alone                  Shift                Ctrl               Alt
    {"Esc",          pc_scan::esc,           false, typed(27),             typed(27),           typed(27),         no_text},
    {"1",            pc_scan::digit_1,       false, typed('1'),            typed('!'),          no_text,           extended(120)},
    {"2",            pc_scan::digit_2,       false, typed('2'),            typed('@'),          extended(3),       extended(121)},
    {"3",            pc_scan::digit_3,       false, typed('3'),            typed('#'),          no_text,           extended(122)},
    {"4",            pc_scan::digit_4,       false, typed('4'),            typed('$'),          no_text,           extended(123)},
    {"5",            pc_scan::digit_5,       false, typed('5'),            typed('%'),          no_text,           extended(124)},
    {"6",            pc_scan::digit_6,       false, typed('6'),            typed('^'),          typed(30),         extended(125)},
    {"7",            pc_scan::digit_7,       false, typed('7'),            typed('&'),          no_text,           extended(126)},
    {"8",            pc_scan::digit_8,       false, typed('8'),            typed('*'),          no_text,           extended(127)},
    {"9",            pc_scan::digit_9,       false, typed('9'),            typed('('),          no_text,           extended(128)},
    {"0",            pc_scan::digit_0,       false, typed('0'),            typed(')'),          no_text,           extended(129)},
    {"-",            pc_scan::minus,         false, typed('-'),            typed('_'),          typed(31),         extended(130)},
    {"=",            pc_scan::equals,        false, typed('='),            typed('+'),          no_text,           extended(131)},
    {"Backspace",    pc_scan::backspace,     false, typed(8),              typed(8),            typed(8),          no_text},
    {"Tab",          pc_scan::tab,           false, typed('\t'),           extended(pc_scan::tab), no_text,           no_text},
    {"Q",            pc_scan::q,             false, typed('q'),            typed('Q'),          typed(17),         extended(pc_scan::q)},
    {"W",            pc_scan::w,             false, typed('w'),            typed('W'),          typed(23),         extended(pc_scan::w)},
    {"E",            pc_scan::e,             false, typed('e'),            typed('E'),          typed(5),          extended(pc_scan::e)},
    {"R",            pc_scan::r,             false, typed('r'),            typed('R'),          typed(18),         extended(pc_scan::r)},
    {"T",            pc_scan::t,             false, typed('t'),            typed('T'),          typed(20),         extended(pc_scan::t)},
    {"Y",            pc_scan::y,             false, typed('y'),            typed('Y'),          typed(25),         extended(pc_scan::y)},
    {"U",            pc_scan::u,             false, typed('u'),            typed('U'),          typed(21),         extended(pc_scan::u)},
    {"I",            pc_scan::i,             false, typed('i'),            typed('I'),          typed(9),          extended(pc_scan::i)},
    {"O",            pc_scan::o,             false, typed('o'),            typed('O'),          typed(15),         extended(pc_scan::o)},
    {"P",            pc_scan::p,             false, typed('p'),            typed('P'),          typed(16),         extended(pc_scan::p)},
    {"[",            pc_scan::left_bracket,  false, typed('['),            typed('{'),          typed(27),         no_text},
    {"]",            pc_scan::right_bracket, false, typed(']'),            typed('}'),          typed(29),         no_text},
    {"Enter",        pc_scan::enter,         false, typed('\r'),           typed('\r'),         typed('\n'),       no_text},
    {"Keypad Enter", pc_scan::enter,         true,  typed('\r'),           typed('\r'),         typed('\n'),       no_text},
    {"Ctrl",         pc_scan::ctrl,          false, no_text,               no_text,             no_text,           no_text},
    {"Right Ctrl",   pc_scan::ctrl,          true,  no_text,               no_text,             no_text,           no_text},
    {"A",            pc_scan::a,             false, typed('a'),            typed('A'),          typed(1),          extended(pc_scan::a)},
    {"S",            pc_scan::s,             false, typed('s'),            typed('S'),          typed(19),         extended(pc_scan::s)},
    {"D",            pc_scan::d,             false, typed('d'),            typed('D'),          typed(4),          extended(pc_scan::d)},
    {"F",            pc_scan::f,             false, typed('f'),            typed('F'),          typed(6),          extended(pc_scan::f)},
    {"G",            pc_scan::g,             false, typed('g'),            typed('G'),          typed(7),          extended(pc_scan::g)},
    {"H",            pc_scan::h,             false, typed('h'),            typed('H'),          typed(8),          extended(pc_scan::h)},
    {"J",            pc_scan::j,             false, typed('j'),            typed('J'),          typed(10),         extended(pc_scan::j)},
    {"K",            pc_scan::k,             false, typed('k'),            typed('K'),          typed(11),         extended(pc_scan::k)},
    {"L",            pc_scan::l,             false, typed('l'),            typed('L'),          typed(12),         extended(pc_scan::l)},
    {";",            pc_scan::semicolon,     false, typed(';'),            typed(':'),          no_text,           no_text},
    {"'",            pc_scan::quote,         false, typed('\''),           typed('"'),          no_text,           no_text},
    {"`",            pc_scan::backquote,     false, typed('`'),            typed('~'),          no_text,           no_text},
    {"Left Shift",   pc_scan::left_shift,    false, no_text,               no_text,             no_text,           no_text},
    // Ctrl+\ stands in for Ctrl+Break, which no terminal sends.
    {"\\",           pc_scan::backslash,     false, typed('\\'),           typed('|'),          ctrl_break,        no_text},
    {"Z",            pc_scan::z,             false, typed('z'),            typed('Z'),          typed(26),         extended(pc_scan::z)},
    {"X",            pc_scan::x,             false, typed('x'),            typed('X'),          typed(24),         extended(pc_scan::x)},
    {"C",            pc_scan::c,             false, typed('c'),            typed('C'),          typed(3),          extended(pc_scan::c)},
    {"V",            pc_scan::v,             false, typed('v'),            typed('V'),          typed(22),         extended(pc_scan::v)},
    {"B",            pc_scan::b,             false, typed('b'),            typed('B'),          typed(2),          extended(pc_scan::b)},
    {"N",            pc_scan::n,             false, typed('n'),            typed('N'),          typed(14),         extended(pc_scan::n)},
    {"M",            pc_scan::m,             false, typed('m'),            typed('M'),          typed(13),         extended(pc_scan::m)},
    {",",            pc_scan::comma,         false, typed(','),            typed('<'),          no_text,           no_text},
    {".",            pc_scan::period,        false, typed('.'),            typed('>'),          no_text,           no_text},
    {"/",            pc_scan::slash,         false, typed('/'),            typed('?'),          no_text,           no_text},
    {"Keypad /",     pc_scan::slash,         true,  typed('/'),            typed('/'),          no_text,           no_text},
    {"Right Shift",  pc_scan::right_shift,   false, no_text,               no_text,             no_text,           no_text},
    {"Keypad *",     pc_scan::keypad_star,   false, typed('*'),            typed('*'),          no_text,           no_text},
    {"Print Screen", pc_scan::keypad_star,   true,  no_text,               no_text,             extended(114),     no_text},
    {"Alt",          pc_scan::alt,           false, no_text,               no_text,             no_text,           no_text},
    {"Right Alt",    pc_scan::alt,           true,  no_text,               no_text,             no_text,           no_text},
    {"Space",        pc_scan::space,         false, typed(' '),            typed(' '),          typed(' '),        no_text},
    {"Caps Lock",    pc_scan::caps_lock,     false, no_text,               no_text,             no_text,           no_text},
    {"F1",           pc_scan::f1,            false, extended(pc_scan::f1),    extended(84),        extended(94),      extended(104)},
    {"F2",           pc_scan::f2,            false, extended(pc_scan::f2),    extended(85),        extended(95),      extended(105)},
    {"F3",           pc_scan::f3,            false, extended(pc_scan::f3),    extended(86),        extended(96),      extended(106)},
    {"F4",           pc_scan::f4,            false, extended(pc_scan::f4),    extended(87),        extended(97),      extended(107)},
    {"F5",           pc_scan::f5,            false, extended(pc_scan::f5),    extended(88),        extended(98),      extended(108)},
    {"F6",           pc_scan::f6,            false, extended(pc_scan::f6),    extended(89),        extended(99),      extended(109)},
    {"F7",           pc_scan::f7,            false, extended(pc_scan::f7),    extended(90),        extended(100),     extended(110)},
    {"F8",           pc_scan::f8,            false, extended(pc_scan::f8),    extended(91),        extended(101),     extended(111)},
    {"F9",           pc_scan::f9,            false, extended(pc_scan::f9),    extended(92),        extended(102),     extended(112)},
    {"F10",          pc_scan::f10,           false, extended(pc_scan::f10),   extended(93),        extended(103),     extended(113)},
    {"Num Lock",     pc_scan::num_lock,      false, no_text,               no_text,             no_text,           no_text},
    // Pause alone does nothing; Ctrl+Pause is Ctrl+Break.
    {"Pause",        0,                   false, no_press,              no_press,            ctrl_break,        no_press},
    {"Scroll Lock",  pc_scan::scroll_lock,   false, no_text,               no_text,             no_text,           no_text},
    {"Home",         pc_scan::home,          true,  extended(pc_scan::home),  extended(pc_scan::home), extended(119),    no_text},
    {"Up",           pc_scan::up,            true,  extended(pc_scan::up),    extended(pc_scan::up),  no_text,           no_text},
    {"PgUp",         pc_scan::pgup,          true,  extended(pc_scan::pgup),  extended(pc_scan::pgup), extended(132),    no_text},
    {"Keypad -",     pc_scan::keypad_minus,  false, typed('-'),            typed('-'),          no_text,           no_text},
    {"Left",         pc_scan::left,          true,  extended(pc_scan::left),  extended(pc_scan::left), extended(115),    no_text},
    {"Keypad 5",     pc_scan::keypad_5,      false, no_text,               no_text,             no_text,           no_text},
    {"Right",        pc_scan::right,         true,  extended(pc_scan::right), extended(pc_scan::right), extended(116),   no_text},
    {"Keypad +",     pc_scan::keypad_plus,   false, typed('+'),            typed('+'),          no_text,           no_text},
    {"End",          pc_scan::end,           true,  extended(pc_scan::end),   extended(pc_scan::end), extended(117),     no_text},
    {"Down",         pc_scan::down,          true,  extended(pc_scan::down),  extended(pc_scan::down), no_text,          no_text},
    {"PgDn",         pc_scan::pgdn,          true,  extended(pc_scan::pgdn),  extended(pc_scan::pgdn), extended(118),    no_text},
    {"Ins",          pc_scan::ins,           true,  extended(pc_scan::ins),   extended(pc_scan::ins), no_text,           no_text},
    {"Del",          pc_scan::del,           true,  extended(pc_scan::del),   extended(pc_scan::del), no_text,           no_text},
    {"F11",          pc_scan::f11,           false, extended(133),         extended(135),       extended(137),     extended(139)},
    {"F12",          pc_scan::f12,           false, extended(134),         extended(136),       extended(138),     extended(140)},
    {"Left Windows", pc_scan::left_windows,  true,  no_text,               no_text,             no_text,           no_text},
    {"Right Windows", pc_scan::right_windows, true, no_text,               no_text,             no_text,           no_text},
    {"Menu",         pc_scan::menu,          true,  no_text,               no_text,             no_text,           no_text},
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
