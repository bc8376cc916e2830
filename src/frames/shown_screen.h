#pragma once
// What the terminal is known to show, cell by cell, as the frames have left it. A cell
// whose content is unknown (erased to the terminal's own colours, or never written) is
// never taken as already right.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "frames/cells.h"

inline std::size_t index(int row_or_column) { return static_cast<std::size_t>(row_or_column - 1); }

struct ShownScreen {
    Cells cells{};
    std::array<std::array<bool, screen_columns>, screen_rows> unknown{};
    std::optional<std::uint8_t> color;  // the colour the terminal writes in, when known
    std::optional<Position> at;         // the terminal's cursor, when known

    Cell cell(int row, int column) const { return cells[index(row)][index(column)]; }
    bool known(int row, int column) const { return !unknown[index(row)][index(column)]; }
    // Whether the terminal shows this cell already.
    bool shows(int row, int column, Cell wanted) const { return known(row, column) && cell(row, column) == wanted; }
};
