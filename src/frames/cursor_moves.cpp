#include "frames/cursor_moves.h"

#include <cstdlib>

#include "frames/glyphs.h"
#include "frames/sequences.h"

namespace {

// At most this many unchanged cells are looked at for writing again: a move along the row
// costs no more than a few bytes.
constexpr int most_cells_rewritten = 3;

// This step instead, where it is shorter.
void take_if_shorter(MoveStep& best, Move other, int other_length)
{
    if (other_length < best.length) {
        best.move = other;
        best.length = other_length;
    }
}

MoveStep plan_down_or_up(int from, int to, const FrameAbilities& abilities)
{
    const int distance = to - from;
    MoveStep best{Move::Row, sequence::cursor_row.length(to), distance};
    if (distance > 0) {
        take_if_shorter(best, Move::Down, sequence::cursor_down.length(distance));
    } else {
        take_if_shorter(best, Move::Up, sequence::cursor_up.length(-distance));
    }
    // Each LF goes from a row above `to`: never from the bottom row, nor from the bottom
    // of a scroll region, so it moves and never scrolls.
    if (abilities.control_moves && distance > 0)
        take_if_shorter(best, Move::LineFeeds, distance * sequence::line_feed.length());
    return best;
}

// The bytes of the unchanged cells from `from` up to `to` written again; none where one
// of them is not known or not in the colour the terminal writes in.
std::optional<int> rewrite_length(const ShownScreen& shown, int row, int from, int to)
{
    int length = 0;
    for (int column = from; column < to; ++column) {
        const Cell cell = shown.cell(row, column);
        if (!shown.known(row, column) || shown.color != cell.color) return std::nullopt;
        length += glyph_of(cell).size;
    }
    return length;
}

MoveStep plan_along(int row, int from, int to, const FrameAbilities& abilities, const ShownScreen& shown)
{
    const int distance = to - from;
    MoveStep best{Move::Column, sequence::cursor_column.length(to), distance};
    if (distance > 0) {
        take_if_shorter(best, Move::Right, sequence::cursor_forward.length(distance));
    } else {
        take_if_shorter(best, Move::Left, sequence::cursor_back.length(-distance));
    }
    if (distance > 0 && distance <= most_cells_rewritten) {
        if (const auto length = rewrite_length(shown, row, from, to)) take_if_shorter(best, Move::Rewrite, *length);
    }
    if (abilities.control_moves) {
        if (to == 1) {
            take_if_shorter(best, Move::Return, sequence::carriage_return.length());
        } else {
            take_if_shorter(best, Move::ReturnRight,
                            sequence::carriage_return.length() + sequence::cursor_forward.length(to - 1));
        }
        if (distance < 0) take_if_shorter(best, Move::Backspaces, -distance * sequence::backspace.length());
    }
    return best;
}

void write_step(std::string& out, const MoveStep& step, Position target, const ShownScreen& shown)
{
    switch (step.move) {
    case Move::None: return;
    case Move::Absolute: sequence::cursor_position.write(out, target.row, target.column); return;
    case Move::Row: sequence::cursor_row.write(out, target.row); return;
    case Move::Down: sequence::cursor_down.write(out, step.distance); return;
    case Move::Up: sequence::cursor_up.write(out, -step.distance); return;
    case Move::LineFeeds:
        for (int k = 0; k < step.distance; ++k) sequence::line_feed.write(out);
        return;
    case Move::Column: sequence::cursor_column.write(out, target.column); return;
    case Move::Right: sequence::cursor_forward.write(out, step.distance); return;
    case Move::Left: sequence::cursor_back.write(out, -step.distance); return;
    case Move::Rewrite:
        for (int column = target.column - step.distance; column < target.column; ++column)
            append_glyph(out, shown.cell(target.row, column));
        return;
    case Move::Return: sequence::carriage_return.write(out); return;
    case Move::ReturnRight:
        sequence::carriage_return.write(out);
        sequence::cursor_forward.write(out, target.column - 1);
        return;
    case Move::Backspaces:
        for (int k = 0; k < -step.distance; ++k) sequence::backspace.write(out);
        return;
    }
}

}  // namespace

std::string_view move_name(Move move)
{
    switch (move) {
    case Move::None: return "none";
    case Move::Absolute: return "CUP";
    case Move::Row: return "VPA";
    case Move::Down: return "CUD";
    case Move::Up: return "CUU";
    case Move::LineFeeds: return "LFs";
    case Move::Column: return "CHA";
    case Move::Right: return "CUF";
    case Move::Left: return "CUB";
    case Move::Rewrite: return "cells again";
    case Move::Return: return "CR";
    case Move::ReturnRight: return "CR CUF";
    case Move::Backspaces: return "BSs";
    }
    return "?";
}

MovePlan plan_move(const std::optional<Position>& cursor, Position target, const FrameAbilities& abilities,
                   const ShownScreen& shown)
{
    if (cursor == target) return {};
    const int absolute = sequence::cursor_position.length(target.row, target.column);
    MovePlan best{{Move::Absolute, absolute, 0}, {}, absolute};
    if (!cursor) return best;
    const auto consider = [&](MoveStep row, MoveStep column) {
        if (row.length + column.length < best.length) best = {row, column, row.length + column.length};
    };
    if (cursor->row == target.row) {
        consider({}, plan_along(target.row, cursor->column, target.column, abilities, shown));
    } else if (cursor->column == target.column) {
        consider(plan_down_or_up(cursor->row, target.row, abilities), {});
    } else if (abilities.control_moves) {
        // Without CR, LF and BS a change of row and of column costs no less than a CUP
        // in all but a few places, and a frame there is as it always was.
        consider(plan_down_or_up(cursor->row, target.row, abilities),
                 plan_along(target.row, cursor->column, target.column, abilities, shown));
    }
    return best;
}

void write_move(std::string& out, const MovePlan& plan, Position target, const ShownScreen& shown)
{
    write_step(out, plan.row, target, shown);
    write_step(out, plan.column, target, shown);
}
