#pragma once
// The text screen as cells: what the console keeps and what a frame brings the terminal
// up to. Rows and columns count from 1, as on screen.

#include <array>
#include <cstdint>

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
