#pragma once
// Screens for the frame tests: cells filled alike, text put at a place, rows of list text,
// and random changes of every kind the editor's screens make, from a seeded generator so
// that a failing frame comes back the same on every run.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "frames/cells.h"

inline Cells filled(std::uint8_t character, std::uint8_t color)
{
    Cells cells;
    for (auto& line : cells) line.fill(Cell{character, color});
    return cells;
}

inline void put_text(Cells& cells, int row, int column, std::string_view text, std::uint8_t color = 0x17)
{
    for (std::size_t k = 0; k < text.size(); ++k)
        cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1) + k] =
            Cell{static_cast<std::uint8_t>(text[k]), color};
}

// Letters that neither repeat nor match the row above or below: a row of list text.
inline std::string row_text(int n)
{
    std::string text = "place " + std::to_string(n) + " ";
    std::uint32_t state = static_cast<std::uint32_t>(n) * 2654435761u;
    while (text.size() < 40) {
        state = state * 1664525u + 1013904223u;
        text += static_cast<char>('A' + (state >> 24) % 26);
    }
    return text;
}

// Rows `first` to `last` listing places from `start` on, the rest blank.
inline Cells listed(int first, int last, int start)
{
    Cells cells = filled(' ', 0x17);
    for (int row = first; row <= last; ++row) put_text(cells, row, 1, row_text(start + row - first));
    return cells;
}

struct RandomNumbers {
    std::uint32_t state;
    // A number from 0 to below - 1.
    std::uint32_t next(std::uint32_t below)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

// One change of the screen: a band of rows shifted with new rows coming in, a screen
// cleared to another, a run of one glyph, a character typed at the cursor (which moves
// on), a row blanked from some column on, or single cells anywhere.
inline void make_random_change(Cells& cells, Position& cursor, RandomNumbers& random)
{
    const auto next = [&](std::uint32_t below) { return random.next(below); };
    switch (next(6)) {
    case 0: {
        const int top = 1 + static_cast<int>(next(20));
        const int bottom = std::min(screen_rows, top + 2 + static_cast<int>(next(20)));
        const int shift = (1 + static_cast<int>(next(3))) * (next(2) == 0 ? 1 : -1);
        const Cells old = cells;
        for (int row = top; row <= bottom; ++row) {
            const int source = row + shift;
            if (source >= top && source <= bottom) {
                cells[row - 1] = old[source - 1];
            } else {
                cells[row - 1].fill(Cell{' ', 0x17});
                if (next(2) == 0) put_text(cells, row, 1, row_text(static_cast<int>(next(1000))));
            }
        }
        break;
    }
    case 1:
        cells = filled(' ', next(2) == 0 ? 0x17 : 0x70);
        for (std::uint32_t k = next(6); k > 0; --k)
            put_text(cells, 1 + static_cast<int>(next(25)), 1 + static_cast<int>(next(40)),
                     row_text(static_cast<int>(next(1000))));
        break;
    case 2: {
        const std::uint32_t row = next(screen_rows);
        const std::uint32_t first = next(screen_columns);
        const auto color = static_cast<std::uint8_t>(next(2) == 0 ? 0x17 : next(128));
        const auto character = static_cast<std::uint8_t>(next(2) == 0 ? 0xCD : next(256));
        for (std::uint32_t c = first; c < std::min<std::uint32_t>(first + 1 + next(60), screen_columns); ++c)
            cells[row][c] = Cell{character, color};
        break;
    }
    case 3:
        if (cursor.column <= screen_columns) {
            cells[cursor.row - 1][cursor.column - 1] = Cell{static_cast<std::uint8_t>('A' + next(26)), 0x17};
            ++cursor.column;
        }
        break;
    case 4: {
        const std::uint32_t row = next(screen_rows);
        for (std::uint32_t c = next(screen_columns); c < screen_columns; ++c) cells[row][c] = Cell{' ', 0x17};
        break;
    }
    default:
        for (std::uint32_t k = next(20); k > 0; --k)
            cells[next(screen_rows)][next(screen_columns)] =
                Cell{static_cast<std::uint8_t>(next(256)), static_cast<std::uint8_t>(next(128))};
        break;
    }
}

// One time in three, the cursor to any cell, or to the pending wrap after a row's end.
inline void move_cursor_at_random(Position& cursor, RandomNumbers& random)
{
    if (random.next(3) != 0) return;
    cursor = {static_cast<int>(random.next(screen_rows)) + 1, static_cast<int>(random.next(screen_columns + 1)) + 1};
}
