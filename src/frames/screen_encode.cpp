#include "frames/screen_encode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "data/cp437.h"
#include "data/utf8.h"
#include "frames/palette.h"

namespace {

constexpr std::string_view hide_cursor = "\x1b[?25l";
constexpr std::string_view show_cursor = "\x1b[?25h";
constexpr std::string_view begin_update = "\x1b[?2026h";
constexpr std::string_view end_update = "\x1b[?2026l";
constexpr std::string_view reset_colors = "\x1b[0m";
constexpr std::string_view erase_screen = "\x1b[2J";
constexpr std::string_view erase_to_line_end = "\x1b[K";
constexpr std::string_view erase_whole_line = "\x1b[2K";
constexpr std::string_view erase_to_line_start = "\x1b[1K";
constexpr std::string_view erase_to_screen_end = "\x1b[J";
constexpr std::string_view whole_screen_region = "\x1b[r";
// Default colours, then the whole terminal blank: also what lies beyond 80x25 on a
// larger terminal.
constexpr std::string_view reset_and_erase = "\x1b[0m\x1b[2J";

int foreground_of(std::uint8_t color) { return color & 0x0F; }
int background_of(std::uint8_t color) { return (color >> 4) & 0x0F; }

// PC colours count blue 1, green 2, red 4; ANSI colours red 1, green 2, blue 4.
int ansi_index(int pc_color) { return (pc_color & 0b1010) | ((pc_color & 1) << 2) | ((pc_color >> 2) & 1); }

int digits(int number) { return number >= 100 ? 3 : number >= 10 ? 2 : 1; }

void append_number(std::string& out, int number)
{
    std::array<char, 12> text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), number);
    out.append(text.data(), result.ptr);
}

// CSI n and the final byte; the 1 that every sequence here takes by default is left out.
void append_csi(std::string& out, int number, char final_byte)
{
    out += "\x1b[";
    if (number != 1) append_number(out, number);
    out += final_byte;
}

int csi_length(int number) { return 3 + (number != 1 ? digits(number) : 0); }

int cup_length(Position target)
{
    int length = 3;
    if (target.row != 1 || target.column != 1) length += digits(target.row);
    if (target.column != 1) length += 1 + digits(target.column);
    return length;
}

void append_sgr_part(std::string& out, ColorMode mode, int pc_color, bool background)
{
    if (mode == ColorMode::TrueColor) {
        const Rgb rgb = vga_palette[static_cast<std::size_t>(pc_color)];
        out += background ? "48;2;" : "38;2;";
        append_number(out, rgb.red);
        out += ';';
        append_number(out, rgb.green);
        out += ';';
        append_number(out, rgb.blue);
        return;
    }
    const int base = (pc_color & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
    append_number(out, base + ansi_index(pc_color & 7));
}

// The UTF-8 of every code page 437 glyph, made once.
struct Glyph {
    std::array<char, 4> bytes;
    std::uint8_t size;
};

const std::array<Glyph, 256>& glyph_table()
{
    static const std::array<Glyph, 256> table = [] {
        std::array<Glyph, 256> glyphs{};
        std::string utf8;
        for (int byte = 0; byte < 256; ++byte) {
            utf8.clear();
            append_utf8(utf8, cp437_glyph(static_cast<std::uint8_t>(byte)));
            Glyph& glyph = glyphs[static_cast<std::size_t>(byte)];
            std::copy(utf8.begin(), utf8.end(), glyph.bytes.begin());
            glyph.size = static_cast<std::uint8_t>(utf8.size());
        }
        return glyphs;
    }();
    return table;
}

const Glyph& glyph_of(Cell cell) { return glyph_table()[cell.character]; }

// A cell that an erase leaves, in the colour in force.
bool is_blank(Cell cell) { return cell.character == ' '; }

// Text cut to the first `columns` characters.
std::string cut(std::string_view text, int columns)
{
    return std::string(text.substr(0, static_cast<std::size_t>(std::max(columns, 0))));
}

std::size_t index(int row_or_column) { return static_cast<std::size_t>(row_or_column - 1); }

// The colour of most blank cells: the one a whole-screen erase should leave.
std::optional<std::uint8_t> commonest_blank_color(const Cells& cells)
{
    std::array<int, 256> counts{};
    for (const auto& line : cells)
        for (const Cell& cell : line)
            if (is_blank(cell)) ++counts[cell.color];
    const auto most = std::max_element(counts.begin(), counts.end());
    if (*most == 0) return std::nullopt;
    return static_cast<std::uint8_t>(most - counts.begin());
}

// Rows top to bottom, whose content a frame shifts by `shift` rows: up for a positive
// shift (the rows deleted at the top), down for a negative one.
struct Band {
    int top, bottom, shift;
};

// The band that, shifted, puts the most rows in place that are not in place now; none
// when shifting would put fewer than two there, or fewer than half of the band.
std::optional<Band> moved_band(const ScreenEncoder::Shown& shown, const Cells& wanted)
{
    std::array<std::uint64_t, screen_rows> wanted_hash{}, shown_hash{};
    std::array<bool, screen_rows> shown_known{};
    for (std::size_t r = 0; r < screen_rows; ++r) {
        std::uint64_t w = 1469598103934665603u, s = w;
        bool known = true;
        for (std::size_t c = 0; c < screen_columns; ++c) {
            w = (w ^ (wanted[r][c].character | unsigned{wanted[r][c].color} << 8)) * 1099511628211u;
            s = (s ^ (shown.cells[r][c].character | unsigned{shown.cells[r][c].color} << 8)) * 1099511628211u;
            known = known && !shown.unknown[r][c];
        }
        wanted_hash[r] = w;
        shown_hash[r] = s;
        shown_known[r] = known;
    }
    const auto shows = [&](std::size_t wanted_row, std::size_t shown_row) {
        return shown_known[shown_row] && wanted_hash[wanted_row] == shown_hash[shown_row] &&
               wanted[wanted_row] == shown.cells[shown_row];
    };
    std::optional<Band> best;
    int best_gain = 1;
    for (int shift = -(screen_rows - 1); shift < screen_rows; ++shift) {
        if (shift == 0) continue;
        int run_start = 0, gain = 0;
        for (int row = 1; row <= screen_rows + 1; ++row) {
            const int source = row + shift;
            const bool in_place = row <= screen_rows && source >= 1 && source <= screen_rows &&
                                  shows(index(row), index(source));
            if (in_place) {
                if (run_start == 0) run_start = row;
                if (!shows(index(row), index(row))) ++gain;
                continue;
            }
            if (run_start != 0) {
                const int run_end = row - 1;
                const Band band = shift > 0 ? Band{run_start, run_end + shift, shift}
                                            : Band{run_start + shift, run_end, shift};
                if (gain > best_gain && 2 * gain >= band.bottom - band.top + 1) {
                    best = band;
                    best_gain = gain;
                }
            }
            run_start = 0;
            gain = 0;
        }
    }
    return best;
}

// Writes the bytes that bring one record of the terminal up to the wanted cells.
class Painter {
public:
    Painter(ScreenEncoder::Shown& shown, std::string& out, ColorMode mode, FrameAbilities abilities,
            const Cells& wanted)
        : shown_(shown), out_(out), mode_(mode), abilities_(abilities), wanted_(wanted)
    {
    }

    // Whether the cursor went anywhere but on along the cells it wrote.
    bool journey = false;

    void erase_all(std::optional<std::uint8_t> color)
    {
        if (color) set_color(*color);
        out_ += erase_screen;
        const bool known = color && abilities_.erase_in_background;
        for (int row = 1; row <= screen_rows; ++row) erased(row, 1, screen_columns, known);
        journey = true;
    }

    // Every row from this one down blank in the colour, by one erase from its start.
    // The erase starts at the row's first cell to change, or before it in blanks of that
    // colour, wherever the move there and on to that cell costs the least.
    void erase_below(int row, std::uint8_t color)
    {
        journey = true;
        const auto& line = wanted_[index(row)];
        int first = 1;
        while (first < screen_columns && in_place(row, first)) ++first;
        int from = first;
        while (from > 1 && is_blank(line[index(from - 1)]) && line[index(from - 1)].color == color) --from;
        const bool writes_first = !(is_blank(line[index(first)]) && line[index(first)].color == color);
        const auto cost = [&](int column) {
            return move_cost({row, column}) + (writes_first && column != first ? csi_length(first - column) : 0);
        };
        const int start = cost(from) < cost(first) ? from : first;
        move_to({row, start});
        set_color(color);
        out_ += erase_to_screen_end;
        erased(row, start, screen_columns, true);
        for (int r = row + 1; r <= screen_rows; ++r) erased(r, 1, screen_columns, true);
    }

    void shift(const Band& band)
    {
        journey = true;
        const int count = std::abs(band.shift);
        const int first_new = band.shift > 0 ? band.bottom - count + 1 : band.top;
        // The rows that come in blank: in the colour of their first cell, where that is
        // a blank and the terminal erases in the colour in force.
        const Cell incoming = wanted_[index(first_new)][0];
        if (abilities_.erase_in_background && is_blank(incoming)) set_color(incoming.color);
        const bool region = band.bottom != screen_rows;
        if (region) {
            out_ += "\x1b[";
            append_number(out_, band.top);
            out_ += ';';
            append_number(out_, band.bottom);
            out_ += 'r';
            shown_.at = Position{1, 1};  // setting the region homes the cursor
        }
        move_to({band.top, 1});
        append_csi(out_, count, band.shift > 0 ? 'M' : 'L');
        auto& cells = shown_.cells;
        auto& unknown = shown_.unknown;
        if (band.shift > 0) {
            for (int row = band.top; row + count <= band.bottom; ++row) {
                cells[index(row)] = cells[index(row + count)];
                unknown[index(row)] = unknown[index(row + count)];
            }
        } else {
            for (int row = band.bottom; row - count >= band.top; --row) {
                cells[index(row)] = cells[index(row - count)];
                unknown[index(row)] = unknown[index(row - count)];
            }
        }
        const bool known = abilities_.erase_in_background && shown_.color.has_value();
        for (int row = first_new; row < first_new + count; ++row) erased(row, 1, screen_columns, known);
        if (region) {
            out_ += whole_screen_region;
            shown_.at = Position{1, 1};
        } else {
            shown_.at.reset();  // terminals differ on the column after a row is deleted
        }
    }

    void paint(int first = 1, int last = screen_rows)
    {
        for (int row = first; row <= last; ++row) paint_row(row);
    }

    // A move is a change of row keeping the column, then one along the row, or one CUP.
    enum class Move {
        None, Absolute,
        Row, Down, Up, LineFeeds,                                          // to another row
        Column, Right, Left, Rewrite, Return, ReturnRight, Backspaces,     // along the row
    };
    struct Step {
        Move move = Move::None;
        int length = 0;
        int distance = 0;
        // This move instead, where it is shorter.
        void take_if_shorter(Move other, int other_length)
        {
            if (other_length < length) {
                move = other;
                length = other_length;
            }
        }
    };
    struct MovePlan {
        Step row, column;
        int length;
    };

    // The bytes of the cheapest way there from where the cursor stands.
    int move_cost(Position target) const { return plan_move(target).length; }

    MovePlan plan_move(Position target) const
    {
        const std::optional<Position>& at = shown_.at;
        if (at == target) return {{}, {}, 0};
        MovePlan best{{Move::Absolute, cup_length(target), 0}, {}, cup_length(target)};
        if (!at) return best;
        const auto consider = [&](Step row, Step column) {
            if (row.length + column.length < best.length) best = {row, column, row.length + column.length};
        };
        if (at->row == target.row) {
            consider({}, plan_along(target.row, at->column, target.column));
        } else if (at->column == target.column) {
            consider(plan_down_or_up(at->row, target.row), {});
        } else if (abilities_.control_moves) {
            // Without CR, LF and BS a change of row and of column costs no less than a CUP
            // in all but a few places, and a frame there is as it always was.
            consider(plan_down_or_up(at->row, target.row), plan_along(target.row, at->column, target.column));
        }
        return best;
    }

    Step plan_down_or_up(int from, int to) const
    {
        const int distance = to - from;
        Step best{Move::Row, csi_length(to), distance};
        best.take_if_shorter(distance > 0 ? Move::Down : Move::Up, csi_length(std::abs(distance)));
        // Each LF goes from a row above `to`: never from the bottom row, nor from the
        // bottom of a scroll region, so it moves and never scrolls.
        if (abilities_.control_moves && distance > 0) best.take_if_shorter(Move::LineFeeds, distance);
        return best;
    }

    Step plan_along(int row, int from, int to) const
    {
        const int distance = to - from;
        Step best{Move::Column, csi_length(to), distance};
        best.take_if_shorter(distance > 0 ? Move::Right : Move::Left, csi_length(std::abs(distance)));
        // Writing again the few unchanged cells in between can be cheaper than a move.
        if (distance > 0 && distance <= 3) {
            int length = 0;
            bool possible = true;
            for (int column = from; column < to; ++column) {
                const Cell cell = shown_.cells[index(row)][index(column)];
                possible = possible && !shown_.unknown[index(row)][index(column)] && shown_.color == cell.color;
                length += glyph_of(cell).size;
            }
            if (possible) best.take_if_shorter(Move::Rewrite, length);
        }
        if (abilities_.control_moves) {
            best.take_if_shorter(to == 1 ? Move::Return : Move::ReturnRight, to == 1 ? 1 : 1 + csi_length(to - 1));
            if (distance < 0) best.take_if_shorter(Move::Backspaces, -distance);
        }
        return best;
    }

    void move_to(Position target)
    {
        const MovePlan plan = plan_move(target);
        take(plan.row, target);
        take(plan.column, target);
        shown_.at = target;
    }

    void take(Step step, Position target)
    {
        switch (step.move) {
        case Move::None: return;
        case Move::Absolute:
            out_ += "\x1b[";
            if (target.row != 1 || target.column != 1) append_number(out_, target.row);
            if (target.column != 1) {
                out_ += ';';
                append_number(out_, target.column);
            }
            out_ += 'H';
            return;
        case Move::Row: append_csi(out_, target.row, 'd'); return;
        case Move::Down: append_csi(out_, step.distance, 'B'); return;
        case Move::Up: append_csi(out_, -step.distance, 'A'); return;
        case Move::LineFeeds: out_.append(static_cast<std::size_t>(step.distance), '\n'); return;
        case Move::Column: append_csi(out_, target.column, 'G'); return;
        case Move::Right: append_csi(out_, step.distance, 'C'); return;
        case Move::Left: append_csi(out_, -step.distance, 'D'); return;
        case Move::Rewrite:
            for (int column = target.column - step.distance; column < target.column; ++column)
                append_glyph(shown_.cells[index(target.row)][index(column)]);
            return;
        case Move::Return: out_ += '\r'; return;
        case Move::ReturnRight:
            out_ += '\r';
            append_csi(out_, target.column - 1, 'C');
            return;
        case Move::Backspaces: out_.append(static_cast<std::size_t>(-step.distance), '\b'); return;
        }
    }

    void set_color(std::uint8_t color)
    {
        const std::optional<std::uint8_t> old = shown_.color;
        if (old == color) return;
        const bool foreground_changes = !old || foreground_of(*old) != foreground_of(color);
        const bool background_changes = !old || background_of(*old) != background_of(color);
        out_ += "\x1b[";
        if (foreground_changes) append_sgr_part(out_, mode_, foreground_of(color), false);
        if (foreground_changes && background_changes) out_ += ';';
        if (background_changes) append_sgr_part(out_, mode_, background_of(color), true);
        out_ += 'm';
        shown_.color = color;
    }

private:
    bool in_place(int row, int column) const
    {
        return !shown_.unknown[index(row)][index(column)] &&
               shown_.cells[index(row)][index(column)] == wanted_[index(row)][index(column)];
    }

    void erased(int row, int first, int last, bool known)
    {
        for (int column = first; column <= last; ++column) {
            shown_.cells[index(row)][index(column)] = Cell{' ', known ? *shown_.color : std::uint8_t{0}};
            shown_.unknown[index(row)][index(column)] = !known;
        }
    }

    void append_glyph(Cell cell)
    {
        const Glyph& glyph = glyph_of(cell);
        out_.append(glyph.bytes.data(), glyph.size);
    }

    // The row blank in the colour from `column` on, where the cells from `from` up to it
    // are to be blanks of that colour too, by the erase that costs the fewest bytes with
    // the move before it: from a column in between, or the whole line from wherever the
    // cursor stands on it or above or below it when `from` is the row's start.
    void erase_line_end(int row, int from, int column, std::uint8_t color)
    {
        const std::optional<Position> at = shown_.at;
        int start = column;
        int best = move_cost({row, column}) + static_cast<int>(erase_to_line_end.size());
        const auto consider = [&](int candidate) {
            const int length = move_cost({row, candidate}) + static_cast<int>(erase_to_line_end.size());
            if (length < best) {
                best = length;
                start = candidate;
            }
        };
        consider(from);
        if (at && at->row == row && at->column >= from && at->column <= column) consider(at->column);
        bool whole_line = false;
        if (from == 1 && at &&
            move_cost({row, at->column}) + static_cast<int>(erase_whole_line.size()) < best) {
            whole_line = true;
            start = at->column;
        }
        go_to(row, start);
        set_color(color);
        out_ += whole_line ? erase_whole_line : erase_to_line_end;
        erased(row, whole_line ? 1 : start, screen_columns, true);
    }

    // To a cell about to be drawn.
    void go_to(int row, int column)
    {
        if (shown_.at != Position{row, column}) journey = true;
        move_to({row, column});
    }

    // Cells from `column` on written as `cell`, the cursor after the last, as a glyph
    // leaves it: unknown past column 80, where terminals disagree.
    void written(int row, int column, int count, Cell cell)
    {
        for (int k = 0; k < count; ++k) {
            shown_.cells[index(row)][index(column + k)] = cell;
            shown_.unknown[index(row)][index(column + k)] = false;
        }
        if (column + count <= screen_columns) {
            shown_.at = Position{row, column + count};
        } else {
            shown_.at.reset();
        }
    }

    void paint_row(int row)
    {
        const auto& line = wanted_[index(row)];
        int column = 1;
        while (column <= screen_columns) {
            if (in_place(row, column)) {
                ++column;
                continue;
            }
            const Cell cell = line[index(column)];
            // The run of cells like this one, up to the last of them out of place.
            int same = 1;
            int last_out_of_place = column;
            while (column + same <= screen_columns && line[index(column + same)] == cell) {
                if (!in_place(row, column + same)) last_out_of_place = column + same;
                ++same;
            }
            const bool to_line_end = column + same > screen_columns;
            const int run = last_out_of_place - column + 1;
            const bool erases = abilities_.erase_in_background && is_blank(cell);
            // The blanks in this colour that run up to this cell: an erase may start in them.
            int from = column;
            while (erases && from > 1 && line[index(from - 1)] == cell) --from;
            if (erases && to_line_end && run > 3) {
                erase_line_end(row, from, column, cell.color);
                return;
            }
            // Blanks from the row's start, then a cell to write: erasing the start of the row
            // up to that cell, with the cursor left on it, can beat writing the blanks.
            if (erases && from == 1 && !to_line_end && column + same <= screen_columns) {
                const int next = column + same;
                const int written_blanks = abilities_.repeat && 1 + csi_length(run - 1) < run ? 1 + csi_length(run - 1) : run;
                const int gap = next - last_out_of_place - 1;
                const int skip = gap == 0 ? 0 : gap <= 3 ? gap : csi_length(gap);
                const int again = in_place(row, next) ? glyph_of(line[index(next)]).size : 0;
                if (move_cost({row, next}) + 4 + again < move_cost({row, column}) + written_blanks + skip) {
                    go_to(row, next);
                    set_color(cell.color);
                    out_ += erase_to_line_start;
                    erased(row, 1, next, true);
                    column = next;
                    continue;
                }
            }
            const int glyph_size = glyph_of(cell).size;
            if (abilities_.repeat && run > 1 && glyph_size * (run - 1) > csi_length(run - 1)) {
                go_to(row, column);
                set_color(cell.color);
                append_glyph(cell);
                append_csi(out_, run - 1, 'b');
                written(row, column, run, cell);
                column += run;
                continue;
            }
            // Erasing leaves the cursor where it was: worth it only for a long run, or for
            // the row's last change, after which the cursor leaves the row anyway.
            bool last_change = erases && run > csi_length(run);
            for (int after = column + run; last_change && after <= screen_columns; ++after)
                last_change = in_place(row, after);
            if (erases && (run > csi_length(run) + 4 || last_change)) {
                go_to(row, column);
                set_color(cell.color);
                append_csi(out_, run, 'X');
                erased(row, column, column + run - 1, true);
                column += run;
                continue;
            }
            go_to(row, column);
            set_color(cell.color);
            append_glyph(cell);
            written(row, column, 1, cell);
            ++column;
        }
    }

    ScreenEncoder::Shown& shown_;
    std::string& out_;
    ColorMode mode_;
    FrameAbilities abilities_;
    const Cells& wanted_;
};

// The rows from which an erase to the screen's end in the colour looks most worth
// trying: those below which it clears the most cells that must become blank, less the
// cells in place that it would make to be written again.
// What erasing each row in the colour is worth: the cells it makes right, less those
// in place that it would make to be written again.
std::array<int, screen_rows> erase_gains(const ScreenEncoder::Shown& shown, const Cells& wanted, std::uint8_t color)
{
    std::array<int, screen_rows> gains{};
    for (int row = 1; row <= screen_rows; ++row) {
        int gain = 0;
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell cell = wanted[index(row)][index(column)];
            const bool in_place = !shown.unknown[index(row)][index(column)] &&
                                  shown.cells[index(row)][index(column)] == cell;
            const bool blank = is_blank(cell) && cell.color == color;
            if (blank && !in_place) ++gain;
            if (!blank && in_place) gain -= 3;
        }
        gains[index(row)] = gain;
    }
    return gains;
}

// The rows whose erase together is worth the most, when that is worth anything.
std::optional<Band> erased_band(const std::array<int, screen_rows>& gains)
{
    std::optional<Band> best;
    int best_worth = 8;
    int top = 1, worth = 0;
    for (int row = 1; row <= screen_rows; ++row) {
        if (worth <= 0) {
            top = row;
            worth = 0;
        }
        worth += gains[index(row)];
        if (worth > best_worth) {
            best_worth = worth;
            best = Band{top, row, row - top + 1};
        }
    }
    return best;
}

std::array<int, 2> erase_below_rows(const std::array<int, screen_rows>& gains)
{
    std::array<int, screen_rows + 2> worth{};
    for (int row = screen_rows; row >= 1; --row)
        worth[static_cast<std::size_t>(row)] = worth[static_cast<std::size_t>(row) + 1] + gains[index(row)];
    std::array<int, 2> best{0, 0};
    for (int row = 2; row <= screen_rows; ++row) {
        const int w = worth[static_cast<std::size_t>(row)];
        if (w < 8) continue;
        if (best[0] == 0 || w > worth[static_cast<std::size_t>(best[0])]) {
            best[1] = best[0];
            best[0] = row;
        } else if (best[1] == 0 || w > worth[static_cast<std::size_t>(best[1])]) {
            best[1] = row;
        }
    }
    return best;
}

int changed_cells(const ScreenEncoder::Shown& shown, const Cells& wanted)
{
    int changed = 0;
    for (std::size_t r = 0; r < screen_rows; ++r)
        for (std::size_t c = 0; c < screen_columns; ++c)
            if (shown.unknown[r][c] || !(shown.cells[r][c] == wanted[r][c])) ++changed;
    return changed;
}

}  // namespace

ColorMode color_mode_for(std::string_view colorterm)
{
    return colorterm == "truecolor" || colorterm == "24bit" ? ColorMode::TrueColor : ColorMode::Ansi16;
}

bool has_alternate_screen(std::string_view term, bool virtual_console)
{
    return !virtual_console && term != "linux" && !term.starts_with("linux-");
}

const std::string& ScreenEncoder::frame(const Cells& cells, Position cursor)
{
    const Position visible{cursor.row, std::min(cursor.column, screen_columns)};
    // Ends a plan: the cursor to its place; gives the bytes of the whole frame.
    const auto finish = [&](Painter& painter) {
        painter.move_to(visible);
        return painter.journey ? out_.size() + hide_cursor.size() + show_cursor.size() : out_.size();
    };
    out_.clear();
    bool journey = false;
    if (!valid_) {
        shown_ = Shown{};
        for (auto& line : shown_.unknown) line.fill(true);
        Painter painter{shown_, out_, mode_, abilities_, cells};
        if (abilities_.erase_in_background) {
            out_ += reset_colors;
            painter.erase_all(commonest_blank_color(cells));
        } else {
            // The terminal's own colours: every cell stays unknown until it is written.
            out_ += reset_and_erase;
        }
        painter.paint();
        finish(painter);
        journey = true;
    } else {
        const Shown before = shown_;
        Painter plain{shown_, out_, mode_, abilities_, cells};
        plain.paint();
        std::size_t best = finish(plain);
        journey = plain.journey;
        // Another plan replaces the plain one where it comes out shorter.
        const auto try_plan_with = [&](const auto& start, bool paints) {
            trial_shown_ = before;
            trial_out_.clear();
            std::swap(out_, trial_out_);
            Painter trial{trial_shown_, out_, mode_, abilities_, cells};
            start(trial);
            if (paints) trial.paint();
            const std::size_t size = finish(trial);
            if (size < best) {
                best = size;
                journey = trial.journey;
                std::swap(shown_, trial_shown_);
            } else {
                std::swap(out_, trial_out_);
            }
        };
        const auto try_plan = [&](const auto& start) { try_plan_with(start, true); };
        const auto try_plan_split = [&](const auto& whole) { try_plan_with(whole, false); };
        if (abilities_.scroll_region) {
            if (const auto band = moved_band(before, cells))
                try_plan([&](Painter& painter) { painter.shift(*band); });
        }
        if (abilities_.erase_in_background && changed_cells(before, cells) >= screen_columns) {
            const auto color = commonest_blank_color(cells);
            if (color) {
                try_plan([&](Painter& painter) { painter.erase_all(color); });
                // The rows above as they come, then the rest of the screen cleared at once.
                const auto gains = erase_gains(before, cells, *color);
                // A band of rows cleared by deleting them all inside a scroll region.
                // A scroll region never has all its rows deleted (the Linux console deletes
                // one less): either all but the last row, which comes up to the top, or
                // the band with the row below it, which comes up in their place.
                if (abilities_.scroll_region) {
                    if (const auto band = erased_band(gains); band && band->bottom != screen_rows) {
                        const int count = band->shift;
                        if (count > 1)
                            try_plan([&](Painter& painter) { painter.shift({band->top, band->bottom, count - 1}); });
                        try_plan([&](Painter& painter) { painter.shift({band->top, band->bottom + 1, count}); });
                    }
                }
                for (const int row : erase_below_rows(gains)) {
                    if (row == 0) continue;
                    try_plan_split([&](Painter& painter) {
                        painter.paint(1, row - 1);
                        painter.erase_below(row, *color);
                        painter.paint(row, screen_rows);
                    });
                }
            }
        }
    }
    valid_ = true;
    if (journey) {
        out_.insert(0, hide_cursor);
        out_ += show_cursor;
        if (synchronized_) {
            out_.insert(0, begin_update);
            out_ += end_update;
        }
    }
    return out_;
}

std::string synchronized_update(std::string_view bytes)
{
    if (bytes.empty()) return {};
    std::string out = "\x1b[?2026h";
    out += bytes;
    out += "\x1b[?2026l";
    return out;
}

std::string small_window_notice(int rows, int columns)
{
    std::string out;
    out += hide_cursor;
    out += reset_and_erase;
    if (rows < 1 || columns < 1) return out;
    out += "\x1b[H";
    const std::string needed = std::to_string(screen_columns) + "x" + std::to_string(screen_rows);
    out += cut("Enlarge the window to " + needed, columns);
    if (rows >= 2) {
        out += "\x1b[2H";
        out += cut("(it is " + std::to_string(columns) + "x" + std::to_string(rows) + " now)", columns);
    }
    return out;
}

std::string terminal_safe_text(std::string_view utf8)
{
    std::string out;
    while (!utf8.empty()) {
        const Utf8Character c = decode_utf8(utf8);
        utf8.remove_prefix(c.length);
        if (c.kind != Utf8Character::Kind::Character) continue;
        // Controls steer the terminal, the line end aside; C1 controls too.
        if (c.code_point < 0x80) {
            if (c.code_point == '\n' || (c.code_point >= 0x20 && c.code_point != 0x7F))
                out += static_cast<char>(c.code_point);
        } else if (c.code_point > 0x9F) {
            append_utf8(out, c.code_point);
        }
    }
    return out;
}
