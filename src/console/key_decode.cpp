#include "console/key_decode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "data/cp437.h"

namespace {

using Kind = KeyPress::Kind;

constexpr std::uint8_t esc_byte = 0x1B;

// The BIOS codes of the cursor keys: the second byte of their key texts.
constexpr std::uint8_t scan_home = 71;
constexpr std::uint8_t scan_up = 72;
constexpr std::uint8_t scan_pgup = 73;
constexpr std::uint8_t scan_left = 75;
constexpr std::uint8_t scan_keypad_5 = 76;
constexpr std::uint8_t scan_right = 77;
constexpr std::uint8_t scan_end = 79;
constexpr std::uint8_t scan_down = 80;
constexpr std::uint8_t scan_pgdn = 81;
constexpr std::uint8_t scan_ins = 82;
constexpr std::uint8_t scan_del = 83;
constexpr std::uint8_t scan_shift_tab = 15;

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// An xterm modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4. Meta, Super and the lock
// bits some terminals add have no place in a PC key, so they are left out.
Modifiers modifiers_from_parameter(int parameter)
{
    if (parameter < 2) return {};
    const int bits = parameter - 1;
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

std::uint8_t modifier_flags(Modifiers mods)
{
    return static_cast<std::uint8_t>((mods.shift ? state_left_shift : 0) | (mods.alt ? state_alt : 0) |
                                     (mods.ctrl ? state_ctrl : 0));
}

KeyPress character_key(std::uint8_t character, std::uint8_t flags)
{
    return KeyPress{Kind::Key, character, 0, flags, false};
}

KeyPress no_text(std::uint8_t scan_code, std::uint8_t flags, bool extended)
{
    return KeyPress{Kind::NoText, 0, scan_code, flags, extended};
}

// The code of a cursor key held with Ctrl; 0 where Ctrl gives no key text.
std::uint8_t ctrl_cursor_code(std::uint8_t scan_code)
{
    switch (scan_code) {
    case scan_left: return 115;
    case scan_right: return 116;
    case scan_end: return 117;
    case scan_pgdn: return 118;
    case scan_home: return 119;
    case scan_pgup: return 132;
    default: return 0;
    }
}

// A cursor key of either pad. Shift leaves it as it is; with Ctrl only Left, Right, Home,
// End, PgUp and PgDn have a key text, and with Alt none has.
//
// The press carries no lock bits. The viewer's keys match only with Num Lock and Caps Lock
// off, which start-up brings about on a PC keyboard; a terminal's locks stay as the user
// set them, and a desktop usually keeps Num Lock on. A cursor key only arrives as one when
// the locks do not make it a digit, so dropping them loses nothing.
KeyPress cursor_key(std::uint8_t scan_code, Modifiers mods, bool extended)
{
    const auto flags = modifier_flags(mods);
    if (mods.alt) return no_text(scan_code, flags, extended);
    if (mods.ctrl) {
        const std::uint8_t code = ctrl_cursor_code(scan_code);
        if (code == 0) return no_text(scan_code, flags, extended);
        return KeyPress{Kind::Key, 0, code, flags, extended};
    }
    return KeyPress{Kind::Key, 0, scan_code, flags, extended};
}

// The cursor-pad key that a CSI or SS3 sequence ending in this byte stands for; 0 for a
// byte that ends no cursor key.
std::uint8_t cursor_scan_code(char final_byte)
{
    switch (final_byte) {
    case 'A': return scan_up;
    case 'B': return scan_down;
    case 'C': return scan_right;
    case 'D': return scan_left;
    case 'H': return scan_home;
    case 'F': return scan_end;
    default: return 0;
    }
}

// F1 to F12, with Alt before Ctrl before Shift, as the PC keyboard ranks them.
KeyPress function_key(int number, Modifiers mods, std::uint8_t locks)
{
    int code = 0;
    if (number <= 10) {
        code = (mods.alt ? 104 : mods.ctrl ? 94 : mods.shift ? 84 : 59) + number - 1;
    } else {
        code = (mods.alt ? 139 : mods.ctrl ? 137 : mods.shift ? 135 : 133) + number - 11;
    }
    return KeyPress{Kind::Key, 0, static_cast<std::uint8_t>(code),
                    static_cast<std::uint8_t>(locks | modifier_flags(mods)), false};
}

// The scan codes of the numeric keypad's digit keys 0 to 9 and of its ".".
constexpr std::array<std::uint8_t, 10> keypad_digit_scan = {scan_ins,  scan_end,      scan_down,  scan_pgdn,
                                                           scan_left, scan_keypad_5, scan_right, scan_home,
                                                           scan_up,   scan_pgup};

// A digit key or "." of the numeric keypad: its digit when Num Lock is on (Shift turns
// that round), otherwise the cursor key printed on it, never marked extended.
KeyPress keypad_key(char key, Modifiers mods, bool num_lock, std::uint8_t locks)
{
    const std::uint8_t scan = key == '.' ? scan_del : keypad_digit_scan[static_cast<std::size_t>(key - '0')];
    if (num_lock != mods.shift)
        return KeyPress{Kind::Key, static_cast<std::uint8_t>(key), scan,
                        static_cast<std::uint8_t>(locks | modifier_flags(mods)), false};
    if (scan == scan_keypad_5) return no_text(scan, static_cast<std::uint8_t>(locks | modifier_flags(mods)), false);
    return cursor_key(scan, mods, false);
}

// The keypad's other keys; its Enter and "/" are marked extended, as on the PC.
KeyPress keypad_symbol(char key, std::uint8_t locks)
{
    std::uint8_t scan = 0;
    bool extended = false;
    switch (key) {
    case '\r': scan = 28; extended = true; break;
    case '/': scan = 53; extended = true; break;
    case '*': scan = 55; break;
    case '-': scan = 74; break;
    case '+': scan = 78; break;
    default: break;
    }
    return KeyPress{Kind::Key, static_cast<std::uint8_t>(key), scan, locks, extended};
}

// The scan codes of the letter keys A to Z, for Alt with a letter.
constexpr std::array<std::uint8_t, 26> letter_scan = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Parameters of a sequence: the numbers between ";", each with up to three more after
// ":" (the kitty protocol's shifted and base keys, its event type, its text), -1 where
// one is missing.
struct Parameters {
    static constexpr std::size_t field_count = 6;
    static constexpr std::size_t part_count = 4;
    std::array<std::array<int, part_count>, field_count> values;
    bool usable = true;  // no private marker and no intermediate byte

    Parameters()
    {
        for (auto& field : values) field.fill(-1);
    }
    int operator[](std::size_t index) const { return values[index][0]; }
    int part(std::size_t index, std::size_t at) const { return values[index][at]; }
};

Parameters parse_parameters(std::string_view text)
{
    Parameters parameters;
    if (!text.empty() && text.front() >= '<' && text.front() <= '?') parameters.usable = false;
    std::size_t index = 0;
    std::size_t at = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (index >= Parameters::field_count || at >= Parameters::part_count) continue;
            int& value = parameters.values[index][at];
            // Clamped: no key has a number near this, so a longer one is simply unknown.
            value = value < 0 ? c - '0' : std::min(value * 10 + (c - '0'), 1'000'000);
        } else if (c == ';') {
            ++index;
            at = 0;
        } else if (c == ':') {
            ++at;
        } else {
            parameters.usable = false;
        }
    }
    return parameters;
}

using Presses = std::vector<KeyPress>;

constexpr std::uint8_t scan_escape = 1;
constexpr std::uint8_t scan_backspace = 14;
constexpr std::uint8_t scan_enter = 28;

// Alt with a letter, a digit, "-" or "=" (the keys of the US layout): 0 and its code; any
// other key with Alt has no key text.
KeyPress alt_key_press(char32_t key, std::uint8_t flags)
{
    if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
    if (key >= 'a' && key <= 'z') return KeyPress{Kind::Key, 0, letter_scan[static_cast<std::size_t>(key - 'a')], flags, false};
    constexpr std::u32string_view alt_digit_keys = U"1234567890-=";
    if (const auto at = alt_digit_keys.find(key); at != std::u32string_view::npos)
        return KeyPress{Kind::Key, 0, static_cast<std::uint8_t>(120 + at), flags, false};
    return no_text(0, flags, false);
}

// Ctrl with a key of the US layout: the letters give 1 to 26, and the keys whose control
// bytes the PC has give those; Ctrl+\ stands in for Ctrl+Break, as it does for the
// legacy sequences, so that a keyboard without a Pause key can still break.
KeyPress ctrl_key_press(char32_t key, std::uint8_t flags)
{
    if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
    if (key >= 'a' && key <= 'z') return character_key(static_cast<std::uint8_t>(key - 'a' + 1), flags);
    switch (key) {
    case '2':
    case '@': return KeyPress{Kind::Key, 0, 3, flags, false};
    case ' ': return character_key(' ', flags);
    case '[': return character_key(27, flags);
    case '\\': return KeyPress{Kind::CtrlBreak, 0, 0, flags, false};
    case ']': return character_key(29, flags);
    case '6':
    case '^': return character_key(30, flags);
    case '-':
    case '_': return character_key(31, flags);
    default: return no_text(0, flags, false);
    }
}

// A character the code page has, as a key; none for the rest, and none for the glyphs of
// control bytes, which would read as Ctrl keys.
std::optional<KeyPress> text_press(char32_t code_point, std::uint8_t flags)
{
    const auto byte = cp437_byte(code_point);
    if (!byte || *byte < 32 || *byte == 127) return std::nullopt;
    return character_key(*byte, flags);
}

// The character of a key of the US layout with Shift, where the terminal gives neither
// the text nor the shifted key.
char32_t us_shifted(char32_t key)
{
    constexpr std::u32string_view plain = U"`1234567890-=[]\\;',./";
    constexpr std::u32string_view shifted = U"~!@#$%^&*()_+{}|:\"<>?";
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (const auto at = plain.find(key); at != std::u32string_view::npos) return shifted[at];
    return key;
}

// The numeric keypad's keys other than its digits, as the kitty protocol and
// win32-input-mode tell them: the cursor keys that Num Lock off gives, never marked
// extended, and its symbols.
enum class KeypadKey : std::uint8_t { Cursor, Begin, Symbol };

struct KittyKeypadKey {
    int code;
    KeypadKey kind;
    std::uint8_t scan_code;  // the cursor key's, or 0
    char symbol;             // a symbol's character, or 0
};

constexpr std::array<KittyKeypadKey, 18> kitty_keypad_keys = {{
    {57409, KeypadKey::Symbol, 0, '.'},         {57410, KeypadKey::Symbol, 0, '/'},
    {57411, KeypadKey::Symbol, 0, '*'},         {57412, KeypadKey::Symbol, 0, '-'},
    {57413, KeypadKey::Symbol, 0, '+'},         {57414, KeypadKey::Symbol, 0, '\r'},
    {57415, KeypadKey::Symbol, 0, '='},         {57416, KeypadKey::Symbol, 0, ','},
    {57417, KeypadKey::Cursor, scan_left, 0},   {57418, KeypadKey::Cursor, scan_right, 0},
    {57419, KeypadKey::Cursor, scan_up, 0},     {57420, KeypadKey::Cursor, scan_down, 0},
    {57421, KeypadKey::Cursor, scan_pgup, 0},   {57422, KeypadKey::Cursor, scan_pgdn, 0},
    {57423, KeypadKey::Cursor, scan_home, 0},   {57424, KeypadKey::Cursor, scan_end, 0},
    {57425, KeypadKey::Cursor, scan_ins, 0},    {57426, KeypadKey::Cursor, scan_del, 0},
}};

// A digit of the numeric keypad as the terminal resolved it (Num Lock on): the digit,
// with the key's scan code, unmarked. With Ctrl or Alt it has no key text.
KeyPress keypad_digit(int digit, Modifiers mods, std::uint8_t flags, std::optional<KeyPress> text)
{
    const std::uint8_t scan = keypad_digit_scan[static_cast<std::size_t>(digit)];
    if (mods.ctrl || mods.alt) return no_text(scan, flags, false);
    const auto character = text ? text->character : static_cast<std::uint8_t>('0' + digit);
    return KeyPress{Kind::Key, character, scan, flags, false};
}

// The keypad's symbol keys; its Enter follows the main Enter with Ctrl and Alt.
KeyPress keypad_symbol_key(char symbol, Modifiers mods, std::uint8_t flags, std::optional<KeyPress> text)
{
    KeyPress press = keypad_symbol(symbol, flags);
    if (symbol == '.') press.scan_code = scan_del;
    if (symbol == '\r') {
        if (mods.alt) return no_text(scan_enter, flags, true);
        if (mods.ctrl) press.character = 10;
        return press;
    }
    if (mods.ctrl || mods.alt) return no_text(press.scan_code, flags, press.extended);
    // The layout may put a comma on the decimal point.
    if (symbol == '.' && text) press.character = text->character;
    return press;
}

// The modifier and lock keys alone: presses without key text that end a pause.
struct KittyLoneKey {
    int code;
    std::uint8_t scan_code;
    bool extended;
    std::uint8_t own_flag;  // the modifier the key itself is
};

constexpr std::array<KittyLoneKey, 18> kitty_lone_keys = {{
    {57358, 58, false, 0},  // Caps Lock
    {57359, 70, false, 0},  // Scroll Lock
    {57360, 69, false, 0},  // Num Lock
    {57363, 93, true, 0},   // Menu
    {57441, 42, false, state_left_shift},
    {57442, 29, false, state_ctrl},
    {57443, 56, false, state_alt},
    {57444, 91, true, 0},  // the left and right Super keys: the PC's Windows keys
    {57445, 0, false, 0},
    {57446, 0, false, 0},
    {57447, 54, false, state_right_shift},
    {57448, 29, true, state_ctrl},
    {57449, 56, true, state_alt},
    {57450, 92, true, 0},
    {57451, 0, false, 0},
    {57452, 0, false, 0},
    {57453, 56, true, 0},  // AltGr
    {57454, 0, false, 0},
}};

constexpr int kitty_pause = 57362;
constexpr int kitty_print_screen = 57361;
constexpr int kitty_keypad_0 = 57399;
constexpr int kitty_keypad_begin = 57427;
// The codes of keys without a character: F13 to F35, the media keys and the like.
constexpr int kitty_first_functional = 57344;
constexpr int kitty_last_functional = 63743;

// A press of the kitty protocol's CSI code:shifted:base ; mods:event ; text u. Releases
// are dropped before this; a repeat counts as a press.
Presses kitty_presses(const Parameters& parameters, std::uint8_t locks)
{
    const int code = parameters.part(0, 0);
    const int shifted = parameters.part(0, 1);
    const int base = parameters.part(0, 2);
    const int bits = parameters[1] > 1 ? parameters[1] - 1 : 0;
    const Modifiers mods{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    const auto flags = static_cast<std::uint8_t>(locks | modifier_flags(mods));
    if (code < 0 || code > 0x10FFFF) return {};

    // The text the key typed, where the terminal sends it; a character the code page lacks
    // cannot be typed.
    const bool has_text = parameters.part(2, 0) >= 0;
    std::optional<KeyPress> text;
    Presses texts;
    for (std::size_t at = 0; at < Parameters::part_count; ++at) {
        const int code_point = parameters.part(2, at);
        if (code_point < 0) break;
        if (const auto press = text_press(static_cast<char32_t>(code_point), flags)) texts.push_back(*press);
    }
    if (!texts.empty()) text = texts.front();

    switch (code) {
    case 27:
        if (mods.alt) return {no_text(scan_escape, flags, false)};
        return {character_key(esc_byte, flags)};
    case 13:
        if (mods.alt) return {no_text(scan_enter, flags, false)};
        return {character_key(mods.ctrl ? '\n' : '\r', flags)};
    case 9:
        if (mods.alt || mods.ctrl) return {no_text(scan_shift_tab, flags, false)};
        if (mods.shift) return {KeyPress{Kind::Key, 0, scan_shift_tab, flags, false}};
        return {character_key('\t', flags)};
    case 127:
        if (mods.alt) return {no_text(scan_backspace, flags, false)};
        return {character_key(8, flags)};
    case kitty_pause:
        // Ctrl+Pause is Ctrl+Break; Pause alone has no key text and is no press here.
        if (mods.ctrl) return {KeyPress{Kind::CtrlBreak, 0, 0, flags, false}};
        return {};
    case kitty_print_screen:
        if (mods.ctrl) return {KeyPress{Kind::Key, 0, 114, flags, true}};
        return {no_text(55, flags, true)};
    case kitty_keypad_begin: return {no_text(scan_keypad_5, flags, false)};
    default: break;
    }
    if (code >= kitty_keypad_0 && code < kitty_keypad_0 + 10) return {keypad_digit(code - kitty_keypad_0, mods, flags, text)};
    for (const KittyKeypadKey& key : kitty_keypad_keys) {
        if (key.code != code) continue;
        if (key.kind == KeypadKey::Cursor) return {cursor_key(key.scan_code, mods, false)};
        return {keypad_symbol_key(key.symbol, mods, flags, text)};
    }
    for (const KittyLoneKey& key : kitty_lone_keys) {
        if (key.code != code) continue;
        auto own = static_cast<std::uint8_t>(flags | key.own_flag);
        // Shift's bit goes to the side of the Shift key pressed.
        if (key.own_flag == state_right_shift) own = static_cast<std::uint8_t>(own & ~state_left_shift);
        return {no_text(key.scan_code, own, key.extended)};
    }
    if (code >= kitty_first_functional && code <= kitty_last_functional) return {no_text(0, flags, false)};
    if (code < 32) return {};

    // A key that types a character. The US-layout key stands in for a letter of another
    // script with Ctrl and Alt.
    auto key = static_cast<char32_t>(code);
    if (key >= 128 && base >= 32 && base < 128) key = static_cast<char32_t>(base);
    if (mods.alt) {
        if (mods.ctrl) return {no_text(0, flags, false)};
        return {alt_key_press(key, flags)};
    }
    if (mods.ctrl) return {ctrl_key_press(key, flags)};
    if (has_text) return texts;
    // No text from the terminal: the shifted key it names, or the US layout's; a letter
    // is upper case with Shift or Caps Lock, and lower case with both.
    auto typed = static_cast<char32_t>(code);
    const bool letter = (typed >= 'a' && typed <= 'z');
    if (letter) {
        if (mods.shift != ((locks & state_caps_lock) != 0)) typed = typed - 'a' + 'A';
    } else if (mods.shift) {
        typed = shifted > 0 ? static_cast<char32_t>(shifted) : us_shifted(typed);
    }
    if (const auto press = text_press(typed, flags)) return {*press};
    return {};
}

// win32-input-mode's control-key state bits.
constexpr int win32_right_alt = 0x01;
constexpr int win32_left_alt = 0x02;
constexpr int win32_right_ctrl = 0x04;
constexpr int win32_left_ctrl = 0x08;
constexpr int win32_shift = 0x10;
constexpr int win32_num_lock = 0x20;
constexpr int win32_caps_lock = 0x80;
constexpr int win32_enhanced_key = 0x100;

// The most presses one event's repeat count gives, so that a number in a garbled event
// cannot flood the key queue: fewer than the bytes of the shortest such event.
constexpr int max_win32_repeat = 8;

// A key down of win32-input-mode: virtual key, scan code, character, control-key state.
// The key text comes from the virtual key and the character; the scan codes are the PC's
// own for each key, whatever scan code the terminal sent.
std::optional<KeyPress> win32_press(int virtual_key, int character, int state, std::uint8_t locks)
{
    const Modifiers mods{(state & win32_shift) != 0, (state & (win32_left_alt | win32_right_alt)) != 0,
                         (state & (win32_left_ctrl | win32_right_ctrl)) != 0};
    const bool extended = (state & win32_enhanced_key) != 0;
    const auto flags = static_cast<std::uint8_t>(locks | modifier_flags(mods));
    // AltGr is right Alt with left Ctrl: what it types is text, not a Ctrl or Alt key.
    const bool alt_gr = (state & win32_right_alt) && (state & win32_left_ctrl);
    std::optional<KeyPress> text;
    if (character >= 32) text = text_press(static_cast<char32_t>(character), flags);

    switch (virtual_key) {
    case 0x03: return KeyPress{Kind::CtrlBreak, 0, 0, flags, false};  // VK_CANCEL: Ctrl+Break
    case 0x13:                                                        // VK_PAUSE
        if (mods.ctrl) return KeyPress{Kind::CtrlBreak, 0, 0, flags, false};
        return std::nullopt;
    case 0x08:
        if (mods.alt) return no_text(scan_backspace, flags, false);
        return character_key(8, flags);
    case 0x09:
        if (mods.alt || mods.ctrl) return no_text(scan_shift_tab, flags, false);
        if (mods.shift) return KeyPress{Kind::Key, 0, scan_shift_tab, flags, false};
        return character_key('\t', flags);
    case 0x0D:
        if (mods.alt) return no_text(scan_enter, flags, extended);
        return KeyPress{Kind::Key, static_cast<std::uint8_t>(mods.ctrl ? '\n' : '\r'),
                        static_cast<std::uint8_t>(extended ? scan_enter : 0), flags, extended};
    case 0x1B:
        if (mods.alt) return no_text(scan_escape, flags, false);
        return character_key(esc_byte, flags);
    case 0x0C: return no_text(scan_keypad_5, flags, false);  // VK_CLEAR: keypad 5 without Num Lock
    case 0x21: return cursor_key(scan_pgup, mods, extended);
    case 0x22: return cursor_key(scan_pgdn, mods, extended);
    case 0x23: return cursor_key(scan_end, mods, extended);
    case 0x24: return cursor_key(scan_home, mods, extended);
    case 0x25: return cursor_key(scan_left, mods, extended);
    case 0x26: return cursor_key(scan_up, mods, extended);
    case 0x27: return cursor_key(scan_right, mods, extended);
    case 0x28: return cursor_key(scan_down, mods, extended);
    case 0x2D: return cursor_key(scan_ins, mods, extended);
    case 0x2E: return cursor_key(scan_del, mods, extended);
    case 0x2C:  // VK_SNAPSHOT
        if (mods.ctrl) return KeyPress{Kind::Key, 0, 114, flags, true};
        return no_text(55, flags, true);
    case 0x6A: return keypad_symbol_key('*', mods, flags, text);
    case 0x6B: return keypad_symbol_key('+', mods, flags, text);
    case 0x6C: return keypad_symbol_key(',', mods, flags, text);
    case 0x6D: return keypad_symbol_key('-', mods, flags, text);
    case 0x6E: return keypad_symbol_key('.', mods, flags, text);
    case 0x6F: return keypad_symbol_key('/', mods, flags, text);
    // The modifier and lock keys alone.
    case 0x10:
    case 0xA0: return no_text(42, static_cast<std::uint8_t>(flags | state_left_shift), false);
    case 0xA1: return no_text(54, static_cast<std::uint8_t>((flags & ~state_left_shift) | state_right_shift), false);
    case 0x11:
    case 0xA2:
    case 0xA3: return no_text(29, static_cast<std::uint8_t>(flags | state_ctrl), extended);
    case 0x12:
    case 0xA4:
    case 0xA5: return no_text(56, static_cast<std::uint8_t>(flags | state_alt), extended);
    case 0x14: return no_text(58, flags, false);
    case 0x90: return no_text(69, flags, false);
    case 0x91: return no_text(70, flags, false);
    default: break;
    }
    if (virtual_key >= 0x60 && virtual_key <= 0x69) return keypad_digit(virtual_key - 0x60, mods, flags, text);
    if (virtual_key >= 0x70 && virtual_key <= 0x7B) return function_key(virtual_key - 0x70 + 1, mods, locks);
    if (alt_gr && text) return text;
    const bool letter = virtual_key >= 'A' && virtual_key <= 'Z';
    const bool digit = virtual_key >= '0' && virtual_key <= '9';
    if (mods.ctrl && !mods.alt) {
        if (letter) return ctrl_key_press(static_cast<char32_t>(virtual_key), flags);
        if (virtual_key == '2' || virtual_key == ' ') return ctrl_key_press(static_cast<char32_t>(virtual_key), flags);
        // The other control bytes come as the character itself.
        if (character == 28) return KeyPress{Kind::CtrlBreak, 0, 0, flags, false};
        if (character >= 27 && character <= 31) return character_key(static_cast<std::uint8_t>(character), flags);
        return no_text(0, flags, false);
    }
    if (mods.alt) {
        if (mods.ctrl) return no_text(0, flags, false);
        if (letter || digit) return alt_key_press(static_cast<char32_t>(virtual_key), flags);
        if (virtual_key == 0xBD) return alt_key_press('-', flags);  // VK_OEM_MINUS
        if (virtual_key == 0xBB) return alt_key_press('=', flags);  // VK_OEM_PLUS, the "=" key
        return no_text(0, flags, false);
    }
    if (text) return text;
    // A key that types nothing: a press all the same, unless the terminal named no key.
    if (virtual_key == 0) return std::nullopt;
    return no_text(0, flags, false);
}

}  // namespace

KeyDialect key_dialect_for_term(std::string_view term)
{
    if (term == "linux" || term.starts_with("linux-")) return KeyDialect::LinuxConsole;
    return KeyDialect::Standard;
}

KeyProtocol protocol_for(const TerminalReplies& replies)
{
    if (replies.kitty_keyboard) return KeyProtocol::Kitty;
    if (replies.win32_input) return KeyProtocol::Win32;
    return KeyProtocol::Legacy;
}

std::string_view protocol_enter(KeyProtocol protocol)
{
    switch (protocol) {
    case KeyProtocol::Kitty: return "\x1b[>31u";
    case KeyProtocol::Win32: return "\x1b[?9001h";
    case KeyProtocol::Legacy: break;
    }
    return "";
}

std::string_view protocol_leave(KeyProtocol protocol)
{
    switch (protocol) {
    case KeyProtocol::Kitty: return "\x1b[<u";
    case KeyProtocol::Win32: return "\x1b[?9001l";
    case KeyProtocol::Legacy: break;
    }
    return "";
}

void KeyDecoder::feed(std::string_view bytes)
{
    for (const char byte : bytes) feed_byte(static_cast<std::uint8_t>(byte));
}

std::optional<std::chrono::milliseconds> KeyDecoder::quiet_timeout() const
{
    if (state_ == State::Escape || state_ == State::EscapeEscape) return escape_timeout;
    if (pasting_) return paste_timeout;
    return std::nullopt;
}

void KeyDecoder::flush()
{
    const KeyPress esc = character_key(esc_byte, lock_flags());
    switch (state_) {
    case State::Escape:
        to_ground();
        emit(esc);
        return;
    case State::EscapeEscape:
        to_ground();
        emit(esc);
        emit(esc);
        return;
    default:
        if (pasting_) {
            // What stands of a sequence inside the paste goes with it.
            pasting_ = false;
            paste_after_cr_ = false;
            to_ground();
        }
        return;
    }
}

std::optional<KeyPress> KeyDecoder::take()
{
    if (presses_.empty()) return std::nullopt;
    const KeyPress press = presses_.front();
    presses_.pop_front();
    return press;
}

void KeyDecoder::to_ground()
{
    state_ = State::Ground;
    alt_ = false;
    sequence_.clear();
    overflow_ = false;
    continuation_left_ = 0;
    lead_ = 0;
    code_point_ = 0;
}

void KeyDecoder::emit(KeyPress press)
{
    if (pasting_) {
        // Pasted text is typed text: no extended key, control key or break can come of it.
        if (press.kind != Kind::Key) return;
        const std::uint8_t c = press.character;
        if (c != '\t' && c != '\r' && (c < 32 || c == 127)) return;
    }
    presses_.push_back(press);
}

void KeyDecoder::feed_byte(std::uint8_t byte)
{
    switch (state_) {
    case State::Ground: ground(byte); return;
    case State::Escape: escape(byte); return;
    case State::EscapeEscape:
        if (byte == '[' || byte == 'O') {
            state_ = byte == '[' ? State::Csi : State::Ss3;
            alt_ = true;
            return;
        }
        // The first ESC was the Esc key; the second starts over with this byte.
        emit(character_key(esc_byte, lock_flags()));
        if (byte == esc_byte) return;
        state_ = State::Escape;
        escape(byte);
        return;
    case State::Csi:
    case State::Ss3:
    case State::CsiBracket: sequence_byte(byte); return;
    case State::Utf8: utf8(byte); return;
    case State::BreakMark:
        to_ground();
        if (byte == 0x00) {
            state_ = State::BreakMarkZero;
        } else if (byte != 0xFF) {
            // FF FF is a byte FF, which UTF-8 never has; anything else starts afresh.
            feed_byte(byte);
        }
        return;
    case State::BreakMarkZero:
        // FF 00 and a byte is a byte garbled on the line: dropped.
        to_ground();
        if (byte == 0x00)
            emit(KeyPress{Kind::CtrlBreak, 0, 0, static_cast<std::uint8_t>(lock_flags() | state_ctrl), false});
        return;
    }
}

void KeyDecoder::ground(std::uint8_t byte)
{
    const std::uint8_t locks = lock_flags();
    if (pasting_) {
        // A pasted line end, CR, LF or CR LF, is one Enter.
        const bool after_cr = paste_after_cr_;
        paste_after_cr_ = byte == '\r';
        if (byte == '\r' || (byte == '\n' && !after_cr)) {
            emit(character_key('\r', locks));
            return;
        }
        if (byte == '\n') return;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        emit(character_key(byte, locks));
        return;
    }
    const auto ctrl = static_cast<std::uint8_t>(locks | state_ctrl);
    switch (byte) {
    case esc_byte:
        state_ = State::Escape;
        return;
    case 0x00:
        // Ctrl+2, Ctrl+Space and Ctrl+@: the PC's Ctrl+2 is 0 and 3.
        emit(KeyPress{Kind::Key, 0, 3, ctrl, false});
        return;
    case 0x08:
    case 0x7F:
        // Backspace: terminals send either byte, depending on their settings.
        emit(character_key(8, locks));
        return;
    case '\t':
    case '\r':
    case '\n':
        emit(character_key(byte, locks));
        return;
    case 0x1C:
        // Ctrl+\ stands in for Ctrl+Break, which no terminal sends.
        emit(KeyPress{Kind::CtrlBreak, 0, 0, ctrl, false});
        return;
    default:
        break;
    }
    if (byte < 0x20) {
        emit(character_key(byte, ctrl));
        return;
    }
    if (byte == 0xFF) {
        // The terminal marks a break on the line (the Linux console's Ctrl+Break) FF 00 00.
        state_ = State::BreakMark;
        return;
    }
    // The lead byte of a UTF-8 character; overlong forms (C0, C1) and leads past
    // U+10FFFF (F5 to FF) are invalid, as is a stray continuation byte.
    alt_ = false;
    if (byte >= 0xC2 && byte <= 0xDF) {
        continuation_left_ = 1;
        code_point_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        continuation_left_ = 2;
        code_point_ = byte & 0x0Fu;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        continuation_left_ = 3;
        code_point_ = byte & 0x07u;
    } else {
        return;
    }
    lead_ = byte;
    state_ = State::Utf8;
}

void KeyDecoder::escape(std::uint8_t byte)
{
    switch (byte) {
    case '[':
        state_ = State::Csi;
        return;
    case 'O':
        state_ = State::Ss3;
        return;
    case esc_byte:
        state_ = State::EscapeEscape;
        return;
    default:
        to_ground();
        alt_key(byte);
        return;
    }
}

// A key pressed with Alt: the terminal sends ESC and the key's byte.
void KeyDecoder::alt_key(std::uint8_t byte)
{
    const auto flags = static_cast<std::uint8_t>(lock_flags() | state_alt);
    if (byte == '\t') {
        // The Linux console's Shift+Tab.
        emit(KeyPress{Kind::Key, 0, scan_shift_tab, static_cast<std::uint8_t>(lock_flags() | state_left_shift),
                      false});
        return;
    }
    if (byte >= 0x80) {
        // A character from beyond ASCII with Alt has no key text; it is still read whole.
        ground(byte);
        alt_ = state_ == State::Utf8;
        return;
    }
    const char c = static_cast<char>(byte);
    if (c >= 'a' && c <= 'z') {
        emit(KeyPress{Kind::Key, 0, letter_scan[static_cast<std::size_t>(c - 'a')], flags, false});
        return;
    }
    if (c >= 'A' && c <= 'Z') {
        emit(KeyPress{Kind::Key, 0, letter_scan[static_cast<std::size_t>(c - 'A')], flags, false});
        return;
    }
    constexpr std::string_view alt_digit_keys = "1234567890-=";
    if (const auto at = alt_digit_keys.find(c); at != std::string_view::npos) {
        emit(KeyPress{Kind::Key, 0, static_cast<std::uint8_t>(120 + at), flags, false});
        return;
    }
    emit(no_text(0, flags, false));
}

void KeyDecoder::utf8(std::uint8_t byte)
{
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // The second byte rules out overlong forms, surrogates and code points past U+10FFFF.
    if (lead_ == 0xE0) low = 0xA0;
    if (lead_ == 0xED) high = 0x9F;
    if (lead_ == 0xF0) low = 0x90;
    if (lead_ == 0xF4) high = 0x8F;
    if (byte < low || byte > high) {
        // The character so far is dropped; the byte starts afresh.
        to_ground();
        feed_byte(byte);
        return;
    }
    lead_ = 0;
    code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
    if (--continuation_left_ > 0) return;
    finish_character(code_point_);
}

void KeyDecoder::finish_character(char32_t code_point)
{
    const bool alt = alt_;
    to_ground();
    if (alt) {
        emit(no_text(0, static_cast<std::uint8_t>(lock_flags() | state_alt), false));
        return;
    }
    // A character the code page lacks cannot be typed; nor can the glyphs of control
    // bytes, which would read as Ctrl keys.
    const auto byte = cp437_byte(code_point);
    if (byte && *byte >= 32 && *byte != 127) emit(character_key(*byte, lock_flags()));
}

void KeyDecoder::sequence_byte(std::uint8_t byte)
{
    if (byte == esc_byte) {
        // A new sequence begins; the unfinished one is dropped.
        to_ground();
        state_ = State::Escape;
        return;
    }
    if (state_ == State::CsiBracket) {
        if (byte >= 0x40 && byte <= 0x7E) {
            bracket_final(byte);
            to_ground();
        } else {
            to_ground();
            feed_byte(byte);
        }
        return;
    }
    if (state_ == State::Csi && byte == '[' && sequence_.empty() && !overflow_) {
        state_ = State::CsiBracket;
        return;
    }
    // rxvt-unicode ends a key's number with "$" for Shift, which elsewhere would be an
    // intermediate byte; its sequences are digits alone.
    const bool rxvt_shift_final = state_ == State::Csi && byte == '$' && !sequence_.empty() && !overflow_ &&
                                  sequence_.find_first_not_of("0123456789") == std::string::npos;
    if (byte >= 0x20 && byte <= 0x3F && !rxvt_shift_final) {
        // Past the cap the bytes are still consumed, so the sequence goes whole.
        if (sequence_.size() < max_sequence_length) {
            sequence_ += static_cast<char>(byte);
        } else {
            overflow_ = true;
        }
        return;
    }
    if ((byte >= 0x40 && byte <= 0x7E) || rxvt_shift_final) {
        if (!overflow_) {
            if (state_ == State::Csi) {
                csi_final(byte);
            } else {
                ss3_final(byte);
            }
        }
        to_ground();
        return;
    }
    // A control byte or a byte above ASCII cannot be part of a sequence: the sequence is
    // dropped and the byte counts on its own.
    to_ground();
    feed_byte(byte);
}

void KeyDecoder::reply(std::uint8_t final_byte)
{
    if (sequence_.empty() || sequence_.front() != '?') return;
    std::string_view numbers{sequence_};
    numbers.remove_prefix(1);
    const bool mode_report = final_byte == 'y' && numbers.ends_with('$');
    if (mode_report) numbers.remove_suffix(1);
    const Parameters parameters = parse_parameters(numbers);
    if (!parameters.usable) return;
    if (final_byte == 'c') {
        replies_.device_attributes = true;
        return;
    }
    // Answers after the DA1 answer belong to no question of ours.
    if (replies_.device_attributes) return;
    if (final_byte == 'u') replies_.kitty_keyboard = true;
    if (mode_report) {
        // 1 set, 2 reset, 3 set for good: the terminal has the mode; 0 unknown, 4 never.
        const int state = parameters[1];
        const bool known = state >= 1 && state <= 3;
        if (parameters[0] == 2026) replies_.synchronized_output = known;
        if (parameters[0] == 9001) replies_.win32_input = known;
    }
}

void KeyDecoder::csi_final(std::uint8_t final_byte)
{
    const Parameters parameters = parse_parameters(sequence_);
    if (!parameters.usable) {
        reply(final_byte);
        return;
    }
    if (protocol_ == KeyProtocol::Win32 && final_byte == '_') {
        // Every event, down or up, brings the lock states.
        const int state = std::max(parameters[4], 0);
        num_lock_ = (state & win32_num_lock) != 0;
        caps_lock_ = (state & win32_caps_lock) != 0;
        if (parameters[3] != 1) return;  // a key up
        const auto press = win32_press(std::max(parameters[0], 0), std::max(parameters[2], 0), state, lock_flags());
        if (!press) return;
        const int repeat = std::clamp(parameters[5] < 0 ? 1 : parameters[5], 1, max_win32_repeat);
        for (int i = 0; i < repeat; ++i) emit(*press);
        return;
    }
    if (protocol_ == KeyProtocol::Kitty) {
        constexpr std::string_view key_finals = "uABCDEFHPQS~";
        const bool paste_marker = final_byte == '~' && (parameters[0] == 200 || parameters[0] == 201);
        if (key_finals.find(static_cast<char>(final_byte)) != std::string_view::npos && !paste_marker) {
            // Each key event brings the lock states; a release is no press.
            const int bits = parameters[1] > 1 ? parameters[1] - 1 : 0;
            num_lock_ = (bits & 128) != 0;
            caps_lock_ = (bits & 64) != 0;
            if (parameters.part(1, 1) == 3) return;
            if (final_byte == 'u') {
                for (const KeyPress& press : kitty_presses(parameters, lock_flags())) emit(press);
                return;
            }
        }
    }
    const std::uint8_t locks = lock_flags();
    Modifiers mods = modifiers_from_parameter(parameters[1]);
    mods.alt = mods.alt || alt_;

    if (const std::uint8_t scan_code = cursor_scan_code(final_byte)) {
        emit(cursor_key(scan_code, mods, true));
        return;
    }
    switch (final_byte) {
    case 'E':
    case 'G':
        // Keypad 5 without Num Lock: CSI E from xterm and VTE, CSI G from the Linux console.
        emit(no_text(scan_keypad_5, static_cast<std::uint8_t>(locks | modifier_flags(mods)), false));
        return;
    case 'P':
        // The Linux console sends CSI P for Pause, which has no key text.
        if (dialect_ == KeyDialect::Standard || protocol_ == KeyProtocol::Kitty) emit(function_key(1, mods, locks));
        return;
    case 'Q': emit(function_key(2, mods, locks)); return;
    case 'R': emit(function_key(3, mods, locks)); return;
    case 'S': emit(function_key(4, mods, locks)); return;
    case 'Z':
        if (mods.alt || mods.ctrl) {
            emit(no_text(scan_shift_tab, static_cast<std::uint8_t>(locks | modifier_flags(mods)), false));
        } else {
            emit(KeyPress{Kind::Key, 0, scan_shift_tab, static_cast<std::uint8_t>(locks | state_left_shift), false});
        }
        return;
    // rxvt-unicode's Shift with the arrows.
    case 'a': mods.shift = true; emit(cursor_key(scan_up, mods, true)); return;
    case 'b': mods.shift = true; emit(cursor_key(scan_down, mods, true)); return;
    case 'c': mods.shift = true; emit(cursor_key(scan_right, mods, true)); return;
    case 'd': mods.shift = true; emit(cursor_key(scan_left, mods, true)); return;
    case 'u':
        // A key without a legacy form; of those only Pause matters, and only with Ctrl,
        // as Ctrl+Break. Pause alone has no key text.
        if (parameters[0] == 57362 && mods.ctrl)
            emit(KeyPress{Kind::CtrlBreak, 0, 0, static_cast<std::uint8_t>(locks | modifier_flags(mods)), false});
        return;
    case '~':
    case '$':
    case '^':
    case '@':
        break;
    default:
        // Focus reports (CSI I, CSI O) and anything unknown.
        return;
    }

    // rxvt-unicode marks Shift, Ctrl and both with the final byte.
    if (final_byte == '$' || final_byte == '@') mods.shift = true;
    if (final_byte == '^' || final_byte == '@') mods.ctrl = true;
    const int code = parameters[0];
    switch (code) {
    case 1:
    case 7: emit(cursor_key(scan_home, mods, true)); return;
    case 2: emit(cursor_key(scan_ins, mods, true)); return;
    case 3: emit(cursor_key(scan_del, mods, true)); return;
    case 4:
    case 8: emit(cursor_key(scan_end, mods, true)); return;
    case 5: emit(cursor_key(scan_pgup, mods, true)); return;
    case 6: emit(cursor_key(scan_pgdn, mods, true)); return;
    case 11: case 12: case 13: case 14: case 15: emit(function_key(code - 10, mods, locks)); return;
    case 17: case 18: case 19: case 20: case 21: emit(function_key(code - 11, mods, locks)); return;
    case 23:
    case 24: emit(function_key(code - 12, mods, locks)); return;
    default: break;
    }
    // Shift+F3 to Shift+F10 of the Linux console and rxvt-unicode (their Shift+F1 and
    // Shift+F2 are the bytes of F11 and F12).
    constexpr std::array<int, 8> shifted_function_codes = {25, 26, 28, 29, 31, 32, 33, 34};
    for (std::size_t i = 0; i < shifted_function_codes.size(); ++i) {
        if (code == shifted_function_codes[i]) {
            mods.shift = true;
            emit(function_key(static_cast<int>(i) + 3, mods, locks));
            return;
        }
    }
    if (final_byte != '~') return;
    if (code == 200) pasting_ = true;
    if (code == 201) pasting_ = false;
    paste_after_cr_ = false;
}

void KeyDecoder::ss3_final(std::uint8_t final_byte)
{
    const Parameters parameters = parse_parameters(sequence_);
    if (!parameters.usable) return;
    const std::uint8_t locks = lock_flags();
    // Some terminals put a modifier, alone, between SS3 and the final byte.
    Modifiers mods = modifiers_from_parameter(parameters[1] >= 0 ? parameters[1] : parameters[0]);
    mods.alt = mods.alt || alt_;
    const bool linux_console = dialect_ == KeyDialect::LinuxConsole;

    if (final_byte >= 'p' && final_byte <= 'y') {
        emit(keypad_key(static_cast<char>('0' + (final_byte - 'p')), mods, num_lock_, locks));
        return;
    }
    if (const std::uint8_t scan_code = cursor_scan_code(final_byte)) {
        emit(cursor_key(scan_code, mods, true));
        return;
    }
    switch (final_byte) {
    case 'E': emit(no_text(scan_keypad_5, static_cast<std::uint8_t>(locks | modifier_flags(mods)), false)); return;
    case 'P':
        // The Linux console's Num Lock key: a lock, not a key with a text.
        if (!linux_console) emit(function_key(1, mods, locks));
        return;
    case 'Q': emit(linux_console ? keypad_symbol('/', locks) : function_key(2, mods, locks)); return;
    case 'R': emit(linux_console ? keypad_symbol('*', locks) : function_key(3, mods, locks)); return;
    case 'S': emit(linux_console ? keypad_symbol('-', locks) : function_key(4, mods, locks)); return;
    // rxvt-unicode's Ctrl with the arrows.
    case 'a': mods.ctrl = true; emit(cursor_key(scan_up, mods, true)); return;
    case 'b': mods.ctrl = true; emit(cursor_key(scan_down, mods, true)); return;
    case 'c': mods.ctrl = true; emit(cursor_key(scan_right, mods, true)); return;
    case 'd': mods.ctrl = true; emit(cursor_key(scan_left, mods, true)); return;
    case 'n': emit(keypad_key('.', mods, num_lock_, locks)); return;
    case 'M': emit(keypad_symbol('\r', locks)); return;
    case 'j': emit(keypad_symbol('*', locks)); return;
    case 'k': emit(keypad_symbol('+', locks)); return;
    case 'm': emit(keypad_symbol('-', locks)); return;
    case 'o': emit(keypad_symbol('/', locks)); return;
    case 'l': emit(keypad_symbol(linux_console ? '+' : ',', locks)); return;
    case 'X': emit(keypad_symbol('=', locks)); return;
    default: return;
    }
}

void KeyDecoder::bracket_final(std::uint8_t final_byte)
{
    // The Linux console's F1 to F5: CSI [ A to CSI [ E.
    if (final_byte < 'A' || final_byte > 'E') return;
    Modifiers mods;
    mods.alt = alt_;
    emit(function_key(final_byte - 'A' + 1, mods, lock_flags()));
}
