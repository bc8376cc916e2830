// The legacy byte sequences: what every terminal sends, in the dialects of xterm, VTE,
// tmux, rxvt-unicode and the Linux console. They tell neither the lock states nor (mostly)
// the keypad from the cursor pad, and Alt only as an ESC before the key's bytes.

#include "keys/key_protocols.h"
#include "keys/key_rules.h"

namespace {

using Kind = KeyToken::Kind;

// The cursor key that a CSI or SS3 sequence ending in this byte stands for.
const PcKey* cursor_key_of_final(std::uint8_t final_byte)
{
    switch (final_byte) {
    case 'A': return &pc_key("Up");
    case 'B': return &pc_key("Down");
    case 'C': return &pc_key("Right");
    case 'D': return &pc_key("Left");
    case 'H': return &pc_key("Home");
    case 'F': return &pc_key("End");
    default: return nullptr;
    }
}

// rxvt-unicode's arrows with Shift (CSI) or Ctrl (SS3): a to d.
const PcKey* rxvt_arrow(std::uint8_t final_byte)
{
    if (final_byte < 'a' || final_byte > 'd') return nullptr;
    return cursor_key_of_final(static_cast<std::uint8_t>(final_byte - 'a' + 'A'));
}

// A key pressed alone or with Ctrl: the terminal sends its character or control byte.
std::optional<KeyPress> plain_character(char32_t code_point, std::uint8_t locks)
{
    const Modifiers ctrl{.ctrl = true};
    switch (code_point) {
    case 0x1B: return key_press(pc_key("Esc"), {}, locks);
    case 0x00: return key_press(pc_key("2"), ctrl, locks);  // Ctrl+2, Ctrl+Space and Ctrl+@
    case 0x08:
    case 0x7F: return key_press(pc_key("Backspace"), {}, locks);  // terminals send either byte
    case '\t': return key_press(pc_key("Tab"), {}, locks);
    case '\r': return key_press(pc_key("Enter"), {}, locks);
    case '\n': return typed_press('\n', locks);  // Ctrl+Enter or Ctrl+J, typed as it came
    default: break;
    }
    if (code_point < 0x20) return key_press(*key_of_control_byte(static_cast<std::uint8_t>(code_point)), ctrl, locks);
    if (code_point < 0x80) return typed_press(static_cast<std::uint8_t>(code_point), locks);
    return text_press(code_point, locks);
}

// A key pressed with Alt: the terminal sends ESC and the key's character.
std::optional<KeyPress> alt_character(char32_t code_point, std::uint8_t locks)
{
    // The Linux console's Shift+Tab.
    if (code_point == '\t') return key_press(pc_key("Tab"), {.shift = true}, locks);
    if (const PcKey* key = key_typing(code_point)) return key_press(*key, {.alt = true}, locks);
    return unnamed_key_press({.alt = true}, locks);
}

// A keypad key in application mode: with Num Lock on (Shift turns that round) it types its
// character whatever else is held, otherwise it is the cursor key printed on it.
std::optional<KeyPress> keypad_key(const PcKey& key, Modifiers mods, const KeyContext& context)
{
    const std::uint8_t locks = context.locks.flags();
    if (context.locks.num_lock != mods.shift)
        return KeyPress{KeyPress::Kind::Key, key.plain.value, key.scan,
                        static_cast<std::uint8_t>(locks | modifier_flags(mods)), false};
    return keypad_cursor_press(key, mods, locks);
}

// The keys with a number before "~" (or rxvt-unicode's "$", "^" and "@").
std::optional<KeyPress> numbered_key(int code, Modifiers mods, std::uint8_t locks)
{
    switch (code) {
    case 1:
    case 7: return key_press(pc_key("Home"), mods, locks);
    case 2: return key_press(pc_key("Ins"), mods, locks);
    case 3: return key_press(pc_key("Del"), mods, locks);
    case 4:
    case 8: return key_press(pc_key("End"), mods, locks);
    case 5: return key_press(pc_key("PgUp"), mods, locks);
    case 6: return key_press(pc_key("PgDn"), mods, locks);
    case 11: case 12: case 13: case 14: case 15: return key_press(function_key(code - 10), mods, locks);
    case 17: case 18: case 19: case 20: case 21: return key_press(function_key(code - 11), mods, locks);
    case 23:
    case 24: return key_press(function_key(code - 12), mods, locks);
    default: break;
    }
    // Shift+F3 to Shift+F10 of the Linux console and rxvt-unicode (their Shift+F1 and
    // Shift+F2 are the bytes of F11 and F12).
    constexpr int shifted_function_codes[] = {25, 26, 28, 29, 31, 32, 33, 34};
    for (int number = 3; const int shifted_code : shifted_function_codes) {
        if (code == shifted_code) {
            mods.shift = true;
            return key_press(function_key(number), mods, locks);
        }
        ++number;
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyPress> legacy_csi_press(const KeyToken& token, KeyDialect dialect, std::uint8_t locks)
{
    const std::uint8_t final_byte = token.final_byte;
    Modifiers mods = modifiers_from_parameter(token.parameters[1]);
    mods.alt = mods.alt || token.alt;

    if (const PcKey* key = cursor_key_of_final(final_byte)) return key_press(*key, mods, locks);
    if (const PcKey* key = rxvt_arrow(final_byte)) {
        mods.shift = true;
        return key_press(*key, mods, locks);
    }
    switch (final_byte) {
    case 'E':
    case 'G':
        // Keypad 5 without Num Lock: CSI E from xterm and VTE, CSI G from the Linux console.
        return keypad_cursor_press(pc_key("Keypad 5"), mods, locks);
    case 'P':
        // The Linux console sends CSI P for Pause, which has no key text.
        if (dialect == KeyDialect::Standard) return key_press(function_key(1), mods, locks);
        return std::nullopt;
    case 'Q': return key_press(function_key(2), mods, locks);
    case 'R': return key_press(function_key(3), mods, locks);
    case 'S': return key_press(function_key(4), mods, locks);
    case 'Z':
        // Shift+Tab, with Shift held whether the terminal says so or not.
        if (!mods.alt && !mods.ctrl) mods.shift = true;
        return key_press(pc_key("Tab"), mods, locks);
    case 'u':
        // A key without a legacy form; of those only Pause matters, and only with Ctrl.
        if (token.parameters[0] == kitty_pause_code) return key_press(pc_key("Pause"), mods, locks);
        return std::nullopt;
    case '~': break;
    // rxvt-unicode marks Shift, Ctrl and both with the final byte.
    case '$': mods.shift = true; break;
    case '^': mods.ctrl = true; break;
    case '@': mods.shift = mods.ctrl = true; break;
    default:
        // Focus reports (CSI I, CSI O) and anything unknown.
        return std::nullopt;
    }
    return numbered_key(token.parameters[0], mods, locks);
}

namespace {

std::optional<KeyPress> ss3_press(const KeyToken& token, const KeyContext& context)
{
    const std::uint8_t locks = context.locks.flags();
    const std::uint8_t final_byte = token.final_byte;
    // Some terminals put a modifier, alone, between SS3 and the final byte.
    const Parameters& parameters = token.parameters;
    Modifiers mods = modifiers_from_parameter(parameters[1] >= 0 ? parameters[1] : parameters[0]);
    mods.alt = mods.alt || token.alt;
    const bool linux_console = context.dialect == KeyDialect::LinuxConsole;

    if (final_byte >= 'p' && final_byte <= 'y') return keypad_key(keypad_digit_key(final_byte - 'p'), mods, context);
    if (const PcKey* key = cursor_key_of_final(final_byte)) return key_press(*key, mods, locks);
    if (const PcKey* key = rxvt_arrow(final_byte)) {
        mods.ctrl = true;
        return key_press(*key, mods, locks);
    }
    // The keypad's other keys type their character whatever is held.
    const auto keypad_symbol = [locks](const PcKey& key) { return key_press(key, {}, locks); };
    switch (final_byte) {
    case 'E': return keypad_cursor_press(pc_key("Keypad 5"), mods, locks);
    case 'P':
        // The Linux console's Num Lock key, sent in place of switching the lock while the
        // application keypad is on.
        if (linux_console) return key_press(pc_key("Num Lock"), mods, locks);
        return key_press(function_key(1), mods, locks);
    case 'Q': return linux_console ? keypad_symbol(pc_key("Keypad /")) : key_press(function_key(2), mods, locks);
    case 'R': return linux_console ? keypad_symbol(pc_key("Keypad *")) : key_press(function_key(3), mods, locks);
    case 'S': return linux_console ? keypad_symbol(pc_key("Keypad -")) : key_press(function_key(4), mods, locks);
    case 'n': return keypad_key(pc_key("Keypad ."), mods, context);
    case 'M': return keypad_symbol(pc_key("Keypad Enter"));
    case 'j': return keypad_symbol(pc_key("Keypad *"));
    case 'k': return keypad_symbol(pc_key("Keypad +"));
    case 'm': return keypad_symbol(pc_key("Keypad -"));
    case 'o': return keypad_symbol(pc_key("Keypad /"));
    case 'l': return keypad_symbol(linux_console ? pc_key("Keypad +") : pc_key("Keypad ,"));
    case 'X': return keypad_symbol(pc_key("Keypad ="));
    default: return std::nullopt;
    }
}

std::optional<KeyPress> legacy_press(const KeyToken& token, const KeyContext& context)
{
    const std::uint8_t locks = context.locks.flags();
    switch (token.kind) {
    case Kind::Character:
        if (!token.alt) return plain_character(token.code_point, locks);
        // A character from beyond ASCII with Alt has no key text.
        if (token.code_point >= 0x80) return unnamed_key_press({.alt = true}, locks);
        return alt_character(token.code_point, locks);
    case Kind::Csi: return legacy_csi_press(token, context.dialect, locks);
    case Kind::Ss3: return ss3_press(token, context);
    case Kind::LinuxFunction:
        // The Linux console's F1 to F5: CSI [ A to CSI [ E.
        if (token.final_byte < 'A' || token.final_byte > 'E') return std::nullopt;
        return key_press(function_key(token.final_byte - 'A' + 1), {.alt = token.alt}, locks);
    case Kind::LineBreak:
        // The Linux console's Ctrl+Break.
        return key_press(pc_key("Pause"), {.ctrl = true}, locks);
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<Decoded> legacy_unit(const KeyToken& token, const KeyContext& context)
{
    const std::optional<KeyPress> press = legacy_press(token, context);
    if (!press) return std::nullopt;
    return Decoded{{*press}, std::nullopt};
}
