#pragma once
// The terminal backend on a real terminal: standard input and output, in raw mode, on the
// alternate screen, with the application keypad, bracketed paste and autowrap off. It owns
// the terminal's modes for the whole run and gives them back on every way out: the end of
// the program, a terminating or crash signal, an uncaught exception. Bytes read become
// presses through the KeyDecoder; cells become bytes through the ScreenEncoder.
//
// At start it asks the terminal what it offers, and acts on the answer whenever it comes,
// without waiting for it: keys typed meanwhile are read as they come. A terminal of the
// kitty keyboard protocol gets its flags pushed, one of win32-input-mode has that mode
// set, and one with synchronized output gets each frame as one update; others keep the
// legacy sequences and plain frames. Frames repeat glyphs only once the terminal has
// shown that it does (terminal/repeat_trial.h). On a Linux virtual console the
// keyboard's locks are read with every input and set by set_lock_state.
//
// The modes, their undo and the signal handlers are the terminal session's
// (terminal_session.h), the Linux console's keyboard is linux_console.h's, and how long
// the key wait sleeps is key_wait.h's; this backend holds what never runs inside a signal
// handler.
//
// Invariants: while the editor runs, every mode it changed has its undo registered, and
// a signal handler restores from a string built beforehand. The screen shown is the last
// one asked for, at the top left, unless the window is smaller than 25x80: then it shows
// a request for a larger window until it is large enough, and the screen is redrawn.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "keys/key_decode.h"
#include "terminal/key_wait.h"
#include "terminal/linux_console.h"
#include "terminal/repeat_trial.h"
#include "frames/screen_encode.h"
#include "console/terminal.h"

// Whether standard input and standard output are both a terminal.
bool standard_streams_are_terminal();

class PosixTerminal final : public Terminal {
public:
    // Takes over the terminal of standard input and output. Only one may exist.
    PosixTerminal();
    ~PosixTerminal() override;
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    void show(const Cells& cells, Position cursor) override;
    std::optional<KeyPress> next_press(Wait wait) override;
    void bell() override;
    void set_lock_state(std::uint8_t flags) override;
    [[noreturn]] void end_program(const std::string& last_words) override;

private:
    // Acts on what the signal handlers noted: a new window size, a return from a stop.
    void take_signals();
    // Once the terminal's answers to the start-up queries are all in, switches to the key
    // protocol and the frames they allow.
    void settle_protocols();
    // Tells the decoder the console keyboard's lock states.
    void take_console_locks();
    // Switches the Linux console's Num Lock for a press of its Num Lock key.
    void follow_num_lock_key(const KeyPress& press);
    void measure_window();
    void redraw();
    void read_input(bool hung_up);
    // What one wait for input brought: a signal or a failure that a retry answers
    // (interrupted), bytes to read, a terminal gone, or anything at all (woken).
    struct InputWait {
        bool interrupted = false;
        bool readable = false;
        bool hung_up = false;
        bool woken = false;
    };
    // Waits at most `timeout` ms (-1: for as long as it takes) for the terminal or a wake.
    InputWait wait_for_input(int timeout);
    // Whether a key went down on the Linux console since `held` (the keys held at the last
    // look), which it updates.
    bool held_key_went_down(std::optional<std::uint8_t>& held);
    // Flushes the decoder's begun sequence once its quiet time is over; true if it did.
    bool flush_if_due(std::optional<KeyWaitClock::time_point> flush_at, KeyWaitClock::time_point now);
    // Writes a bell that no frame took with it; before the key wait sleeps.
    void ring_pending_bell();

    KeyDecoder decoder_;
    ScreenEncoder encoder_;
    RepeatTrial repeat_trial_;
    std::optional<ConsoleKeyboard> console_keyboard_;
    bool alternate_screen_ = true;
    bool protocols_settled_ = false;
    Cells cells_{};
    Position cursor_{};
    bool have_cells_ = false;
    int window_rows_ = 0;
    int window_columns_ = 0;
    bool too_small_ = false;
    std::chrono::steady_clock::time_point last_input_{};
    std::chrono::steady_clock::time_point last_asked_{};  // the last poll of the terminal
    int empty_reads_ = 0;
    bool bell_pending_ = false;
};
