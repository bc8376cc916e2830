// win32-input-mode: the terminal sends every key down and up as CSI Vk;Sc;Uc;Kd;Cs;Rc _
// with its virtual key, scan code, character, down or up, control-key state and repeat
// count. The key comes from the virtual key and the character; the scan codes are the
// PC's own for each key, whatever scan code the terminal sent.

#include <algorithm>

#include "keys/key_protocols.h"
#include "keys/key_rules.h"

namespace {

// The control-key state bits.
constexpr int right_alt = 0x01;
constexpr int left_alt = 0x02;
constexpr int right_ctrl = 0x04;
constexpr int left_ctrl = 0x08;
constexpr int shift = 0x10;
constexpr int num_lock = 0x20;
constexpr int caps_lock = 0x80;
constexpr int enhanced_key = 0x100;

// The most presses one event's repeat count gives, so that a number in a garbled event
// cannot flood the key queue: fewer than the bytes of the shortest such event.
constexpr int max_repeat = 8;

// The virtual keys of the keys without a character, and of the keypad's symbols.
struct VirtualKey {
    int code;
    const PcKey* key;
};

constexpr VirtualKey named_keys[] = {
    {0x08, &pc_key("Backspace")},    {0x09, &pc_key("Tab")},       {0x1B, &pc_key("Esc")},
    {0x13, &pc_key("Pause")},        {0x2C, &pc_key("Print Screen")},
    {0x21, &pc_key("PgUp")},         {0x22, &pc_key("PgDn")},      {0x23, &pc_key("End")},
    {0x24, &pc_key("Home")},         {0x25, &pc_key("Left")},      {0x26, &pc_key("Up")},
    {0x27, &pc_key("Right")},        {0x28, &pc_key("Down")},      {0x2D, &pc_key("Ins")},
    {0x2E, &pc_key("Del")},
};

constexpr VirtualKey keypad_keys[] = {
    {0x6A, &pc_key("Keypad *")}, {0x6B, &pc_key("Keypad +")}, {0x6C, &pc_key("Keypad ,")},
    {0x6D, &pc_key("Keypad -")}, {0x6E, &pc_key("Keypad .")}, {0x6F, &pc_key("Keypad /")},
};

std::optional<KeyPress> key_down(int virtual_key, int character, int state, std::uint8_t locks)
{
    const Modifiers mods{(state & shift) != 0, (state & (left_alt | right_alt)) != 0,
                         (state & (left_ctrl | right_ctrl)) != 0};
    const bool extended = (state & enhanced_key) != 0;
    const auto flags = static_cast<std::uint8_t>(locks | modifier_flags(mods));
    // AltGr is right Alt with left Ctrl: what it types is text, not a Ctrl or Alt key.
    const bool alt_gr = (state & right_alt) && (state & left_ctrl);
    std::optional<KeyPress> text;
    if (character >= 32) text = text_press(static_cast<char32_t>(character), flags);

    for (const VirtualKey& key : named_keys)
        if (key.code == virtual_key) return key_press(*key.key, mods, locks, extended);
    for (const VirtualKey& key : keypad_keys)
        if (key.code == virtual_key) return keypad_press(*key.key, mods, locks, text);
    switch (virtual_key) {
    case 0x03: return KeyPress{KeyPress::Kind::CtrlBreak, 0, 0, flags, false};  // VK_CANCEL: Ctrl+Break itself
    case 0x0D: return key_press(extended ? pc_key("Keypad Enter") : pc_key("Enter"), mods, locks);
    case 0x0C: return keypad_cursor_press(pc_key("Keypad 5"), mods, locks);  // VK_CLEAR
    // The modifier and lock keys alone.
    case 0x10:
    case 0xA0: return modifier_alone(pc_key("Left Shift"), state_left_shift, flags);
    case 0xA1: return modifier_alone(pc_key("Right Shift"), state_right_shift, flags);
    case 0x11:
    case 0xA2:
    case 0xA3: return modifier_alone(extended ? pc_key("Right Ctrl") : pc_key("Ctrl"), state_ctrl, flags);
    case 0x12:
    case 0xA4:
    case 0xA5: return modifier_alone(extended ? pc_key("Right Alt") : pc_key("Alt"), state_alt, flags);
    case 0x14: return modifier_alone(pc_key("Caps Lock"), 0, flags);
    case 0x90: return modifier_alone(pc_key("Num Lock"), 0, flags);
    case 0x91: return modifier_alone(pc_key("Scroll Lock"), 0, flags);
    default: break;
    }
    if (virtual_key >= 0x60 && virtual_key <= 0x69)
        return keypad_press(keypad_digit_key(virtual_key - 0x60), mods, locks, text);
    if (virtual_key >= 0x70 && virtual_key <= 0x7B) return key_press(function_key(virtual_key - 0x70 + 1), mods, locks);
    if (alt_gr && text) return text;
    const bool letter = virtual_key >= 'A' && virtual_key <= 'Z';
    const bool digit = virtual_key >= '0' && virtual_key <= '9';
    if (mods.ctrl && !mods.alt) {
        if (letter || virtual_key == '2' || virtual_key == ' ')
            return key_press(*key_typing(static_cast<char32_t>(virtual_key)), mods, locks);
        // The other control bytes come as the character itself.
        if (character >= 27 && character <= 31)
            return key_press(*key_of_control_byte(static_cast<std::uint8_t>(character)), mods, locks);
        return unnamed_key_press(flags);
    }
    if (mods.alt) {
        if (mods.ctrl) return unnamed_key_press(flags);
        if (letter || digit) return key_press(*key_typing(static_cast<char32_t>(virtual_key)), mods, locks);
        if (virtual_key == 0xBD) return key_press(pc_key("-"), mods, locks);  // VK_OEM_MINUS
        if (virtual_key == 0xBB) return key_press(pc_key("="), mods, locks);  // VK_OEM_PLUS, the "=" key
        return unnamed_key_press(flags);
    }
    if (text) return text;
    // A key that types nothing: a press all the same, unless the terminal named no key.
    if (virtual_key == 0) return std::nullopt;
    return unnamed_key_press(flags);
}

}  // namespace

LockStates win32_locks(const Parameters& parameters)
{
    const int state = std::max(parameters[4], 0);
    return {(state & num_lock) != 0, (state & caps_lock) != 0};
}

Presses win32_presses(const Parameters& parameters, std::uint8_t locks)
{
    if (parameters[3] != 1) return {};  // a key up
    const auto press =
        key_down(std::max(parameters[0], 0), std::max(parameters[2], 0), std::max(parameters[4], 0), locks);
    if (!press) return {};
    const int repeat = std::clamp(parameters[5] < 0 ? 1 : parameters[5], 1, max_repeat);
    return Presses(static_cast<std::size_t>(repeat), *press);
}
