#pragma once
// The lock flags of a Linux virtual console's keyboard beside the PC's lock-state byte.
// The console keeps Scroll Lock, Num Lock and Caps Lock as flags (bits 0 to 2 of what its
// KDGKBLED ioctl gives and KDSKBLED takes, with the flags a reset brings back in bits 4
// to 6); the lock-state byte has them in bits 4, 5 and 6, beside Insert and the held
// Shift, Ctrl and Alt keys, which the console has no flag for.

#include <cstdint>

#include "keys/key_press.h"

inline constexpr std::uint8_t state_scroll_lock = 0x10;

inline constexpr std::uint8_t console_scroll_lock = 0x01;
inline constexpr std::uint8_t console_num_lock = 0x02;
inline constexpr std::uint8_t console_caps_lock = 0x04;
// The flags a reset of the console brings back.
inline constexpr std::uint8_t console_default_flags = 0x70;
// For KDSETLED: any value above 7 makes the console's lights follow its lock flags again.
inline constexpr unsigned long console_lights_follow_flags = 0xFF;

// The value for KDSKBLED that sets the locks as the lock-state byte has them and keeps the
// reset flags of `current` (what KDGKBLED gave).
constexpr std::uint8_t console_lock_flags(std::uint8_t lock_state, std::uint8_t current)
{
    return static_cast<std::uint8_t>((current & console_default_flags) |
                                     ((lock_state & state_scroll_lock) ? console_scroll_lock : 0) |
                                     ((lock_state & state_num_lock) ? console_num_lock : 0) |
                                     ((lock_state & state_caps_lock) ? console_caps_lock : 0));
}

// The lock-state bits of the console's lock flags.
constexpr std::uint8_t lock_state_of_console(std::uint8_t flags)
{
    return static_cast<std::uint8_t>(((flags & console_scroll_lock) ? state_scroll_lock : 0) |
                                     ((flags & console_num_lock) ? state_num_lock : 0) |
                                     ((flags & console_caps_lock) ? state_caps_lock : 0));
}

// The keys held, as the console's TIOCLINUX shift-state request gives them: Shift, AltGr,
// Ctrl and Alt, then the left and right Shift and Ctrl apart. A bit that comes on between
// two looks is a press.
constexpr bool held_key_pressed(std::uint8_t held_before, std::uint8_t held_now)
{
    return (held_now & ~held_before) != 0;
}
