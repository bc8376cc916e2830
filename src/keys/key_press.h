#pragma once
// One key press as a PC keyboard reports it: what the decoder makes of the terminal's
// bytes and what the console queues.

#include <cstdint>

// Bits of the keyboard's state byte that a press carries, as in the lock-state byte.
inline constexpr std::uint8_t state_right_shift = 0x01;
inline constexpr std::uint8_t state_left_shift = 0x02;
inline constexpr std::uint8_t state_ctrl = 0x04;
inline constexpr std::uint8_t state_alt = 0x08;
inline constexpr std::uint8_t state_num_lock = 0x20;
inline constexpr std::uint8_t state_caps_lock = 0x40;

// One key press as the keyboard reports it.
struct KeyPress {
    enum class Kind : std::uint8_t {
        Key,          // a key with a key text: character, or 0 and the scan code
        NoText,       // a key without key text (a modifier alone, keypad 5 without Num Lock):
                      // it ends a pause and is otherwise passed over
        CtrlBreak,    // never a key text; ends a prompted input or sets break pending
    };
    Kind kind = Kind::Key;
    std::uint8_t character = 0;    // code page 437 byte; 0 for an extended key
    std::uint8_t scan_code = 0;    // PC scan code, 0 where the terminal does not tell
    std::uint8_t shift_flags = 0;  // state_* bits held or locked at the press
    bool extended = false;         // marked extended by the keyboard: the separate cursor pad
    bool operator==(const KeyPress&) const = default;
};
