#include "frames/frame_plans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frames/random_screens.h"
#include "frames/screen_encode.h"

namespace {

// What painting one plan from what the terminal shows gives: the frame's bytes, hidden
// and shown as the encoder wraps them, and the record after it.
struct Painted {
    std::string bytes;
    ShownScreen shown;
};

Painted paint_plan(const FramePlan& plan, const FrameChange& change, Position cursor)
{
    Painted painted{{}, change.before};
    std::string out;
    Painter painter{painted.shown, out, ColorMode::Ansi16, change.abilities, change.wanted};
    plan.draw(painter, change);
    painter.move_to({cursor.row, std::min(cursor.column, screen_columns)});
    painted.bytes = painter.journey ? "\x1b[?25l" + out + "\x1b[?25h" : out;
    return painted;
}


// The record of a first frame, which draws the whole screen: erased in the commonest
// blank's colour where the terminal erases in it, else in its own.
ShownScreen after_first_frame(const Cells& cells, Position cursor, FrameAbilities abilities)
{
    ShownScreen shown;
    for (auto& line : shown.unknown) line.fill(true);
    std::string out;
    Painter painter{shown, out, ColorMode::Ansi16, abilities, cells};
    if (abilities.erase_in_background) painter.erase_all(commonest_blank_color(cells));
    painter.paint();
    painter.move_to(cursor);
    return shown;
}

}  // namespace

// Every plan painted in the list's order, the first of the shortest kept: the frame the
// encoder must give, whatever it leaves unpainted. And no plan comes out shorter than
// the least bytes it may be ruled out by.
TEST(FramePlans, TheEncoderKeepsTheFirstShortestPlanAndNoneBeatsItsLeastBytes)
{
    for (int set = 0; set < 16; ++set) {
        const FrameAbilities abilities{(set & 1) != 0, (set & 2) != 0, (set & 4) != 0, (set & 8) != 0};
        SCOPED_TRACE(set);
        ScreenEncoder encoder{ColorMode::Ansi16, abilities};
        Cells cells = listed(1, 20, 1);
        Position cursor{1, 1};
        encoder.frame(cells, cursor);
        EXPECT_EQ(encoder.last_plan(), first_frame_plan);
        ShownScreen shown = after_first_frame(cells, cursor, abilities);
        RandomNumbers random{31 + static_cast<std::uint32_t>(set)};
        for (int frame = 0; frame < 40; ++frame) {
            SCOPED_TRACE(frame);
            make_random_change(cells, cursor, random);
            move_cursor_at_random(cursor, random);
            const FrameChange change{shown, cells, abilities};
            std::optional<Painted> best;
            std::string_view best_plan;
            for (const FramePlan& plan : frame_plans) {
                if (!plan.applies(change)) continue;
                Painted painted = paint_plan(plan, change, cursor);
                EXPECT_GE(painted.bytes.size(), plan.least_bytes(change)) << plan.name;
                if (best && painted.bytes.size() >= best->bytes.size()) continue;
                best = std::move(painted);
                best_plan = plan.name;
            }
            ASSERT_TRUE(best);
            EXPECT_EQ(encoder.frame(cells, cursor), best->bytes);
            EXPECT_EQ(encoder.last_plan(), best_plan);
            shown = best->shown;
        }
    }
}

// The plan that wins each of the common changes, by name.
TEST(FramePlans, TheWinningPlanIsNamed)
{
    constexpr FrameAbilities every_ability{true, true, true};
    Cells typed = filled(' ', 0x17);
    put_text(typed, 5, 10, "A");
    Cells cleared = filled(' ', 0x17);
    put_text(cleared, 12, 5, "hello");
    Cells kept_ends = listed(1, 25, 1);
    for (int row = 5; row <= 21; ++row) put_text(kept_ends, row, 1, std::string(screen_columns, ' '));
    struct Case {
        std::string_view name;
        Cells before, after;
        std::string_view plan;
    };
    const Case cases[] = {
        {"nothing changed", listed(1, 20, 1), listed(1, 20, 1), "cells"},
        {"typed character", filled(' ', 0x17), typed, "cells"},
        {"list moved up one row", listed(1, 20, 1), listed(1, 20, 2), "moved band"},
        {"screen cleared to another", listed(1, 25, 1), cleared, "erase all"},
        {"lower rows cleared", listed(1, 25, 1), listed(1, 4, 1), "erase below"},
        {"band of rows cleared", listed(1, 25, 1), kept_ends, "erased band, its last row up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenEncoder encoder{ColorMode::Ansi16, every_ability};
        encoder.frame(c.before, {1, 1});
        encoder.frame(c.after, {1, 1});
        EXPECT_EQ(encoder.last_plan(), c.plan);
    }
}
