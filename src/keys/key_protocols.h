#pragma once
// The three ways terminals report keys, one unit each: which PC key, with which modifiers,
// pad and locks, a token means. The modifier rules themselves are key_rules'.
//
//   key_legacy.cpp  the byte sequences every terminal sends
//   key_kitty.cpp   the kitty keyboard protocol's CSI ... u events
//   key_win32.cpp   win32-input-mode's CSI ... _ events

#include <cstdint>
#include <optional>
#include <vector>

#include "keys/key_decode.h"
#include "keys/key_reader.h"
#include "keys/key_press.h"

using Presses = std::vector<KeyPress>;

// What the legacy sequences need to know besides the token.
struct LegacyContext {
    KeyDialect dialect = KeyDialect::Standard;
    bool kitty = false;     // the kitty protocol is on: CSI P is F1 whatever the dialect
    bool num_lock = false;  // the keypad in application mode gives digits
    std::uint8_t locks = 0;
};

// A character, a CSI, SS3 or Linux console function key sequence, or a break on the line.
std::optional<KeyPress> legacy_press(const KeyToken& token, const LegacyContext& context);

// The lock states an event brings.
struct LockStates {
    bool num_lock = false;
    bool caps_lock = false;
};

// The kitty protocol's key events: CSI code...u and the legacy forms with the event type
// (CSI 1;mods:event A and the like), whose final bytes these are.
bool is_kitty_event(std::uint8_t final_byte);
LockStates kitty_locks(const Parameters& parameters);
bool is_kitty_release(const Parameters& parameters);
// The presses of a CSI code:shifted:base ; mods:event ; text u press or repeat.
Presses kitty_presses(const Parameters& parameters, std::uint8_t locks);
// The kitty protocol's code of the Pause key, which some terminals send unasked.
inline constexpr int kitty_pause_code = 57362;

// win32-input-mode's events: CSI Vk;Sc;Uc;Kd;Cs;Rc _, every key down and up.
inline constexpr std::uint8_t win32_final = '_';
LockStates win32_locks(const Parameters& parameters);
// The presses of a key down, its repeat count times; none for a key up.
Presses win32_presses(const Parameters& parameters, std::uint8_t locks);
