#pragma once
// A terminal for the fuzz targets: it shows nothing, has no keys, and turns the end of
// the program into an exception that the target catches.

#include "console/terminal.h"

struct FuzzProgramEnded {};

class FuzzTerminal : public Terminal {
public:
    void show(const Cells&, Position) override {}
    std::optional<KeyPress> next_press(Wait wait) override
    {
        if (!wait) throw FuzzProgramEnded{};
        return std::nullopt;
    }
    void bell() override {}
    void set_lock_state(std::uint8_t) override {}
    [[noreturn]] void end_program(const std::string&) override { throw FuzzProgramEnded{}; }
};
