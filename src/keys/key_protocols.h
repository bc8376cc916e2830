#pragma once
// The three ways terminals report keys, one unit each, all of one shape: a token in, and
// either nothing (the token is not of that protocol) or its presses and the lock states it
// brings. The decoder asks the unit of the terminal's protocol, then the legacy one, since
// the other protocols keep legacy forms for some keys and keys typed before the switch
// come that way. A unit says which PC key, with which modifiers, pad and locks, a token
// means; the modifier rules themselves are key_rules'.
//
//   key_legacy.cpp  the byte sequences every terminal sends
//   key_kitty.cpp   the kitty keyboard protocol's CSI ... u events and their legacy forms
//   key_win32.cpp   win32-input-mode's CSI ... _ events

#include <cstdint>
#include <optional>

#include "keys/key_dialect.h"
#include "keys/key_press.h"
#include "keys/key_reader.h"
#include "keys/key_rules.h"

// The states of the locks whose bits a press carries.
struct LockStates {
    bool num_lock = false;
    bool caps_lock = false;
    std::uint8_t flags() const
    {
        return static_cast<std::uint8_t>((num_lock ? state_num_lock : 0) | (caps_lock ? state_caps_lock : 0));
    }
};

// What a unit is told besides the token: the terminal's dialect and the lock states last
// known, which go with every press of a token that brings none.
struct KeyContext {
    KeyDialect dialect = KeyDialect::Standard;
    LockStates locks;
};

// What a unit makes of a token of its protocol.
struct Decoded {
    Presses presses;                  // none for a release, a key up, a key that is no press
    std::optional<LockStates> locks;  // the lock states the token brings, where it brings them
};

using ProtocolUnit = std::optional<Decoded> (*)(const KeyToken& token, const KeyContext& context);

// A character, a CSI, SS3 or Linux console function key sequence, or a break on the line;
// it brings no lock states. Nothing for a token that is no key.
std::optional<Decoded> legacy_unit(const KeyToken& token, const KeyContext& context);
// The kitty protocol's key events, CSI code...u and the legacy forms with the event type
// (CSI 1;mods:event A and the like), each bringing the lock states.
std::optional<Decoded> kitty_unit(const KeyToken& token, const KeyContext& context);
// win32-input-mode's events, CSI Vk;Sc;Uc;Kd;Cs;Rc _, every key down and up, each bringing
// the lock states.
std::optional<Decoded> win32_unit(const KeyToken& token, const KeyContext& context);

// The key a legacy CSI sequence names, with xterm's modifier parameter: the table of those
// sequences, which the kitty protocol's legacy forms read as well.
std::optional<KeyPress> legacy_csi_press(const KeyToken& token, KeyDialect dialect, std::uint8_t locks);

// The kitty protocol's code of the Pause key, which some terminals send unasked.
inline constexpr int kitty_pause_code = 57362;
