// win32-input-mode: the terminal sends every key down and up as CSI Vk;Sc;Uc;Kd;Cs;Rc _
// with its virtual key, scan code, character, down or up, control-key state and repeat
// count. The key comes from the virtual key and the character; the scan codes are the
// PC's own for each key, whatever scan code the terminal sent.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "keys/key_protocols.h"
#include "keys/key_rules.h"

namespace {

// The control-key state bits.
namespace control_state {
constexpr int right_alt = 0x01;
constexpr int left_alt = 0x02;
constexpr int right_ctrl = 0x04;
constexpr int left_ctrl = 0x08;
constexpr int shift = 0x10;
constexpr int num_lock = 0x20;
constexpr int caps_lock = 0x80;
constexpr int enhanced_key = 0x100;  // the keyboard marks the key extended
}  // namespace control_state

// The virtual key codes the PC's keys are sent with. Letters and digits are their own
// upper-case ASCII codes.
namespace virtual_key {
constexpr int cancel = 0x03;  // Ctrl+Break itself
constexpr int backspace = 0x08;
constexpr int tab = 0x09;
constexpr int clear = 0x0C;  // keypad 5 without Num Lock
constexpr int enter = 0x0D;  // both Enter keys; the keypad's is marked enhanced
constexpr int shift = 0x10;
constexpr int ctrl = 0x11;
constexpr int alt = 0x12;
constexpr int pause = 0x13;
constexpr int caps_lock = 0x14;
constexpr int esc = 0x1B;
constexpr int space = 0x20;
constexpr int page_up = 0x21;
constexpr int page_down = 0x22;
constexpr int end = 0x23;
constexpr int home = 0x24;
constexpr int left = 0x25;
constexpr int up = 0x26;
constexpr int right = 0x27;
constexpr int down = 0x28;
constexpr int print_screen = 0x2C;
constexpr int insert = 0x2D;
constexpr int del = 0x2E;
constexpr int digit_0 = '0';
constexpr int digit_9 = '9';
constexpr int letter_a = 'A';
constexpr int letter_z = 'Z';
constexpr int keypad_0 = 0x60;
constexpr int keypad_9 = 0x69;
constexpr int keypad_star = 0x6A;
constexpr int keypad_plus = 0x6B;
constexpr int keypad_comma = 0x6C;  // the separator key
constexpr int keypad_minus = 0x6D;
constexpr int keypad_point = 0x6E;
constexpr int keypad_slash = 0x6F;
constexpr int f1 = 0x70;
constexpr int f12 = 0x7B;
constexpr int num_lock = 0x90;
constexpr int scroll_lock = 0x91;
constexpr int left_shift = 0xA0;
constexpr int right_shift = 0xA1;
constexpr int left_ctrl = 0xA2;
constexpr int right_ctrl = 0xA3;
constexpr int left_alt = 0xA4;
constexpr int right_alt = 0xA5;
constexpr int equals = 0xBB;  // the "=" and "+" key
constexpr int minus = 0xBD;
}  // namespace virtual_key

// The most presses one event's repeat count gives, so that a number in a garbled event
// cannot flood the key queue: fewer than the bytes of the shortest such event.
constexpr int max_repeat = 8;

struct VirtualKey {
    int code;
    const PcKey* key;
};

// The keys without a character, which the virtual key alone names.
constexpr VirtualKey named_keys[] = {
    {virtual_key::backspace, &pc_key("Backspace")},
    {virtual_key::tab, &pc_key("Tab")},
    {virtual_key::esc, &pc_key("Esc")},
    {virtual_key::pause, &pc_key("Pause")},
    {virtual_key::print_screen, &pc_key("Print Screen")},
    {virtual_key::page_up, &pc_key("PgUp")},
    {virtual_key::page_down, &pc_key("PgDn")},
    {virtual_key::end, &pc_key("End")},
    {virtual_key::home, &pc_key("Home")},
    {virtual_key::left, &pc_key("Left")},
    {virtual_key::up, &pc_key("Up")},
    {virtual_key::right, &pc_key("Right")},
    {virtual_key::down, &pc_key("Down")},
    {virtual_key::insert, &pc_key("Ins")},
    {virtual_key::del, &pc_key("Del")},
};

constexpr VirtualKey keypad_symbols[] = {
    {virtual_key::keypad_star, &pc_key("Keypad *")},  {virtual_key::keypad_plus, &pc_key("Keypad +")},
    {virtual_key::keypad_comma, &pc_key("Keypad ,")}, {virtual_key::keypad_minus, &pc_key("Keypad -")},
    {virtual_key::keypad_point, &pc_key("Keypad .")}, {virtual_key::keypad_slash, &pc_key("Keypad /")},
};

// The modifier and lock keys alone: the key, the one the enhanced mark makes of it, and
// the modifier it is itself.
struct ModifierKey {
    int code;
    const PcKey* key;
    const PcKey* enhanced;
    std::uint8_t own;
};

constexpr ModifierKey modifier_keys[] = {
    {virtual_key::shift, &pc_key("Left Shift"), &pc_key("Left Shift"), state_left_shift},
    {virtual_key::left_shift, &pc_key("Left Shift"), &pc_key("Left Shift"), state_left_shift},
    {virtual_key::right_shift, &pc_key("Right Shift"), &pc_key("Right Shift"), state_right_shift},
    {virtual_key::ctrl, &pc_key("Ctrl"), &pc_key("Right Ctrl"), state_ctrl},
    {virtual_key::left_ctrl, &pc_key("Ctrl"), &pc_key("Right Ctrl"), state_ctrl},
    {virtual_key::right_ctrl, &pc_key("Ctrl"), &pc_key("Right Ctrl"), state_ctrl},
    {virtual_key::alt, &pc_key("Alt"), &pc_key("Right Alt"), state_alt},
    {virtual_key::left_alt, &pc_key("Alt"), &pc_key("Right Alt"), state_alt},
    {virtual_key::right_alt, &pc_key("Alt"), &pc_key("Right Alt"), state_alt},
    {virtual_key::caps_lock, &pc_key("Caps Lock"), &pc_key("Caps Lock"), 0},
    {virtual_key::num_lock, &pc_key("Num Lock"), &pc_key("Num Lock"), 0},
    {virtual_key::scroll_lock, &pc_key("Scroll Lock"), &pc_key("Scroll Lock"), 0},
};

template <typename Row, std::size_t count>
const Row* row_of(const Row (&rows)[count], int code)
{
    for (const Row& row : rows)
        if (row.code == code) return &row;
    return nullptr;
}

// One key down, as the terminal reports it.
struct KeyDown {
    int virtual_key;
    int character;
    bool enhanced;
    bool alt_gr;  // AltGr, which the terminal reports as right Alt with left Ctrl
    Modifiers mods;
    std::uint8_t locks;
    std::u32string text() const { return character >= 32 ? std::u32string(1, static_cast<char32_t>(character)) : U""; }
};

// The key of the US layout that the virtual key of a key typing a character names: the
// letters, the digits, Space, "-" and "=" are where the layout puts them.
const PcKey* key_in_place(int code)
{
    const bool letter = code >= virtual_key::letter_a && code <= virtual_key::letter_z;
    const bool digit = code >= virtual_key::digit_0 && code <= virtual_key::digit_9;
    if (letter || digit || code == virtual_key::space) return key_typing(static_cast<char32_t>(code));
    if (code == virtual_key::minus) return &pc_key("-");
    if (code == virtual_key::equals) return &pc_key("=");
    return nullptr;
}

// A key without a character whose virtual key says which it is; none for another.
std::optional<Presses> key_without_text(const KeyDown& down)
{
    const int code = down.virtual_key;
    const Modifiers mods = down.mods;
    const std::uint8_t locks = down.locks;
    if (const VirtualKey* key = row_of(named_keys, code))
        return one_press(key_press(*key->key, mods, locks, down.enhanced));
    if (const VirtualKey* key = row_of(keypad_symbols, code))
        return one_press(keypad_press(*key->key, mods, locks, down.text()));
    if (const ModifierKey* key = row_of(modifier_keys, code))
        return Presses{modifier_alone(down.enhanced ? *key->enhanced : *key->key, key->own, mods, locks)};
    if (code >= virtual_key::keypad_0 && code <= virtual_key::keypad_9)
        return one_press(keypad_press(keypad_digit_key(code - virtual_key::keypad_0), mods, locks, down.text()));
    if (code >= virtual_key::f1 && code <= virtual_key::f12)
        return one_press(key_press(function_key(code - virtual_key::f1 + 1), mods, locks));
    switch (code) {
    case virtual_key::cancel: return Presses{break_press(mods, locks)};
    case virtual_key::enter:
        return one_press(key_press(down.enhanced ? pc_key("Keypad Enter") : pc_key("Enter"), mods, locks));
    case virtual_key::clear: return one_press(keypad_cursor_press(pc_key("Keypad 5"), mods, locks));
    default: return std::nullopt;
    }
}

Presses key_down(const KeyDown& down)
{
    if (auto presses = key_without_text(down)) return *presses;
    TypingKey key;
    key.key = key_in_place(down.virtual_key);
    key.typed = static_cast<char32_t>(down.character);
    key.alt_gr = down.alt_gr;
    key.named = down.virtual_key != 0;
    return typing_key_presses(key, down.mods, down.locks);
}

}  // namespace

std::optional<Decoded> win32_unit(const KeyToken& token, const KeyContext&)
{
    if (token.kind != KeyToken::Kind::Csi || token.final_byte != '_') return std::nullopt;
    const Parameters& parameters = token.parameters;
    const int state = std::max(parameters[4], 0);
    using namespace control_state;
    const LockStates locks{(state & num_lock) != 0, (state & caps_lock) != 0};
    if (parameters[3] != 1) return Decoded{{}, locks};  // a key up
    const Modifiers mods{(state & shift) != 0, (state & (left_alt | right_alt)) != 0,
                         (state & (left_ctrl | right_ctrl)) != 0};
    const bool alt_gr = (state & right_alt) && (state & left_ctrl);
    const KeyDown down{std::max(parameters[0], 0), std::max(parameters[2], 0), (state & enhanced_key) != 0, alt_gr,
                       mods, locks.flags()};
    const Presses presses = key_down(down);
    if (presses.empty()) return Decoded{{}, locks};
    const int repeat = std::clamp(parameters[5] < 0 ? 1 : parameters[5], 1, max_repeat);
    return Decoded{Presses(static_cast<std::size_t>(repeat), presses.front()), locks};
}
