#pragma once
// How the terminal takes its colours, and what it does beyond cursor moves, colours and
// glyphs: each ability lets a frame be shorter, and none of them is assumed.

#include <cstdint>

enum class ColorMode : std::uint8_t {
    Ansi16,     // the terminal's 16 palette colours; exact wherever the palette is VGA's
    TrueColor,  // the VGA colours as RGB, whatever the terminal's palette
};

// A terminal that lacks one of these gets the cells written out instead.
struct FrameAbilities {
    bool erase_in_background = false;  // erased cells take the background colour in force
    bool repeat = false;               // CSI n b repeats the glyph just written n times
    bool scroll_region = false;        // CSI t;b r sets a scroll region; CSI n L, CSI n M
                                       // insert and delete rows inside it
    bool control_moves = false;        // CR, LF and BS move the cursor to the row's start,
                                       // down a row and back a column
    bool operator==(const FrameAbilities&) const = default;
};
