#include "frame_bound.h"

// What the figure is a lower bound over, and why.
//
// The sequences it covers are those that do a frame in this order: at most one shift of
// one band of rows (or an erase of the screen) first, then the rows with work from top to
// bottom, each row's work in one visit from left to right (a glyph may still go back
// into the cells a repeat or an erase has just covered), then the cursor's move to its
// place. The editor's encoder works in that order. A sequence that visits a row twice or
// goes back up may be shorter than the figure; so may one that shifts two bands.
//
// Take such a sequence. Call an operation "final" when it is the last to write some cell
// whose wanted content the terminal does not already show (a glyph, a repeat, an erase; or
// a scroll that brings a row into place). Every other operation (a cursor move, a colour, a
// cell written again as it was, a write that a later one overwrites) is counted only as far
// as it moves the cursor or sets a colour. The bytes then split, without overlap, into
//   - the final operations' own bytes;
//   - the moves before each row-piece of final operations written one after another;
//   - the colours;
//   - the erase of the whole screen or the shift, if any;
//   - hiding and showing the cursor, and the move to the cursor's final place.
// Each part is bounded below:
//   - Rows are costed by a dynamic programme over the row's columns that finds the
//     cheapest row-pieces, repeats and erases covering every cell of the row that is not
//     already right. A repeat or an erase may span cells that a later glyph overwrites (a
//     "hole"); such a glyph's entry from the right costs one byte.
//   - A programme across the rows carries the cursor's column from one row's last stop to
//     the next row's first piece, and costs the cheapest real move between them (CUP, VPA,
//     CUD, CUU, LF, CR, CHA, CUF, CUB, BS, with their counts' digits). Where the column
//     is not followed (an erase left the cursor more than a column back) the move costs
//     the cheaper of a CUP and a change of row alone. Rows with no work are passed over. The starting cursor, or home after a
//     scroll region, or the band's top after an IL or DL, or anywhere in the bottom row
//     after an LF on the margin, is where the first row's move starts from.
//   - Within a row a piece comes from the end of one to its left (CUF or CHA, a move of 10
//     columns or more counted a byte short).
//   - Colours: every colour of a cell that must be written is set at least once, by an
//     SGR of five bytes or more; the colour in force at the start is taken as one of them
//     (eight bytes for the first, unknown one of the first frame). A colour that comes back
//     is not paid again.
//   - An erase of the screen (3 bytes or more) makes every cell blank in whichever colour
//     the row wants. A shift of a band of rows (an LF on its bottom margin, SU, SD, IL, DL,
//     with a scroll region set and reset unless the band reaches the bottom row) brings
//     the band's rows from their old places and blank rows in any colour. Only shifts that
//     put at least one row in place are tried; any other brings nothing but blank rows,
//     which an erase of the screen brings for fewer bytes on most screens, so the figure
//     does not cover it where the terminal cannot erase in the background colour.
//   - The cursor is hidden (12 bytes) unless every final operation follows the one before
//     from the starting cursor on, with no move in between.
// Each relaxation only widens what a sequence may do or lowers what it pays, so the
// cheapest relaxed plan costs no more than the cheapest sequence of that order.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <vector>

#include "frames/glyphs.h"
#include "frames/sequences.h"

namespace {

constexpr int infinite = 1 << 24;
constexpr int hide_and_show = sequence::hide_cursor.length() + sequence::show_cursor.length();
// ESC[37m: one part of two digits; ESC[37;44m: both parts, for an unknown colour.
constexpr int least_sgr = sequence::select_colors.length(1, 2);
constexpr int least_full_sgr = sequence::select_colors.length(2, 4);
// Any move takes one byte at least: a control byte.
constexpr int least_move = sequence::backspace.length();
// A count of a few, as the programme counts every count above one (a count of 10 or
// more is counted as one of fewer: a byte given away).
constexpr int a_few = 2;

int cup(Position to) { return sequence::cursor_position.least_length(to.row, to.column); }

// Within a row: CR, BS, CHA, CUF, CUB, and CR followed by CUF.
int row_move(int from, int to)
{
    if (from == to) return 0;
    int best = to == 1 ? sequence::carriage_return.length()
                       : std::min(sequence::cursor_column.length(to),
                                  sequence::carriage_return.length() + sequence::cursor_forward.length(to - 1));
    if (to > from) return std::min(best, sequence::cursor_forward.length(to - from));
    return std::min({best, (from - to) * sequence::backspace.length(), sequence::cursor_back.length(from - to)});
}

// Between rows, keeping the column: LF (never from the bottom row), CUD, CUU, VPA.
int row_change(int from, int to)
{
    if (from == to) return 0;
    const int best = sequence::cursor_row.length(to);
    if (to > from)
        return std::min({best, (to - from) * sequence::line_feed.length(), sequence::cursor_down.length(to - from)});
    return std::min(best, sequence::cursor_up.length(from - to));
}

int move(Position from, Position to)
{
    if (from == to) return 0;
    return std::min(cup(to), row_change(from.row, to.row) + row_move(from.column, to.column));
}

int glyph_bytes(Cell cell) { return glyph_of(cell).size; }

using Row = std::array<Cell, screen_columns>;
using Marks = std::array<bool, screen_columns>;

// What one row's programme is given.
struct RowTask {
    const Row* wanted;
    Marks right{};                        // the cell may be left as it is
    // The frame's bytes up to the row's first piece, with the move to it, by the piece's
    // column (1-based).
    std::array<int, screen_columns + 1> entry{};
    int start_column = 0;                 // the starting cursor's column when it is in this row
    bool moves = true;                    // false: nothing but writing on from the starting cursor
};

// Distance of the column being looked at from the cursor's last stop to its left: none, 1,
// or more. A move of 10 columns or more is counted as one of fewer (a byte given away).
enum Distance : int { At = 0, One, Few, None, distances };

int step(int distance) { return distance == At ? One : distance == One ? Few : distance; }

// A forward move (CUF or CHA) from a stop at this distance to `column`.
int forward(int distance, int column)
{
    switch (distance) {
    case At: return 0;
    case One: return std::min(sequence::cursor_forward.length(1), sequence::cursor_column.length(column));
    case Few: return std::min(sequence::cursor_forward.length(a_few), sequence::cursor_column.length(column));
    default: return infinite;
    }
}

// A span of cells under one repeat or erase, which later glyphs may overwrite.
enum class SpanKind : std::uint8_t { Repeat, Erase, EraseToHere };

struct SpanValue {
    SpanKind kind;
    Cell cell;  // the repeated cell; for an erase, a blank in the erase's colour
};

// Lengths of a span, as far as its count's bytes go: none yet, 1, or more. A count of 10
// or more is counted as one of fewer (a byte given away).
constexpr int lengths = 3;

int count_bytes(const CountedSequence& counted, int length) { return counted.length(length <= 1 ? 1 : a_few); }

// ECH, or EL where the span reaches the row's end.
int erase_bytes(bool row_end, int length)
{
    return row_end ? sequence::erase_to_line_end.length() : count_bytes(sequence::erase_characters, length);
}

// What a row's operations so far still owe or have done.
enum Flag : int {
    Wrote = 1,    // something was written
    Entered = 2,  // the piece from outside the row came in (or the row holds the start)
    flag_sets = 4,
};

// What a row's programme finds: the least bytes of the frame up to the end of this row's
// work, by the column where the cursor stands when the row is left (1 to 80), or with the
// cursor left at a column that is not followed (an erase leaves it behind).
struct RowResult {
    int best = infinite;  // whatever the cursor's place
    std::array<int, screen_columns + 1> exit;
    int exit_anywhere = infinite;
    RowResult() { exit.fill(infinite); }
};

class RowProgramme {
public:
    RowProgramme(const RowTask& task, FrameAbilities abilities) : task_(task)
    {
        const Row& row = *task.wanted;
        // Repeats of a cell that the row has at least twice, one of them not yet right;
        // a repeat of any other cell writes nothing a glyph would not.
        if (abilities.repeat) {
            for (int c = 0; c < screen_columns; ++c) {
                const Cell cell = row[c];
                if (std::any_of(values_.begin(), values_.end(),
                                [&](const SpanValue& v) { return v.kind == SpanKind::Repeat && v.cell == cell; }))
                    continue;
                int count = 0;
                bool needed = false;
                for (int k = 0; k < screen_columns; ++k) {
                    if (row[k] == cell) {
                        ++count;
                        needed = needed || !task.right[k];
                    }
                }
                if (count >= 2 && needed) values_.push_back({SpanKind::Repeat, cell});
            }
        }
        if (abilities.erase_in_background) {
            std::vector<std::uint8_t> colors;
            for (int c = 0; c < screen_columns; ++c)
                if (is_blank(row[c]) && !task.right[c] &&
                    std::find(colors.begin(), colors.end(), row[c].color) == colors.end())
                    colors.push_back(row[c].color);
            for (const std::uint8_t color : colors) {
                values_.push_back({SpanKind::Erase, Cell{' ', color}});
                values_.push_back({SpanKind::EraseToHere, Cell{' ', color}});
            }
        }
        spans_ = 1 + static_cast<int>(values_.size()) * lengths;
        least_entry_ = *std::min_element(task.entry.begin() + 1, task.entry.end());
    }

    RowResult cost() const
    {
        RowResult result;
        // Whether every cell from a column on may stay as it is: the row may be left there.
        std::array<bool, screen_columns + 2> rest_right{};
        rest_right[screen_columns + 1] = true;
        for (int column = screen_columns; column >= 1; --column)
            rest_right[column] = rest_right[column + 1] && task_.right[column - 1];
        const auto leave = [&](const std::vector<int>& states, int column) {
            if (!rest_right[column]) return;
            for (int flags = 0; flags < flag_sets; ++flags) {
                if (!finished(flags)) continue;
                const int at = states[index(0, At, flags)];
                const int behind = states[index(0, One, flags)];
                int& here = result.exit[std::min(column, screen_columns)];
                here = std::min(here, at);
                if (column > 1) result.exit[column - 1] = std::min(result.exit[column - 1], behind);
            }
        };
        std::vector<int> now(states(), infinite), next(states(), infinite);
        // The starting cursor stands in the row: the first piece may come from it.
        const int first_flags = task_.start_column != 0 ? Entered : 0;
        now[index(0, task_.start_column == 1 ? At : None, first_flags)] = 0;
        const Row& row = *task_.wanted;
        for (int column = 1; column <= screen_columns; ++column) {
            if (column == task_.start_column)
                for (int span = 0; span < spans_; ++span)
                    for (int flags = 0; flags < flag_sets; ++flags)
                        for (int d = 0; d < distances; ++d)
                            if (d != At) relax(now, index(span, At, flags), now[index(span, d, flags)]);
            close_spans(now, column, result, rest_right[column]);
            leave(now, column);
            std::fill(next.begin(), next.end(), infinite);
            const Cell cell = row[column - 1];
            const int glyph = glyph_bytes(cell);
            const bool right = task_.right[column - 1];
            for (int span = 0; span < spans_; ++span) {
                for (int d = 0; d < distances; ++d) {
                    for (int flags = 0; flags < flag_sets; ++flags) {
                        const int base = now[index(span, d, flags)];
                        if (base >= infinite) continue;
                        if (span == 0) {
                            open_column(next, column, cell, glyph, right, d, flags, base);
                        } else {
                            span_column(next, column, cell, glyph, span, d, flags, base);
                        }
                    }
                }
            }
            std::swap(now, next);
        }
        close_spans(now, screen_columns + 1, result, true);
        leave(now, screen_columns + 1);
        for (int d = 0; d < distances; ++d)
            for (int flags = 0; flags < flag_sets; ++flags)
                if (finished(flags)) result.best = std::min(result.best, now[index(0, d, flags)]);
        return result;
    }

private:
    static bool finished(int flags) { return !(flags & Wrote) || (flags & Entered); }

    int states() const { return spans_ * distances * flag_sets; }
    int index(int span, int distance, int flags) const { return (span * distances + distance) * flag_sets + flags; }
    static void relax(std::vector<int>& states, int at, int cost) { states[at] = std::min(states[at], cost); }

    int value_of(int span) const { return (span - 1) / lengths; }
    int length_of(int span) const { return (span - 1) % lengths; }
    int span_of(int value, int length) const { return 1 + value * lengths + length; }

    // The ways to start writing at `column`, each with its bytes and the flags after it.
    template <typename Use>
    void entries(int column, int distance, int flags, Use use) const
    {
        if (distance == At) {
            use(0, flags | Wrote);
            return;
        }
        if (!task_.moves) return;
        const int settled = flags | Wrote;
        const int from_left = forward(distance, column);
        if (from_left < infinite) use(from_left, settled);
        // The row is done in one visit: one piece comes in from outside it.
        if (!(flags & Entered)) use(task_.entry[column], settled | Entered);
    }

    // Spans that end before `column` (or at the row's end) are paid for.
    void close_spans(std::vector<int>& states, int column, RowResult& result, bool rest_right) const
    {
        const bool row_end = column > screen_columns;
        for (int span = 1; span < spans_; ++span) {
            const SpanValue& value = values_[static_cast<std::size_t>(value_of(span))];
            const int length = length_of(span);
            if (length == 0) continue;
            for (int d = 0; d < distances; ++d) {
                for (int flags = 0; flags < flag_sets; ++flags) {
                    const int base = states[index(span, d, flags)];
                    if (base >= infinite) continue;
                    switch (value.kind) {
                    case SpanKind::Repeat:
                        // The cursor stops after the repeated cells.
                        relax(states, index(0, At, flags), base + count_bytes(sequence::repeat, length));
                        break;
                    case SpanKind::Erase:
                        // ECH, or EL to the line's end; the cursor stays where it began.
                        relax(states, index(0, d, flags), base + erase_bytes(row_end, length));
                        // The cursor stays at the erase's first cell, which is not followed
                        // further back than one column.
                        if (rest_right && d != At && d != One && finished(flags))
                            result.exit_anywhere = std::min(result.exit_anywhere, base + erase_bytes(row_end, length));
                        break;
                    case SpanKind::EraseToHere:
                        // EL 1 from the span's last cell, reached from wherever: the
                        // cursor stops there.
                        relax(states, index(0, One, flags), base + sequence::erase_to_line_start.length());
                        break;
                    }
                }
            }
        }
    }

    void open_column(std::vector<int>& next, int column, Cell cell, int glyph, bool right, int d, int flags,
                     int base) const
    {
        if (right) relax(next, index(0, step(d), flags), base);
        // A glyph, written or written again.
        entries(column, d, flags, [&](int entry, int after) { relax(next, index(0, At, after), base + entry + glyph); });
        for (int v = 0; v < static_cast<int>(values_.size()); ++v) {
            const SpanValue& value = values_[static_cast<std::size_t>(v)];
            switch (value.kind) {
            case SpanKind::Repeat:
                // The glyph that the repeat repeats, then the repeat's cells from the next
                // column on. A repeated glyph that a later one overwrites costs its bytes
                // and the later one's, which comes back from the right.
                entries(column, d, flags, [&](int entry, int after) {
                    const int bytes = value.cell == cell ? glyph : glyph_bytes(value.cell) + least_move + glyph;
                    relax(next, index(span_of(v, 0), None, after), base + entry + bytes);
                });
                break;
            case SpanKind::Erase:
                entries(column, d, flags, [&](int entry, int after) {
                    // The cursor stays at the erase's first cell: a glyph there follows it.
                    if (cell == value.cell) {
                        relax(next, index(span_of(v, 1), One, after), base + entry);
                    } else {
                        relax(next, index(span_of(v, 1), At, after), base + entry + glyph);
                    }
                });
                break;
            case SpanKind::EraseToHere:
                // Sent from wherever the cursor comes into the row: the cheapest entry.
                if (column != 1 || (flags & Entered)) break;
                if (cell == value.cell) {
                    relax(next, index(span_of(v, 1), None, flags | Wrote | Entered), base + least_entry_);
                } else if (task_.moves) {
                    relax(next, index(span_of(v, 1), At, flags | Wrote | Entered), base + least_entry_ + least_move + glyph);
                }
                break;
            }
        }
    }

    void span_column(std::vector<int>& next, int column, Cell cell, int glyph, int span, int d, int flags,
                     int base) const
    {
        const SpanValue& value = values_[static_cast<std::size_t>(value_of(span))];
        const int longer = span_of(value_of(span), std::min(length_of(span) + 1, lengths - 1));
        if (cell == value.cell) {
            relax(next, index(longer, step(d), flags), base);
            return;
        }
        // A hole, written after the span. A repeat and an EL 1 leave the cursor to its
        // right; an erase leaves it to its left.
        if (value.kind == SpanKind::Erase) {
            entries(column, d, flags, [&](int entry, int after) { relax(next, index(longer, At, after), base + entry + glyph); });
        } else if (d == At) {
            relax(next, index(longer, At, flags), base + glyph);
        } else if (task_.moves) {
            relax(next, index(longer, At, flags), base + least_move + glyph);
        }
    }

    const RowTask& task_;
    std::vector<SpanValue> values_;
    int spans_;
    int least_entry_;
};

RowResult row_cost(const RowTask& task, FrameAbilities abilities) { return RowProgramme{task, abilities}.cost(); }

// One way the frame may go: whether it erases the screen, and which band of rows it
// shifts by how many (content moving up for a positive shift), if any.
struct Plan {
    bool erases_screen;
    int top = 0, bottom = 0, shift = 0;
    bool region() const { return shift != 0 && bottom < screen_rows; }
};

// The least bytes of a shift: an LF on the bottom margin moves a band up a row; SU, SD, IL
// and DL take 3 bytes or more; a band above the bottom row needs a scroll region set and
// reset (ESC[;5r ESC[r at least).
int shift_bytes(const Plan& plan)
{
    if (plan.shift == 0) return 0;
    const int count = std::abs(plan.shift);
    // SU, SD, IL and DL are all a count and a final byte, as DL is.
    const int counted = sequence::delete_lines.length(count);
    int bytes = plan.shift > 0 ? std::min(count * sequence::line_feed.length(), counted) : counted;
    if (plan.top > 1 && plan.bottom == screen_rows) bytes = counted;  // IL or DL at the band's top
    if (plan.region())
        bytes += sequence::scroll_region.least_length(plan.top, plan.bottom) + sequence::whole_screen_region.length();
    return bytes;
}

// The shifts worth a look: for each run of rows that a shift would put in place, the band
// from the run to the rows it leaves behind, that band down to the bottom row, and the
// whole screen.
std::vector<Plan> shifts(const Cells& before, const Cells& after, bool erases_screen)
{
    std::vector<Plan> plans;
    const auto add = [&](int top, int bottom, int shift) {
        top = std::max(top, 1);
        bottom = std::min(bottom, screen_rows);
        if (bottom - top < std::abs(shift)) return;
        const Plan plan{erases_screen, top, bottom, shift};
        for (const Plan& p : plans)
            if (p.top == top && p.bottom == bottom && p.shift == shift) return;
        plans.push_back(plan);
    };
    for (int shift = -(screen_rows - 1); shift < screen_rows; ++shift) {
        if (shift == 0) continue;
        int run_start = 0;
        for (int row = 1; row <= screen_rows + 1; ++row) {
            const int source = row + shift;
            const bool gains = row <= screen_rows && source >= 1 && source <= screen_rows &&
                               after[row - 1] == before[source - 1] && !(after[row - 1] == before[row - 1]);
            if (gains) {
                if (run_start == 0) run_start = row;
                continue;
            }
            if (run_start != 0) {
                const int run_end = row - 1;
                const int top = shift > 0 ? run_start : run_start + shift;
                const int bottom = shift > 0 ? run_end + shift : run_end;
                add(top, bottom, shift);
                add(top, screen_rows, shift);
                add(1, screen_rows, shift);
            }
            run_start = 0;
        }
    }
    return plans;
}

}  // namespace

std::size_t frame_lower_bound(const Cells* before, Position cursor_before, const Cells& after,
                              Position cursor_after, FrameAbilities abilities)
{
    const Position start{cursor_before.row, std::min(cursor_before.column, screen_columns)};
    const Position finish{cursor_after.row, std::min(cursor_after.column, screen_columns)};
    std::vector<Plan> plans = {{false}};
    if (abilities.erase_in_background) plans.push_back({true});
    if (abilities.scroll_region && before) {
        for (const bool erases : {false, true}) {
            if (erases && !abilities.erase_in_background) continue;
            for (const Plan& plan : shifts(*before, after, erases)) plans.push_back(plan);
        }
    }

    int best = infinite;
    for (const Plan& plan : plans) {
        // Which cells a row may leave as they are, for each way the row may come to be:
        // as it was or shifted there, erased, or brought in blank by the shift.
        std::array<std::vector<Marks>, screen_rows> ways;
        for (int r = 0; r < screen_rows; ++r) {
            const Row& wanted = after[static_cast<std::size_t>(r)];
            const bool in_band = plan.shift != 0 && r + 1 >= plan.top && r + 1 <= plan.bottom;
            const int source = in_band ? r + plan.shift : r;
            const bool fresh = in_band && (source + 1 < plan.top || source + 1 > plan.bottom);
            Marks here{};
            for (int c = 0; c < screen_columns; ++c) {
                here[c] = (before && !fresh && (*before)[source][c] == wanted[c]) ||
                          (plan.erases_screen && is_blank(wanted[c]));
            }
            ways[r].push_back(here);
            // A new blank row in one colour, from the shift.
            if (fresh && abilities.erase_in_background) {
                std::vector<std::uint8_t> blank_colors;
                for (int c = 0; c < screen_columns; ++c) {
                    if (!is_blank(wanted[c]) ||
                        std::find(blank_colors.begin(), blank_colors.end(), wanted[c].color) != blank_colors.end())
                        continue;
                    blank_colors.push_back(wanted[c].color);
                    Marks blank = here;
                    for (int k = 0; k < screen_columns; ++k)
                        blank[k] = blank[k] || (is_blank(wanted[k]) && wanted[k].color == wanted[c].color);
                    ways[r].push_back(blank);
                }
            }
        }

        // Rows that may hold work, whose cursor a move may start from; and the colours
        // that must be set.
        std::array<bool, screen_rows> busy{};
        std::vector<std::uint8_t> colors;
        for (int r = 0; r < screen_rows; ++r) {
            for (int c = 0; c < screen_columns; ++c) {
                const Cell cell = after[r][c];
                const bool changed = !before || !((*before)[r][c] == cell);
                busy[r] = busy[r] || changed || ((plan.erases_screen || plan.shift != 0) && !is_blank(cell));
                bool right_somehow = false;
                for (const Marks& way : ways[r]) right_somehow = right_somehow || way[c];
                if (!right_somehow && std::find(colors.begin(), colors.end(), cell.color) == colors.end())
                    colors.push_back(cell.color);
            }
        }
        // An erase of the screen needs a colour set too, when none was known.
        const int colors_set = std::max(static_cast<int>(colors.size()), !before && plan.erases_screen ? 1 : 0);
        int colors_cost = 0;
        if (colors_set > 0) {
            colors_cost = least_sgr * (colors_set - 1);
            if (!before) colors_cost += least_full_sgr;
        }

        // Where the cursor may stand before the next row's work: a column, or anywhere in
        // the row (column 0), or not known at all (row 0: the first frame).
        struct Stand {
            int row, column, bytes;
        };
        std::vector<Stand> stands;
        if (!before) {
            stands.push_back({0, 0, 0});
        } else {
            stands.push_back({start.row, start.column, 0});
            // A scroll region sends the cursor home when it is set and when it is reset.
            if (plan.region()) stands.push_back({1, 1, 0});
            // IL and DL leave it in column 1 of the band's top; an LF on the bottom margin
            // leaves it somewhere in the bottom row.
            if (plan.shift != 0 && !plan.region()) {
                stands.push_back({plan.top, 1, 0});
                if (plan.shift > 0) stands.push_back({plan.bottom, 0, 0});
            }
        }
        const auto reach = [](const Stand& from, Position to) {
            if (from.row == 0) return cup(to);
            if (from.column == 0) return std::min(cup(to), row_change(from.row, to.row));
            return move({from.row, from.column}, to);
        };

        bool anything = false;
        bool only_start_row = true;
        for (int r = 0; r < screen_rows && !stands.empty(); ++r) {
            if (std::any_of(ways[r].begin(), ways[r].end(), [](const Marks& way) {
                    return std::all_of(way.begin(), way.end(), [](bool b) { return b; });
                }))
                continue;  // no work: the row is passed over
            anything = true;
            if (!before || start.row != r + 1) only_start_row = false;
            RowTask task;
            task.wanted = &after[static_cast<std::size_t>(r)];
            for (int c = 1; c <= screen_columns; ++c) {
                int least = infinite;
                for (const Stand& from : stands) least = std::min(least, from.bytes + reach(from, {r + 1, c}));
                task.entry[c] = least;
            }
            RowResult row;
            for (const Marks& way : ways[r]) {
                task.right = way;
                const RowResult found = row_cost(task, abilities);
                row.best = std::min(row.best, found.best);
                row.exit_anywhere = std::min(row.exit_anywhere, found.exit_anywhere);
                for (int c = 1; c <= screen_columns; ++c) row.exit[c] = std::min(row.exit[c], found.exit[c]);
            }
            stands.clear();
            for (int c = 1; c <= screen_columns; ++c)
                if (row.exit[c] < infinite) stands.push_back({r + 1, c, row.exit[c]});
            if (row.exit_anywhere < infinite) stands.push_back({r + 1, 0, row.exit_anywhere});
        }
        if (stands.empty()) continue;

        // The screen erased at the least by an erase to its end from the top left.
        const int screen_erase = plan.erases_screen ? sequence::erase_to_screen_end.length() : 0;
        int total = colors_cost + screen_erase + shift_bytes(plan);
        if (!anything) {
            // Nothing to write: the cursor's move alone.
            total += before ? move(start, finish) : cup(finish);
            best = std::min(best, total);
            continue;
        }
        // The rows' bytes with the cursor's last move.
        int rows_and_last = infinite;
        for (const Stand& from : stands) rows_and_last = std::min(rows_and_last, from.bytes + reach(from, finish));
        total += rows_and_last;
        // Hidden unless the whole frame is written on from the starting cursor, which then
        // moves at least within its row or to another.
        int rows_bytes = rows_and_last + hide_and_show;
        if (only_start_row) {
            RowTask task;
            task.wanted = &after[static_cast<std::size_t>(start.row - 1)];
            task.start_column = start.column;
            task.moves = false;
            int unhidden = infinite;
            for (const Marks& way : ways[start.row - 1]) {
                task.right = way;
                unhidden = std::min(unhidden, row_cost(task, abilities).best);
            }
            if (unhidden < infinite) rows_bytes = std::min(rows_bytes, unhidden + reach({start.row, 0, 0}, finish));
        }
        best = std::min(best, total - rows_and_last + rows_bytes);
    }
    return static_cast<std::size_t>(best);
}
