#pragma once
// The cursor-move planner: the fewest bytes that take the terminal's cursor from where it
// stands to a cell, as a change of row keeping the column, then a move along the row, or
// one absolute move. Along a row, the few unchanged cells in between may be written again
// instead, where the terminal shows them and writes in their colour.

#include <optional>
#include <string>
#include <string_view>

#include "frames/cells.h"
#include "frames/frame_abilities.h"
#include "frames/shown_screen.h"

enum class Move {
    None, Absolute,
    Row, Down, Up, LineFeeds,                                          // to another row
    Column, Right, Left, Rewrite, Return, ReturnRight, Backspaces,     // along the row
};

// The name of a move, as a test or a benchmark prints it.
std::string_view move_name(Move move);

struct MoveStep {
    Move move = Move::None;
    int length = 0;    // its bytes
    int distance = 0;  // rows or columns from where it starts, down or right positive
};

struct MovePlan {
    MoveStep row, column;  // an absolute move is the row step alone
    int length = 0;
};

// The cheapest way from `cursor` (unknown: only an absolute move will do) to `target`.
MovePlan plan_move(const std::optional<Position>& cursor, Position target, const FrameAbilities& abilities,
                   const ShownScreen& shown);

// Writes the planned move's bytes: plan.length of them.
void write_move(std::string& out, const MovePlan& plan, Position target, const ShownScreen& shown);
