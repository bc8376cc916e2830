#include "frames/cursor_moves.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "frames/random_screens.h"

namespace {

// A terminal known to show blanks in 0x17 everywhere and "abcdefgh" from row 3, column 1,
// the cursor where each case puts it; it writes in `color`.
ShownScreen shown_screen(std::uint8_t color)
{
    ShownScreen shown;
    shown.cells = filled(' ', 0x17);
    put_text(shown.cells, 3, 1, "abcdefgh", 0x17);
    shown.color = color;
    return shown;
}

}  // namespace

TEST(CursorMoves, TheShortestMoveIsPlannedAndWrittenAsPlanned)
{
    constexpr FrameAbilities plain{};
    constexpr FrameAbilities controls{false, false, false, true};
    struct Case {
        std::string_view name;
        std::optional<Position> cursor;
        Position target;
        FrameAbilities abilities;
        std::uint8_t color;  // the colour the terminal writes in
        std::string_view row_move, column_move;
        std::string bytes;
    };
    const Case cases[] = {
        {"cursor not known", std::nullopt, {5, 10}, controls, 0x17, "CUP", "none", "\x1b[5;10H"},
        {"home, not known", std::nullopt, {1, 1}, plain, 0x17, "CUP", "none", "\x1b[H"},
        {"there already", Position{5, 10}, {5, 10}, controls, 0x17, "none", "none", ""},
        // Over cells the terminal shows in the colour it writes in: the cells again.
        {"over two known cells", Position{3, 4}, {3, 6}, plain, 0x17, "none", "cells again", "de"},
        {"over a cell in another colour", Position{3, 4}, {3, 5}, plain, 0x70, "none", "CUF", "\x1b[C"},
        // Of two as long, the absolute one.
        {"a few right", Position{3, 4}, {3, 9}, plain, 0x17, "none", "CHA", "\x1b[9G"},
        {"a few right, far along", Position{3, 70}, {3, 75}, plain, 0x17, "none", "CUF", "\x1b[5C"},
        {"far left", Position{3, 60}, {3, 4}, plain, 0x17, "none", "CHA", "\x1b[4G"},
        {"to the row's start", Position{3, 60}, {3, 1}, controls, 0x17, "none", "CR", "\r"},
        {"to the row's start, no controls", Position{3, 60}, {3, 1}, plain, 0x17, "none", "CHA", "\x1b[G"},
        {"two back", Position{3, 60}, {3, 58}, controls, 0x17, "none", "BSs", "\b\b"},
        {"two down", Position{5, 10}, {7, 10}, controls, 0x17, "LFs", "none", "\n\n"},
        {"two down, no controls", Position{5, 10}, {7, 10}, plain, 0x17, "VPA", "none", "\x1b[7d"},
        {"two down, far down", Position{15, 10}, {17, 10}, plain, 0x17, "CUD", "none", "\x1b[2B"},
        {"one up", Position{5, 10}, {4, 10}, controls, 0x17, "CUU", "none", "\x1b[A"},
        {"far up", Position{25, 10}, {2, 10}, plain, 0x17, "VPA", "none", "\x1b[2d"},
        // A change of row and column: one CUP, unless the control bytes make it shorter.
        {"down and left, no controls", Position{5, 10}, {6, 1}, plain, 0x17, "CUP", "none", "\x1b[6H"},
        {"down and to the start", Position{5, 10}, {6, 1}, controls, 0x17, "LFs", "CR", "\n\r"},
        {"down and one back", Position{5, 10}, {6, 9}, controls, 0x17, "LFs", "BSs", "\n\b"},
        {"up and far right", Position{9, 2}, {4, 70}, controls, 0x17, "CUP", "none", "\x1b[4;70H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownScreen shown = shown_screen(c.color);
        const MovePlan plan = plan_move(c.cursor, c.target, c.abilities, shown);
        std::string out;
        write_move(out, plan, c.target, shown);
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(plan.length, static_cast<int>(out.size()));
        EXPECT_EQ(move_name(plan.row.move), c.row_move);
        EXPECT_EQ(move_name(plan.column.move), c.column_move);
    }
}
