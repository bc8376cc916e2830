#include "frame_bound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr FrameAbilities every_ability{true, true, true};

Cells filled(std::uint8_t character, std::uint8_t color)
{
    Cells cells;
    for (auto& line : cells) line.fill(Cell{character, color});
    return cells;
}

void put_text(Cells& cells, int row, int column, std::string_view text, std::uint8_t color = 0x17)
{
    for (std::size_t k = 0; k < text.size(); ++k)
        cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1) + k] =
            Cell{static_cast<std::uint8_t>(text[k]), color};
}

}  // namespace

// Transitions whose cheapest byte sequence is known, each with the reason in its name.
TEST(FrameBound, EqualsTheOptimumWhereItIsKnown)
{
    const Cells blank = filled(' ', 0x17);
    Cells typed = blank;
    put_text(typed, 5, 10, "x");
    Cells pair = blank;
    put_text(pair, 5, 10, "xy");
    struct Case {
        std::string_view name;
        const Cells* before;
        Position cursor_before;
        const Cells* after;
        Position cursor_after;
        FrameAbilities abilities;
        std::size_t bound;
    };
    const Case cases[] = {
        {"nothing changes", &blank, {3, 4}, &blank, {3, 4}, {}, 0},
        // ESC[24;59H: down 23 rows and right 58 columns cost 5 bytes each any other way.
        {"cursor moved far", &blank, {1, 1}, &blank, {24, 59}, {}, 8},
        {"cursor moved to the row's start: CR", &blank, {7, 30}, &blank, {7, 1}, {}, 1},
        {"pending wrap shows in column 80", &blank, {7, 81}, &blank, {7, 80}, every_ability, 0},
        {"one cell where the cursor stands: the glyph", &blank, {5, 10}, &typed, {5, 11}, every_ability, 1},
        // Hide, ESC[5;10H, the glyph, ESC[H, show.
        {"one cell elsewhere", &blank, {1, 1}, &typed, {1, 1}, every_ability, 6 + 7 + 1 + 3 + 6},
        {"two cells, the cursor after them", &blank, {1, 1}, &pair, {5, 12}, {}, 6 + 7 + 2 + 6},
        // ESC[37;44m ESC[H ESC[J: a colour must be set, and the cursor goes home anyway.
        {"first frame, all blank", nullptr, {1, 1}, &blank, {1, 1}, every_ability, 8 + 3 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame_lower_bound(c.before, c.cursor_before, *c.after, c.cursor_after, c.abilities), c.bound);
    }
}
