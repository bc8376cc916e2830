#pragma once
// The backend behind the console: what the console asks of a real terminal or of a
// test script. The console keeps every rule; a backend only shows cells and delivers
// key presses, so it is small enough to fake.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

// One character cell of the text screen: a code page 437 byte and its colour byte
// (background * 16 + foreground).
struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t color = 0x07;
    bool operator==(const Cell&) const = default;
};

// Rows and columns count from 1, as on screen; cells[row - 1][column - 1].
using Cells = std::array<std::array<Cell, screen_columns>, screen_rows>;

struct Position {
    int row = 1;
    int column = 1;
    bool operator==(const Position&) const = default;
};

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
