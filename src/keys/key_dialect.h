#pragma once
// How a terminal reports keys: the dialect of its legacy byte sequences and the protocol
// it was switched to. Both the decoder and its protocol units are told these.

#include <cstdint>

// Where two kinds of terminal send the same bytes for different keys.
enum class KeyDialect : std::uint8_t {
    Standard,      // xterm, VTE, tmux, screen, rxvt-unicode: SS3 P Q R S are F1 to F4
    LinuxConsole,  // SS3 Q R S are the keypad's / * -, SS3 P its Num Lock, CSI P Pause
};

// How the terminal reports keys: chosen from its answers to the start-up queries.
enum class KeyProtocol : std::uint8_t {
    Legacy,  // byte sequences only; the lock states are those set_num_lock and set_caps_lock give
    Kitty,   // CSI code;mods:event;text u events and their legacy forms, each with the lock states
    Win32,   // CSI Vk;Sc;Uc;Kd;Cs;Rc _ for every key down and up
};
