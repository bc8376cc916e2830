#pragma once
// The key presses that the decoder tests expect, built in one line each, shown field by
// field when a comparison fails, and looked for and collected in a decoder.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_decode.h"
#include "keys/key_press.h"

inline void PrintTo(const KeyPress& press, std::ostream* out)
{
    *out << "{kind " << static_cast<int>(press.kind) << ", character " << static_cast<int>(press.character)
         << ", scan " << static_cast<int>(press.scan_code) << ", flags " << static_cast<int>(press.shift_flags)
         << (press.extended ? ", extended}" : "}");
}

namespace decoder_test {

using Kind = KeyPress::Kind;
using Presses = std::vector<KeyPress>;

inline constexpr std::uint8_t shift = state_left_shift;
inline constexpr std::uint8_t ctrl = state_ctrl;
inline constexpr std::uint8_t alt = state_alt;
inline constexpr std::uint8_t num = state_num_lock;
inline constexpr std::uint8_t caps = state_caps_lock;

inline KeyPress chr(char c, std::uint8_t flags = 0) { return {Kind::Key, static_cast<std::uint8_t>(c), 0, flags, false}; }
// A key of the separate cursor pad.
inline KeyPress pad(std::uint8_t code, std::uint8_t flags = 0) { return {Kind::Key, 0, code, flags, true}; }
// A key without character that the keyboard does not mark extended: function keys, Alt
// with a letter, the numeric keypad's cursor keys.
inline KeyPress plain(std::uint8_t code, std::uint8_t flags = 0) { return {Kind::Key, 0, code, flags, false}; }
// A keypad key that types its character, never marked extended.
inline KeyPress keypad(char c, std::uint8_t code, std::uint8_t flags = 0)
{
    return {Kind::Key, static_cast<std::uint8_t>(c), code, flags, false};
}
inline KeyPress none(std::uint8_t code, std::uint8_t flags, bool extended)
{
    return {Kind::NoText, 0, code, flags, extended};
}
inline KeyPress brk(std::uint8_t flags = ctrl) { return {Kind::CtrlBreak, 0, 0, flags, false}; }

// Whether a press is decoded and not yet taken; the decoder keeps it.
inline bool has_press(const KeyDecoder& decoder)
{
    KeyDecoder copy = decoder;
    return copy.take().has_value();
}

inline Presses take_all(KeyDecoder& decoder)
{
    Presses presses;
    while (const auto press = decoder.take()) presses.push_back(*press);
    return presses;
}

// Bytes as a case's name: ESC and the other control bytes spelled out.
inline std::string printable(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1B) {
            out += "ESC ";
        } else if (byte < 0x20 || byte >= 0x7F) {
            constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace decoder_test
