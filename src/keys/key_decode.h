#pragma once
// The key decoder: turns the bytes a terminal sends for key presses into KeyPress values
// as a PC keyboard reports them (key text, scan code, extended mark, shift state). The key
// reader cuts the bytes into tokens; each goes to the unit of the terminal's protocol and,
// where that unit does not know it, to the legacy one (key_protocols.h); a unit gives the
// token's presses and the lock states it brings, and key_rules makes the presses. The
// decoder itself owns the bracketed paste state, the lock states last known, the
// terminal's answers to the start-up queries and the presses decoded but not yet taken.
// Pure logic: time enters only as flush(), which the caller makes once the input has been
// quiet for quiet_timeout().
//
// Three ways of reporting keys are read. The legacy byte sequences, which every terminal
// sends, tell neither the lock states nor (mostly) the keypad from the cursor pad. A
// terminal of the kitty keyboard protocol, once asked, sends every press, repeat and
// release as an event with the key's own identity, the modifiers and the lock states.
// A terminal in win32-input-mode sends every key down and up with its PC scan code, the
// extended mark and the lock states.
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
#include <utility>
#include <vector>

#include "keys/key_dialect.h"
#include "keys/key_reader.h"
#include "keys/pc_keys.h"
#include "keys/key_press.h"

// The dialect of the terminal that TERM names.
KeyDialect key_dialect_for_term(std::string_view term);

// What the terminal said in answer to the start-up queries (the kitty keyboard flags, modes
// 2026 and 9001, and DA1; the backend asks them). The DA1 answer comes last, since
// every terminal answers it and answers in order: once it is in, every other answer the
// terminal was going to give has come.
struct TerminalReplies {
    bool device_attributes = false;    // the DA1 answer came
    bool kitty_keyboard = false;       // a kitty keyboard flags answer came before it
    bool synchronized_output = false;  // mode 2026 is known (set or reset) before it
    bool win32_input = false;          // mode 9001 is known before it
    bool operator==(const TerminalReplies&) const = default;
};

// Where the terminal said its cursor stands, in answer to CSI 6n: CSI row ; column R. A
// number missing or out of place is -1.
struct CursorReport {
    int row = -1;
    int column = -1;
    bool operator==(const CursorReport&) const = default;
};

// The kitty keyboard flags the editor asks for: 1 tells Esc, Alt and Ctrl keys apart from
// byte sequences; 2 marks repeats and releases, so that a release is dropped for certain;
// 4 adds the shifted key and the key of the US layout (Ctrl and Alt with a letter on other
// layouts); 8 sends every key as an event: modifier keys alone, the keypad's keys with
// their own codes whatever Num Lock does, and the lock states with every key; 16 adds the
// text a key types, with the layout, Shift and Caps Lock applied.
inline constexpr int kitty_keyboard_flags = 1 | 2 | 4 | 8 | 16;

// The protocol to use after these answers: kitty's where the terminal has it, else
// win32-input-mode where the terminal knows the mode, else the legacy sequences.
KeyProtocol protocol_for(const TerminalReplies& replies);

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
// A terminal writes a key's sequence in one go, so its bytes come in one read or a
// millisecond apart, even through tmux or ssh; a person pressing Esc and then another
// key takes well over 40 ms, and a delay below 50 ms is not noticed.
inline constexpr std::chrono::milliseconds escape_timeout{40};
// How long a paste may pause before it counts as ended without its end marker, so that
// a lost marker cannot leave every later key read as pasted text.
inline constexpr std::chrono::milliseconds paste_timeout{1000};

// A press of the Num Lock key, which the Linux console sends as ESC O P while its
// application keypad is on.
constexpr bool is_num_lock_key(const KeyPress& press)
{
    return press.kind == KeyPress::Kind::NoText && press.scan_code == pc_scan::num_lock;
}

class KeyDecoder {
public:
    explicit KeyDecoder(KeyDialect dialect = KeyDialect::Standard) : dialect_(dialect) {}

    // With Num Lock known to be on, the keypad in application mode gives digits and every
    // press carries state_num_lock. Under the kitty protocol and win32-input-mode every
    // event brings the lock states itself, and these are overridden. On the Linux console
    // the Num Lock key arrives as a press without key text (is_num_lock_key) and switches
    // the decoder's Num Lock for the keys after it; the console's own lock is the
    // backend's to switch.
    void set_num_lock(bool on) { num_lock_ = on; }
    // With Caps Lock known to be on every press carries state_caps_lock; the terminal
    // itself gives the letters in upper case.
    void set_caps_lock(bool on) { caps_lock_ = on; }

    // From now on the terminal reports keys this way. The legacy sequences are still read
    // under either of the others, since keys typed before the switch come that way.
    void set_protocol(KeyProtocol protocol) { protocol_ = protocol; }

    // The answers to terminal_queries read so far; they never give a press.
    const TerminalReplies& replies() const { return replies_; }

    // The terminal was asked where its cursor stands, after it was placed on `row` (above
    // 1): the first CSI row ; column R on that row is the answer, and any later one on it
    // an answer repeated, neither of them a key. A modified F3 has the same shape but
    // always 1 where the row stands, so it stays a key meanwhile.
    void await_cursor_report(int row)
    {
        report_row_ = row;
        report_awaited_ = true;
    }
    bool cursor_report_awaited() const { return report_awaited_; }
    // The answer, once, when it has come.
    std::optional<CursorReport> take_cursor_report() { return std::exchange(cursor_report_, std::nullopt); }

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

private:
    void take_token(const KeyToken& token);
    void key_token(const KeyToken& token);
    void reply(const KeyToken& token);
    bool cursor_report(const KeyToken& token);
    void emit(std::optional<KeyPress> press);
    std::uint8_t lock_flags() const
    {
        return static_cast<std::uint8_t>((num_lock_ ? state_num_lock : 0) | (caps_lock_ ? state_caps_lock : 0));
    }

    KeyDialect dialect_;
    KeyProtocol protocol_ = KeyProtocol::Legacy;
    TerminalReplies replies_;
    int report_row_ = 0;  // the row of the cursor position asked for; 0 before any
    bool report_awaited_ = false;
    std::optional<CursorReport> cursor_report_;
    bool num_lock_ = false;
    bool caps_lock_ = false;
    KeyReader reader_;
    std::vector<KeyToken> tokens_;  // read from the bytes fed, not yet taken
    bool pasting_ = false;
    bool paste_after_cr_ = false;
    std::deque<KeyPress> presses_;
};
