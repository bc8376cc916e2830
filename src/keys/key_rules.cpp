#include "keys/key_rules.h"

#include <array>
#include <cstddef>

#include "data/cp437.h"

namespace {

using Kind = KeyPress::Kind;

bool on_keypad(const PcKey& key) { return key.name.starts_with("Keypad "); }

// A key of the main keyboard that types a character, Space included.
bool types_character(const PcKey& key)
{
    return !on_keypad(key) && key.plain.kind == PcCode::Kind::Character && key.plain.value >= ' ';
}

constexpr std::array<const PcKey*, 12> function_keys = {
    &pc_key("F1"), &pc_key("F2"), &pc_key("F3"), &pc_key("F4"),  &pc_key("F5"),  &pc_key("F6"),
    &pc_key("F7"), &pc_key("F8"), &pc_key("F9"), &pc_key("F10"), &pc_key("F11"), &pc_key("F12"),
};

constexpr std::array<const PcKey*, 10> keypad_digits = {
    &pc_key("Keypad 0"), &pc_key("Keypad 1"), &pc_key("Keypad 2"), &pc_key("Keypad 3"), &pc_key("Keypad 4"),
    &pc_key("Keypad 5"), &pc_key("Keypad 6"), &pc_key("Keypad 7"), &pc_key("Keypad 8"), &pc_key("Keypad 9"),
};

// The key whose press Ctrl alone makes of a key that types a character.
const PcKey* ctrl_key(const TypingKey& key)
{
    // A letter, and 2 and Space, whose control byte is NUL, are known by their place.
    const bool letter = key.key && key.key->plain.value >= 'a' && key.key->plain.value <= 'z';
    if (letter || key.key == &pc_key("2") || key.key == &pc_key("Space")) return key.key;
    // A layout puts the keys of the other control bytes (ESC to US) where it likes: where
    // the terminal says what the press typed, the byte names the key.
    if (key.typed) {
        if (*key.typed < 27 || *key.typed > 31) return nullptr;
        return key_of_control_byte(static_cast<std::uint8_t>(*key.typed));
    }
    if (key.key) return key.key;
    // A layout with @, ^ or _ on a key of its own gives what the PC gives for their
    // control bytes.
    constexpr std::u32string_view named_control_bytes = U"@^_";
    if (key.character != 0 && named_control_bytes.find(key.character) != std::u32string_view::npos)
        return key_of_control_byte(static_cast<std::uint8_t>(key.character & 0x1F));
    return nullptr;
}

// What a key typed without Ctrl or Alt, where the terminal sent no text: a letter is upper
// case with Shift or Caps Lock, and lower case with both; another key with Shift types its
// shifted character as the terminal names it, or as the US layout has it.
char32_t untold_text(const TypingKey& key, Modifiers mods, std::uint8_t locks)
{
    const char32_t alone = key.character;
    if (alone >= 'a' && alone <= 'z') return mods.shift != ((locks & state_caps_lock) != 0) ? alone - 'a' + 'A' : alone;
    if (!mods.shift) return alone;
    if (key.shifted > 0) return key.shifted;
    if (const PcKey* us_key = key_typing(alone)) return us_key->shifted.value;
    return alone;
}

}  // namespace

std::uint8_t modifier_flags(Modifiers mods)
{
    return static_cast<std::uint8_t>((mods.shift ? state_left_shift : 0) | (mods.alt ? state_alt : 0) |
                                     (mods.ctrl ? state_ctrl : 0));
}

Modifiers modifiers_from_parameter(int parameter)
{
    if (parameter < 2) return {};
    const int bits = parameter - 1;
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

PcCode key_code_for(const PcKey& key, Modifiers mods)
{
    const bool has_own_text = key.plain.kind != PcCode::Kind::NoText && key.plain.kind != PcCode::Kind::NoPress;
    // Ctrl+Alt with a key that types a character is the layout's third level, not a PC key.
    if (mods.ctrl && mods.alt && key.plain.kind == PcCode::Kind::Character) return pc_code::no_text;
    // A key without a key text of its own (Pause, Print Screen) has one only with Ctrl,
    // and Alt held as well does not take it away.
    if (mods.ctrl && !has_own_text) return key.with_ctrl;
    if (mods.alt) return key.with_alt;
    if (mods.ctrl) return key.with_ctrl;
    if (mods.shift) return key.shifted;
    return key.plain;
}

std::optional<KeyPress> key_press(const PcKey& key, Modifiers mods, std::uint8_t locks, bool extended)
{
    // The viewer's keys match only with Num Lock and Caps Lock off, which start-up brings
    // about on a PC keyboard; a terminal's locks stay as the user set them, and a desktop
    // usually keeps Num Lock on. A cursor key only arrives as one when the locks do not
    // make it a digit, so dropping its lock bits loses nothing.
    const bool cursor = on_cursor_pad(key);
    const auto flags = static_cast<std::uint8_t>((cursor ? 0 : locks) | modifier_flags(mods));
    const bool mark = cursor ? extended : key.extended;
    const PcCode code = key_code_for(key, mods);
    switch (code.kind) {
    case PcCode::Kind::Character:
        return KeyPress{Kind::Key, code.value, on_keypad(key) ? key.scan : std::uint8_t{0}, flags, mark};
    case PcCode::Kind::Extended: return KeyPress{Kind::Key, 0, code.value, flags, mark};
    case PcCode::Kind::NoText:
        return KeyPress{Kind::NoText, 0, types_character(key) ? std::uint8_t{0} : key.scan, flags, mark};
    case PcCode::Kind::Break: return KeyPress{Kind::CtrlBreak, 0, 0, flags, false};
    case PcCode::Kind::NoPress: break;
    }
    return std::nullopt;
}

std::optional<KeyPress> keypad_cursor_press(const PcKey& keypad_key, Modifiers mods, std::uint8_t locks)
{
    if (const PcKey* key = cursor_key(keypad_key.scan)) return key_press(*key, mods, locks, false);
    return KeyPress{Kind::NoText, 0, keypad_key.scan, static_cast<std::uint8_t>(locks | modifier_flags(mods)), false};
}

std::optional<KeyPress> keypad_press(const PcKey& key, Modifiers mods, std::uint8_t locks, std::u32string_view text)
{
    std::optional<KeyPress> press = key_press(key, mods, locks, false);
    const std::uint8_t own = key.plain.value;
    const bool digit_or_point = (own >= '0' && own <= '9') || own == '.';
    if (!press || press->kind != Kind::Key || press->character == 0 || !digit_or_point) return press;
    for (const char32_t code_point : text) {
        if (const auto typed = text_press(code_point, 0)) {
            press->character = typed->character;
            break;
        }
    }
    return press;
}

KeyPress modifier_alone(const PcKey& key, std::uint8_t own, Modifiers mods, std::uint8_t locks)
{
    auto bits = static_cast<std::uint8_t>(locks | modifier_flags(mods) | own);
    if (own == state_right_shift) bits = static_cast<std::uint8_t>(bits & ~state_left_shift);
    return KeyPress{Kind::NoText, 0, key.scan, bits, key.extended};
}

KeyPress break_press(Modifiers mods, std::uint8_t locks)
{
    return KeyPress{Kind::CtrlBreak, 0, 0, static_cast<std::uint8_t>(locks | modifier_flags(mods)), false};
}

Presses typing_key_presses(const TypingKey& key, Modifiers mods, std::uint8_t locks)
{
    const auto flags = static_cast<std::uint8_t>(locks | modifier_flags(mods));
    std::optional<KeyPress> typed;
    if (key.typed && *key.typed >= ' ') typed = text_press(*key.typed, flags);
    // AltGr types the layout's third level: text, not a Ctrl or Alt key.
    if (key.alt_gr && typed) return {*typed};
    if (mods.ctrl || mods.alt) {
        // With Ctrl and Alt both, key_code_for gives no key text.
        const PcKey* pc = mods.alt ? key.key : ctrl_key(key);
        if (!pc) return {unnamed_key_press(mods, locks)};
        return one_press(key_press(*pc, mods, locks));
    }
    if (key.typed) {
        if (typed) return {*typed};
        // A key that types nothing is a press all the same, unless the terminal named no key.
        if (!key.named) return {};
        return {unnamed_key_press(mods, locks)};
    }
    // The text the terminal sent; a character the code page lacks cannot be typed.
    if (key.text) {
        Presses texts;
        for (const char32_t code_point : *key.text)
            if (const auto press = text_press(code_point, flags)) texts.push_back(*press);
        return texts;
    }
    return one_press(text_press(untold_text(key, mods, locks), flags));
}

Presses one_press(std::optional<KeyPress> press)
{
    if (!press) return {};
    return {*press};
}

KeyPress typed_press(std::uint8_t character, std::uint8_t flags)
{
    return KeyPress{Kind::Key, character, 0, flags, false};
}

std::optional<KeyPress> text_press(char32_t code_point, std::uint8_t flags)
{
    const auto byte = cp437_byte(code_point);
    if (!byte || *byte < ' ' || *byte == 127) return std::nullopt;
    return typed_press(*byte, flags);
}

KeyPress unnamed_key_press(Modifiers mods, std::uint8_t locks)
{
    return KeyPress{Kind::NoText, 0, 0, static_cast<std::uint8_t>(locks | modifier_flags(mods)), false};
}

const PcKey* key_typing(char32_t character)
{
    if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
    for (const PcKey& key : pc_keys)
        if (types_character(key) && key.plain.value == character) return &key;
    return nullptr;
}

const PcKey* key_of_control_byte(std::uint8_t byte)
{
    switch (byte) {
    case 0: return &pc_key("2");
    case 30: return &pc_key("6");
    case 31: return &pc_key("-");
    default: return byte < 32 ? key_typing(static_cast<char32_t>(byte | 0x40)) : nullptr;
    }
}

const PcKey& function_key(int number) { return *function_keys[static_cast<std::size_t>(number - 1)]; }

const PcKey* cursor_key(std::uint8_t scan_code)
{
    for (const PcKey& key : pc_keys)
        if (on_cursor_pad(key) && key.scan == scan_code) return &key;
    return nullptr;
}

const PcKey& keypad_digit_key(int digit) { return *keypad_digits[static_cast<std::size_t>(digit)]; }
