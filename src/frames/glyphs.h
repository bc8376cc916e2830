#pragma once
// The UTF-8 that a cell's code page 437 byte goes out as: its glyph, never a control code.

#include <array>
#include <cstdint>
#include <string>

#include "frames/cells.h"

struct Glyph {
    std::array<char, 4> bytes;
    std::uint8_t size;
};

// The glyph of every byte of the code page, made once.
const Glyph& glyph_of(Cell cell);

inline void append_glyph(std::string& out, Cell cell)
{
    const Glyph& glyph = glyph_of(cell);
    out.append(glyph.bytes.data(), glyph.size);
}

// A cell that an erase leaves, in the colour in force.
inline bool is_blank(Cell cell) { return cell.character == ' '; }
