#pragma once
// A terminal for the fuzz targets: it shows nothing, hands out the presses it was given,
// and turns the end of the program, or a wait past the last press, into an exception that
// the target catches.

#include <deque>

#include "console/terminal.h"

struct FuzzProgramEnded {};

class FuzzTerminal : public Terminal {
public:
    void show(const Cells&, Position) override {}
    std::optional<KeyPress> next_press(Wait wait) override
    {
        if (!presses.empty()) {
            const KeyPress press = presses.front();
            presses.pop_front();
            return press;
        }
        if (!wait) throw FuzzProgramEnded{};
        return std::nullopt;
    }
    void bell() override {}
    void set_lock_state(std::uint8_t) override {}
    [[noreturn]] void end_program(const std::string&) override { throw FuzzProgramEnded{}; }

    std::deque<KeyPress> presses;
};
