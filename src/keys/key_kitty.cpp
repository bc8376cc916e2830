// The kitty keyboard protocol: once asked, the terminal sends every press, repeat and
// release as CSI code:shifted:base ; mods:event ; text u with the key's own identity, the
// modifiers and the lock states, and the cursor and function keys in their legacy forms
// with the same modifier and event fields.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// The event type after the modifiers: 1 a press, 2 a repeat, 3 a release.
constexpr int release = 3;

// The keys without a character that the PC has, by their kitty codes: those below 128 are
// the control bytes the keys send in the legacy forms.
const PcKey* key_without_character(int code)
{
    switch (code) {
    case 27: return &pc_key("Esc");
    case 13: return &pc_key("Enter");
    case 9: return &pc_key("Tab");
    case 127: return &pc_key("Backspace");
    case kitty_pause_code: return &pc_key("Pause");
    case print_screen: return &pc_key("Print Screen");
    default: return nullptr;
    }
}

// The keypad's key of this code, Num Lock having been applied by the terminal.
const PcKey* keypad_key(int code)
{
    if (code >= keypad_0 && code < keypad_0 + 10) return &keypad_digit_key(code - keypad_0);
    for (const KittyKey& key : keypad_keys)
        if (key.code == code) return key.key;
    return nullptr;
}

const KittyModifierKey* modifier_key(int code)
{
    for (const KittyModifierKey& key : modifier_keys)
        if (key.code == code) return &key;
    return nullptr;
}

// The presses of a key with no character of its own; none where the code is of a key
// that types one.
std::optional<Presses> key_without_text(int code, Modifiers mods, std::uint8_t locks, std::u32string_view text)
{
    if (const PcKey* key = key_without_character(code)) return one_press(key_press(*key, mods, locks));
    if (code == keypad_begin) return one_press(keypad_cursor_press(pc_key("Keypad 5"), mods, locks));
    if (const PcKey* key = keypad_key(code)) return one_press(keypad_press(*key, mods, locks, text));
    if (const KittyModifierKey* key = modifier_key(code)) {
        if (!key->key) return Presses{unnamed_key_press(mods, locks)};
        return Presses{modifier_alone(*key->key, key->own, mods, locks)};
    }
    if (code >= first_functional && code <= last_functional) return Presses{unnamed_key_press(mods, locks)};
    // The other control bytes name no key.
    if (code < 32) return Presses{};
    return std::nullopt;
}

// The presses of a CSI code:shifted:base ; mods:event ; text u press or repeat.
Presses event_presses(const Parameters& parameters, std::uint8_t locks)
{
    const int code = parameters.part(0, 0);
    if (code < 0 || code > 0x10FFFF) return {};
    const int shifted = parameters.part(0, 1);
    const int base = parameters.part(0, 2);
    const Modifiers mods = modifiers_from_parameter(parameters[1]);

    // The text the key typed, where the terminal sends it.
    std::optional<std::u32string> text;
    if (parameters.part(2, 0) >= 0) text.emplace();
    for (std::size_t at = 0; at < Parameters::part_count && parameters.part(2, at) >= 0; ++at)
        text->push_back(static_cast<char32_t>(parameters.part(2, at)));
    if (auto presses = key_without_text(code, mods, locks, text.value_or(U""))) return *presses;

    // A key that types a character. The US-layout key stands in for a letter of another
    // script.
    auto in_place = static_cast<char32_t>(code);
    if (in_place >= 128 && base >= 32 && base < 128) in_place = static_cast<char32_t>(base);
    TypingKey key;
    key.key = key_typing(in_place);
    key.character = static_cast<char32_t>(code);
    key.shifted = shifted > 0 ? static_cast<char32_t>(shifted) : 0;
    key.text = std::move(text);
    return typing_key_presses(key, mods, locks);
}

LockStates event_locks(const Parameters& parameters)
{
    const int bits = parameters[1] > 1 ? parameters[1] - 1 : 0;
    return {(bits & 128) != 0, (bits & 64) != 0};
}

}  // namespace

std::optional<Decoded> kitty_unit(const KeyToken& token, const KeyContext&)
{
    constexpr std::string_view event_finals = "uABCDEFHPQS~";
    const bool event_final = event_finals.find(static_cast<char>(token.final_byte)) != std::string_view::npos;
    if (token.kind != KeyToken::Kind::Csi || !event_final) return std::nullopt;
    const LockStates locks = event_locks(token.parameters);
    if (token.parameters.part(1, 1) == release) return Decoded{{}, locks};
    if (token.final_byte == 'u') return Decoded{event_presses(token.parameters, locks.flags()), locks};
    // A cursor or function key in its legacy form, with the event's modifiers; the
    // protocol sends F1 as CSI P whatever the terminal.
    return Decoded{one_press(legacy_csi_press(token, KeyDialect::Standard, locks.flags())), locks};
}
