// The kitty keyboard protocol: once asked, the terminal sends every press, repeat and
// release as CSI code:shifted:base ; mods:event ; text u with the key's own identity, the
// modifiers and the lock states, and the cursor and function keys in their legacy forms
// with the same modifier and event fields.

#include <string_view>

#include "keys/key_protocols.h"
#include "keys/key_rules.h"

namespace {

// The keys without a character, by their kitty codes.
struct KittyKey {
    int code;
    const PcKey* key;
};

// The numeric keypad's keys other than its digits: the cursor keys that Num Lock off
// gives, never marked extended, and its symbols.
constexpr KittyKey keypad_keys[] = {
    {57409, &pc_key("Keypad .")}, {57410, &pc_key("Keypad /")},     {57411, &pc_key("Keypad *")},
    {57412, &pc_key("Keypad -")}, {57413, &pc_key("Keypad +")},     {57414, &pc_key("Keypad Enter")},
    {57415, &pc_key("Keypad =")}, {57416, &pc_key("Keypad ,")},     {57417, &pc_key("Left")},
    {57418, &pc_key("Right")},    {57419, &pc_key("Up")},           {57420, &pc_key("Down")},
    {57421, &pc_key("PgUp")},     {57422, &pc_key("PgDn")},         {57423, &pc_key("Home")},
    {57424, &pc_key("End")},      {57425, &pc_key("Ins")},          {57426, &pc_key("Del")},
};
constexpr int keypad_0 = 57399;
constexpr int keypad_begin = 57427;  // keypad 5 without Num Lock

// The modifier and lock keys alone; none for Hyper, Meta and ISO level 5, which the PC
// has not.
struct KittyModifierKey {
    int code;
    const PcKey* key;
    std::uint8_t own;  // the modifier the key itself is
};

constexpr KittyModifierKey modifier_keys[] = {
    {57358, &pc_key("Caps Lock"), 0},
    {57359, &pc_key("Scroll Lock"), 0},
    {57360, &pc_key("Num Lock"), 0},
    {57363, &pc_key("Menu"), 0},
    {57441, &pc_key("Left Shift"), state_left_shift},
    {57442, &pc_key("Ctrl"), state_ctrl},
    {57443, &pc_key("Alt"), state_alt},
    {57444, &pc_key("Left Windows"), 0},  // the left and right Super keys
    {57445, nullptr, 0},
    {57446, nullptr, 0},
    {57447, &pc_key("Right Shift"), state_right_shift},
    {57448, &pc_key("Right Ctrl"), state_ctrl},
    {57449, &pc_key("Right Alt"), state_alt},
    {57450, &pc_key("Right Windows"), 0},
    {57451, nullptr, 0},
    {57452, nullptr, 0},
    {57453, &pc_key("Right Alt"), 0},  // AltGr
    {57454, nullptr, 0},
};

constexpr int print_screen = 57361;
// The codes of keys without a character: F13 to F35, the media keys and the like.
constexpr int first_functional = 57344;
constexpr int last_functional = 63743;

// The keys the kitty protocol sends with a code below 128 that are no characters.
const PcKey* control_key(int code)
{
    switch (code) {
    case 27: return &pc_key("Esc");
    case 13: return &pc_key("Enter");
    case 9: return &pc_key("Tab");
    case 127: return &pc_key("Backspace");
    default: return nullptr;
    }
}

Presses one(std::optional<KeyPress> press)
{
    if (!press) return {};
    return {*press};
}

// A key that types a character, with Ctrl or Alt: the PC key of the US layout in its place.
Presses ctrl_or_alt_character(char32_t key, Modifiers mods, std::uint8_t locks)
{
    const PcKey* pc = key_typing(key);
    // A layout with @, ^ or _ on a key of its own gives what the PC gives for their
    // control bytes.
    constexpr std::u32string_view named_control_bytes = U"@^_";
    if (!pc && mods.ctrl && !mods.alt && named_control_bytes.find(key) != std::u32string_view::npos)
        pc = key_of_control_byte(static_cast<std::uint8_t>(key & 0x1F));
    if (!pc) return {unnamed_key_press(static_cast<std::uint8_t>(locks | modifier_flags(mods)))};
    return one(key_press(*pc, mods, locks));
}

}  // namespace

bool is_kitty_event(std::uint8_t final_byte)
{
    constexpr std::string_view key_finals = "uABCDEFHPQS~";
    return key_finals.find(static_cast<char>(final_byte)) != std::string_view::npos;
}

LockStates kitty_locks(const Parameters& parameters)
{
    const int bits = parameters[1] > 1 ? parameters[1] - 1 : 0;
    return {(bits & 128) != 0, (bits & 64) != 0};
}

bool is_kitty_release(const Parameters& parameters) { return parameters.part(1, 1) == 3; }

Presses kitty_presses(const Parameters& parameters, std::uint8_t locks)
{
    const int code = parameters.part(0, 0);
    const int shifted = parameters.part(0, 1);
    const int base = parameters.part(0, 2);
    const Modifiers mods = modifiers_from_parameter(parameters[1]);
    const auto flags = static_cast<std::uint8_t>(locks | modifier_flags(mods));
    if (code < 0 || code > 0x10FFFF) return {};

    // The text the key typed, where the terminal sends it; a character the code page lacks
    // cannot be typed.
    const bool has_text = parameters.part(2, 0) >= 0;
    Presses texts;
    for (std::size_t at = 0; at < Parameters::part_count; ++at) {
        const int code_point = parameters.part(2, at);
        if (code_point < 0) break;
        if (const auto press = text_press(static_cast<char32_t>(code_point), flags)) texts.push_back(*press);
    }
    std::optional<KeyPress> text;
    if (!texts.empty()) text = texts.front();

    if (const PcKey* key = control_key(code)) return one(key_press(*key, mods, locks));
    if (code == kitty_pause_code) return one(key_press(pc_key("Pause"), mods, locks));
    if (code == print_screen) return one(key_press(pc_key("Print Screen"), mods, locks));
    if (code == keypad_begin) return one(keypad_cursor_press(pc_key("Keypad 5"), mods, locks));
    if (code >= keypad_0 && code < keypad_0 + 10)
        return one(keypad_press(keypad_digit_key(code - keypad_0), mods, locks, text));
    for (const KittyKey& key : keypad_keys)
        if (key.code == code) return one(keypad_press(*key.key, mods, locks, text));
    for (const KittyModifierKey& key : modifier_keys) {
        if (key.code != code) continue;
        if (!key.key) return {unnamed_key_press(flags)};
        return {modifier_alone(*key.key, key.own, flags)};
    }
    if (code >= first_functional && code <= last_functional) return {unnamed_key_press(flags)};
    if (code < 32) return {};

    // A key that types a character. The US-layout key stands in for a letter of another
    // script with Ctrl and Alt.
    auto key = static_cast<char32_t>(code);
    if (key >= 128 && base >= 32 && base < 128) key = static_cast<char32_t>(base);
    if (mods.alt || mods.ctrl) return ctrl_or_alt_character(key, mods, locks);
    if (has_text) return texts;
    // No text from the terminal: the shifted key it names, or the US layout's; a letter
    // is upper case with Shift or Caps Lock, and lower case with both.
    auto typed = static_cast<char32_t>(code);
    if (typed >= 'a' && typed <= 'z') {
        if (mods.shift != ((locks & state_caps_lock) != 0)) typed = typed - 'a' + 'A';
    } else if (mods.shift) {
        const PcKey* us_key = key_typing(typed);
        if (shifted > 0) {
            typed = static_cast<char32_t>(shifted);
        } else if (us_key) {
            typed = us_key->shifted.value;
        }
    }
    return one(text_press(typed, flags));
}
