#pragma once
// The frame plans: the whole ways of bringing the terminal from what it shows to the
// wanted cells that a frame weighs against each other. The plain one paints every row as
// it comes; the others first shift a band of rows, erase the screen or erase its lower
// part, then paint what is left. A frame paints each plan that applies, from what the
// terminal shows, and keeps the shortest; ties go to the earlier plan. A plan whose least
// bytes already reach the shortest so far is ruled out without being painted, which
// changes no frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "frames/cells.h"
#include "frames/frame_abilities.h"
#include "frames/painter.h"
#include "frames/sequences.h"
#include "frames/shown_screen.h"

// What a frame that moves the cursor to the cells it draws adds: the cursor hidden
// meanwhile, and shown again.
inline constexpr std::size_t hide_and_show_length =
    static_cast<std::size_t>(sequence::hide_cursor.length() + sequence::show_cursor.length());

// What the plans of one frame are chosen by, each found once.
struct FrameChange {
    FrameChange(const ShownScreen& before, const Cells& wanted, FrameAbilities abilities);

    const ShownScreen& before;
    const Cells& wanted;
    FrameAbilities abilities;
    std::optional<Band> moved_band;           // rows that a shift puts in place
    std::optional<std::uint8_t> erase_color;  // where erasing is worth a look: the blanks' colour
    std::optional<Band> erased_band;          // rows worth clearing by deleting them
    std::array<int, 2> erase_below_rows{};    // rows to erase the screen below from; 0 for none
    // For each row: the runs of one glyph but a blank that it holds. Each takes a byte at
    // least where it must be written.
    std::array<int, screen_rows> glyph_runs{};
    // The runs of one cell that the terminal does not show in full, and the stretches of
    // such runs side by side: the cursor needs a move of a byte at least to each stretch
    // but the first.
    int changed_runs = 0;
    int changed_stretches = 0;

    // The glyph runs of rows `first` to `last`.
    std::size_t glyph_runs_in(int first, int last) const;

private:
    void tally_changes(const std::array<std::uint16_t, screen_columns>& line,
                       const std::array<bool, screen_columns>& marks, int& changed);
};
struct FramePlan {
    std::string_view name;
    bool (*applies)(const FrameChange&);
    void (*draw)(Painter&, const FrameChange&);
    // No frame of the plan is shorter: the bytes that its first step and the cells it
    // leaves to write must take, the cursor's hiding and showing included.
    std::size_t (*least_bytes)(const FrameChange&);
};

extern const std::array<FramePlan, 7> frame_plans;

// The plan of a first frame, or of one after the terminal's screen became unknown.
inline constexpr std::string_view first_frame_plan = "whole screen";

// The colour of most blank cells: the one a whole-screen erase should leave.
std::optional<std::uint8_t> commonest_blank_color(const Cells& cells);
