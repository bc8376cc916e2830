#pragma once
// The key decoder: turns the bytes a terminal sends for key presses into KeyPress values
// as a PC keyboard reports them (key text, scan code, extended mark, shift state). It owns
// the bytes of an unfinished escape sequence or UTF-8 character, the bracketed paste state
// and the presses decoded but not yet taken. Pure logic: time enters only as flush(),
// which the caller makes once the input has been quiet for quiet_timeout().
//
// Invariants: an unfinished sequence never holds more than max_sequence_length bytes (a
// longer one is consumed to its end and dropped whole); every press taken is one a PC
// keyboard could make; inside a paste only printable characters, Enter and Tab come out.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"

// Where two kinds of terminal send the same bytes for different keys.
enum class KeyDialect : std::uint8_t {
    Standard,      // xterm, VTE, tmux, screen, rxvt-unicode: SS3 P Q R S are F1 to F4
    LinuxConsole,  // SS3 Q R S are the keypad's / * -, SS3 P its Num Lock, CSI P Pause
};

// The dialect of the terminal that TERM names.
KeyDialect key_dialect_for_term(std::string_view term);

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
// A terminal writes a key's sequence in one go, so its bytes come in one read or a
// millisecond apart, even through tmux or ssh; a person pressing Esc and then another
// key takes well over 40 ms, and a delay below 50 ms is not noticed.
inline constexpr std::chrono::milliseconds escape_timeout{40};
// How long a paste may pause before it counts as ended without its end marker, so that
// a lost marker cannot leave every later key read as pasted text.
inline constexpr std::chrono::milliseconds paste_timeout{1000};
// Parameter and intermediate bytes kept for one sequence; no key's sequence comes near.
inline constexpr std::size_t max_sequence_length = 32;

class KeyDecoder {
public:
    explicit KeyDecoder(KeyDialect dialect = KeyDialect::Standard) : dialect_(dialect) {}

    // With Num Lock known to be on, the keypad in application mode gives digits and every
    // press carries state_num_lock.
    void set_num_lock(bool on) { num_lock_ = on; }

    // Bytes as read from the terminal, in any pieces.
    void feed(std::string_view bytes);

    // How long the input may stay quiet before flush() is due: while a lone ESC waits,
    // and inside a paste. None when the decoder can wait for the next byte for ever.
    std::optional<std::chrono::milliseconds> quiet_timeout() const;
    // The input stayed quiet for quiet_timeout(): a lone ESC is the Esc key, and a paste
    // without its end marker ends.
    void flush();

    // The oldest press decoded and not yet taken.
    std::optional<KeyPress> take();
    bool has_press() const { return !presses_.empty(); }

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,        // ESC seen
        EscapeEscape,  // ESC ESC seen: the Esc key, or Alt with a key's sequence
        Csi,           // ESC [ and parameters
        CsiBracket,    // ESC [ [: the Linux console's F1 to F5
        Ss3,           // ESC O and parameters
        Utf8,          // the lead byte and some continuation bytes of a character
        BreakMark,     // FF: the start of FF 00 00, a break on the line, or FF FF
        BreakMarkZero, // FF 00
    };

    void feed_byte(std::uint8_t byte);
    void ground(std::uint8_t byte);
    void escape(std::uint8_t byte);
    void alt_key(std::uint8_t byte);
    void utf8(std::uint8_t byte);
    void sequence_byte(std::uint8_t byte);
    void csi_final(std::uint8_t final_byte);
    void ss3_final(std::uint8_t final_byte);
    void bracket_final(std::uint8_t final_byte);
    void finish_character(char32_t code_point);

    void emit(KeyPress press);
    std::uint8_t lock_flags() const { return num_lock_ ? state_num_lock : 0; }
    void to_ground();

    KeyDialect dialect_;
    bool num_lock_ = false;
    State state_ = State::Ground;
    bool alt_ = false;  // the sequence or character being read came after an extra ESC
    std::string sequence_;
    bool overflow_ = false;
    char32_t code_point_ = 0;
    int continuation_left_ = 0;
    std::uint8_t lead_ = 0;
    bool pasting_ = false;
    bool paste_after_cr_ = false;
    std::deque<KeyPress> presses_;
};
