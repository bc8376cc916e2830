#include "frame_bound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "frames/screen_encode.h"
#include "frames/random_screens.h"

namespace {

constexpr FrameAbilities every_ability{true, true, true};

}  // namespace

// Transitions whose cheapest byte sequence is known, each with the reason in its name.
TEST(FrameBound, EqualsTheOptimumWhereItIsKnown)
{
    const Cells blank = filled(' ', 0x17);
    Cells typed = blank;
    put_text(typed, 5, 10, "x");
    Cells pair = blank;
    put_text(pair, 5, 10, "xy");
    Cells stacked = blank;
    put_text(stacked, 5, 10, "x");
    put_text(stacked, 6, 10, "y");
    Cells apart = blank;
    put_text(apart, 3, 10, "x");
    put_text(apart, 20, 50, "y");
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
        // x, then LF and BS under it, y; any other order climbs back for 3 bytes or more.
        {"the next row, a column back", &blank, {5, 10}, &stacked, {6, 11}, every_ability, 12 + 1 + 2 + 1},
        // x, then ESC[20;50H: a VPA and a CHA, or a CUD and a CUF, take 10 bytes.
        {"far rows, far columns", &blank, {3, 10}, &apart, {20, 51}, every_ability, 12 + 1 + 8 + 1},
        // ESC[37;44m ESC[H ESC[J: a colour must be set, and the cursor goes home anyway.
        {"first frame, all blank", nullptr, {1, 1}, &blank, {1, 1}, every_ability, 8 + 3 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame_lower_bound(c.before, c.cursor_before, *c.after, c.cursor_after, c.abilities), c.bound);
    }
}

// The editor's encoder is one encoder using these operations: a frame of it below the
// bound would prove the bound wrong. Random changes of every kind the screens make, on
// every kind of terminal.
TEST(FrameBound, NoFrameOfTheEncoderGoesBelowIt)
{
    // Under the sanitizers the bound runs tens of times slower: fewer frames each.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int random_frames = 6;
#else
    constexpr int random_frames = 25;
#endif
    for (int set = 0; set < 16; ++set) {
        const FrameAbilities abilities{(set & 1) != 0, (set & 2) != 0, (set & 4) != 0, (set & 8) != 0};
        SCOPED_TRACE(set);
        ScreenEncoder encoder{ColorMode::Ansi16, abilities};
        Cells cells = filled(' ', 0x17);
        for (int row = 1; row <= 20; ++row) put_text(cells, row, 1, row_text(row));
        Position cursor{1, 1};
        EXPECT_GE(encoder.frame(cells, cursor).size(), frame_lower_bound(nullptr, {1, 1}, cells, cursor, abilities));
        RandomNumbers random{17 + static_cast<std::uint32_t>(set)};
        for (int frame = 0; frame < random_frames; ++frame) {
            SCOPED_TRACE(frame);
            const Cells old = cells;
            const Position old_cursor = cursor;
            make_random_change(cells, cursor, random);
            move_cursor_at_random(cursor, random);
            const std::size_t bytes = encoder.frame(cells, cursor).size();
            EXPECT_GE(bytes, frame_lower_bound(&old, old_cursor, cells, cursor, abilities));
        }
    }
}
