#pragma once
// A scripted terminal for headless tests: presses come from a script, time is a virtual
// clock that waits advance at once, and what the console showed stays readable.

#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/terminal.h"

// Thrown when the program ends (by end_program) or when the script is spent while the
// program waits for a key, so that no test hangs.
struct ProgramEnded {
    bool by_program = false;
};

struct ScriptedPress {
    KeyPress press;
    // Virtual time between the arrival of the press before it (or the start) and this one.
    std::chrono::milliseconds delay{0};
};

using Script = std::vector<ScriptedPress>;

inline KeyPress character_press(char c)
{
    return KeyPress{KeyPress::Kind::Key, static_cast<std::uint8_t>(c), 0, 0, false};
}

// The presses of the cursor-pad key, function key or other extended key whose key text
// is 0 and `scan_code`.
inline KeyPress extended_press(std::uint8_t scan_code, std::uint8_t shift_flags = 0)
{
    return KeyPress{KeyPress::Kind::Key, 0, scan_code, shift_flags, true};
}

// A press of a numeric keypad key, never marked extended: `character` 0 for its cursor
// function (Num Lock off), or the digit it types (Num Lock on, with state_num_lock).
inline KeyPress keypad_press(std::uint8_t scan_code, char character = 0, std::uint8_t shift_flags = 0)
{
    return KeyPress{KeyPress::Kind::Key, static_cast<std::uint8_t>(character), scan_code, shift_flags, false};
}

inline KeyPress ctrl_break_press() { return KeyPress{KeyPress::Kind::CtrlBreak, 0, 0, 0, false}; }
inline KeyPress shift_alone_press() { return KeyPress{KeyPress::Kind::NoText, 0, 42, state_left_shift, false}; }

// A script from pieces: a text types its characters one by one; a two-byte key text
// starting with 0 presses that extended key; a KeyPress or ScriptedPress goes as it is.
struct ScriptPiece {
    ScriptPiece(std::string_view text) { add_text(text); }
    ScriptPiece(const char* text) { add_text(text); }
    ScriptPiece(const std::string& text) { add_text(text); }
    ScriptPiece(KeyPress press) { presses.push_back({press}); }
    ScriptPiece(ScriptedPress press) { presses.push_back(press); }

    void add_text(std::string_view text)
    {
        if (text.size() == 2 && text[0] == '\0') {
            presses.push_back({extended_press(static_cast<std::uint8_t>(text[1]))});
            return;
        }
        for (const char c : text) presses.push_back({character_press(c)});
    }
    Script presses;
};

inline Script keys(std::initializer_list<ScriptPiece> pieces)
{
    Script script;
    for (const auto& piece : pieces) script.insert(script.end(), piece.presses.begin(), piece.presses.end());
    return script;
}

template <typename... Pieces>
Script keys(Pieces... pieces)
{
    return keys({ScriptPiece(pieces)...});
}

inline ScriptedPress after(std::chrono::milliseconds delay, KeyPress press) { return {press, delay}; }

class FakeTerminal : public Terminal {
public:
    explicit FakeTerminal(Script script = {}) : script_(script.begin(), script.end()) {}

    void show(const Cells& cells, Position cursor) override
    {
        shown = cells;
        shown_cursor = cursor;
        ++shows;
    }

    std::optional<KeyPress> next_press(Wait wait) override
    {
        ++next_press_calls;
        if (on_next_press) on_next_press();
        if (script_.empty()) {
            if (!wait) throw ProgramEnded{false};
            now += *wait;
            return std::nullopt;
        }
        const auto arrival = last_arrival_ + script_.front().delay;
        if (arrival > now) {
            if (wait && arrival > now + *wait) {
                now += *wait;
                return std::nullopt;
            }
            now = arrival;
        }
        last_arrival_ = arrival;
        const KeyPress press = script_.front().press;
        script_.pop_front();
        return press;
    }

    void bell() override { ++bells; }
    void set_lock_state(std::uint8_t flags) override { lock_states.push_back(flags); }

    [[noreturn]] void end_program(const std::string& words) override
    {
        ended = true;
        last_words = words;
        throw ProgramEnded{true};
    }

    // Adds presses to the end of the script, arriving after those already in it.
    void add(const Script& more) { script_.insert(script_.end(), more.begin(), more.end()); }
    std::size_t presses_left() const { return script_.size(); }

    // A press made at this moment, ahead of the rest of the script, whose delays then
    // count from now. Called from on_next_press, the press arrives with that very call:
    // this is how a test presses a key while the program is busy between two waits.
    void press_now(KeyPress press)
    {
        last_arrival_ = now;
        script_.push_front({press});
    }

    // Runs at the start of every next_press call, before the script is looked at.
    std::function<void()> on_next_press;
    int next_press_calls = 0;

    std::chrono::milliseconds now{0};
    int bells = 0;
    int shows = 0;
    std::vector<std::uint8_t> lock_states;
    Cells shown{};
    Position shown_cursor{};
    bool ended = false;
    std::string last_words;

private:
    std::deque<ScriptedPress> script_;
    std::chrono::milliseconds last_arrival_{0};
};

struct FakeConsole {
    explicit FakeConsole(Script script = {}) : terminal(std::move(script)) {}
    FakeTerminal terminal;
    Console con{terminal};
};

// Rows first..last of the console's cells as UTF-8, trailing blanks trimmed.
inline std::string rows(const Console& con, int first, int last) { return screen_rows_text(con, first, last); }
inline std::string row(const Console& con, int r) { return screen_rows_text(con, r, r); }
inline Position cursor(const Console& con) { return con.cursor; }

// Puts the row number's letter (A for row 1) in column 1 of every row, so scrolling shows.
inline void label_rows(Console& con)
{
    for (int r = 1; r <= screen_rows; ++r) {
        move_cursor(con, r, 1);
        print_text(con, std::string(1, static_cast<char>('A' + r - 1)), LineEnd::No);
    }
}
