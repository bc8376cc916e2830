#pragma once
// The backend behind the console: what the console asks of a real terminal or of a
// test script. The console keeps every rule; a backend only shows cells and delivers
// key presses, so it is small enough to fake.

#include <chrono>
#include <optional>
#include <string>

#include "frames/cells.h"
#include "keys/key_press.h"

// A wait for a press: a bounded time, or nullopt for as long as it takes.
using Wait = std::optional<std::chrono::milliseconds>;

class Terminal {
public:
    virtual ~Terminal() = default;

    // Brings the visible screen up to these cells and this cursor. Column 81 (a pending
    // wrap) shows the cursor in column 80.
    virtual void show(const Cells& cells, Position cursor) = 0;

    // The next press, waiting at most `wait` for it; none when the time ran out.
    virtual std::optional<KeyPress> next_press(Wait wait) = 0;

    virtual void bell() = 0;

    // The keyboard lock-state byte (Scroll Lock, Num Lock, Caps Lock, Insert bits); a
    // terminal that cannot reach the keyboard's locks ignores it.
    virtual void set_lock_state(std::uint8_t flags) = 0;

    // Ends the program with exit status 0, the terminal restored as it was found.
    // `last_words` are rows of the final screen, as UTF-8 text, that must stay readable
    // afterwards (the failure's message of a fatal or break stop); empty for a plain quit.
    [[noreturn]] virtual void end_program(const std::string& last_words) = 0;
};
