#include "frames/painter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "frames/cursor_moves.h"
#include "frames/glyphs.h"
#include "frames/palette.h"
#include "frames/sequences.h"

namespace {

int foreground_of(std::uint8_t color) { return color & 0x0F; }
int background_of(std::uint8_t color) { return (color >> 4) & 0x0F; }

// PC colours count blue 1, green 2, red 4; ANSI colours red 1, green 2, blue 4.
int ansi_index(int pc_color) { return (pc_color & 0b1010) | ((pc_color & 1) << 2) | ((pc_color >> 2) & 1); }

void append_color_part(std::string& out, ColorMode mode, int pc_color, bool background)
{
    if (mode == ColorMode::TrueColor) {
        const Rgb rgb = vga_palette[static_cast<std::size_t>(pc_color)];
        out += background ? "48;2;" : "38;2;";
        append_decimal(out, rgb.red);
        out += ';';
        append_decimal(out, rgb.green);
        out += ';';
        append_decimal(out, rgb.blue);
        return;
    }
    const int base = (pc_color & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
    append_decimal(out, base + ansi_index(pc_color & 7));
}

// The bytes of cells written as glyphs.
int glyphs_length(Cell cell, int count) { return glyph_of(cell).size * count; }

// The bytes of a run of one cell written as its glyph and a repeat, or none without REP.
std::optional<int> repeat_length(Cell cell, int count, const FrameAbilities& abilities)
{
    if (!abilities.repeat) return std::nullopt;
    return glyph_of(cell).size + sequence::repeat.length(count - 1);
}

// Cells passed over along the row: written again as they are, or a move right.
int skip_length(Cell cell, int count)
{
    return count == 0 ? 0 : std::min(glyphs_length(cell, count), sequence::cursor_forward.length(count));
}

// An erase leaves the cursor where it was; the move on past the cells it blanked is
// weighed as a CUF over the few columns that a run of blanks in a row of text spans.
constexpr int few_columns = 2;
constexpr int move_past_erased = sequence::cursor_forward.length(few_columns);

}  // namespace

// The cells from `column` on that are like the cell there, up to the last of them that
// is out of place.
struct Painter::CellRun {
    int row, column;
    Cell cell;
    int same;         // cells like this one from `column` on
    int count;        // of them, up to the last out of place
    int from;         // the first of the blanks in this colour that run up to `column`
    bool erases;      // a blank, on a terminal that erases in the background in force
    bool to_line_end; // the cells like this one reach the row's end
};

const Painter::RunWay Painter::cell_run_ways[5] = {
    {"erase to the row's end", &Painter::erase_to_end_worth, &Painter::erase_to_end},
    {"erase from the row's start", &Painter::erase_from_start_worth, &Painter::erase_from_start},
    {"glyph and repeat", &Painter::repeat_worth, &Painter::repeat_glyph},
    {"erase characters", &Painter::erase_characters_worth, &Painter::erase_characters},
    {"glyph", &Painter::always, &Painter::write_glyph},
};

void Painter::erase_all(std::optional<std::uint8_t> color)
{
    if (color) set_color(*color);
    sequence::erase_screen.write(out_);
    const bool known = color && abilities_.erase_in_background;
    for (int row = 1; row <= screen_rows; ++row) erased(row, 1, screen_columns, known);
    journey = true;
}

// The erase starts at the row's first cell to change, or before it in blanks of that
// colour, wherever the move there and on to that cell costs the least.
void Painter::erase_below(int row, std::uint8_t color)
{
    journey = true;
    const auto& line = wanted_[index(row)];
    int first = 1;
    while (first < screen_columns && in_place(row, first)) ++first;
    int from = first;
    while (from > 1 && is_blank(line[index(from - 1)]) && line[index(from - 1)].color == color) --from;
    const bool writes_first = !(is_blank(line[index(first)]) && line[index(first)].color == color);
    const auto cost = [&](int column) {
        return move_cost({row, column}) +
               (writes_first && column != first ? sequence::cursor_forward.length(first - column) : 0);
    };
    const int start = cost(from) < cost(first) ? from : first;
    move_to({row, start});
    set_color(color);
    sequence::erase_to_screen_end.write(out_);
    erased(row, start, screen_columns, true);
    for (int r = row + 1; r <= screen_rows; ++r) erased(r, 1, screen_columns, true);
}

void Painter::shift(const Band& band)
{
    journey = true;
    const int count = std::abs(band.shift);
    const int first_new = band.shift > 0 ? band.bottom - count + 1 : band.top;
    // The rows that come in blank: in the colour of their first cell, where that is a
    // blank and the terminal erases in the colour in force.
    const Cell incoming = wanted_[index(first_new)][0];
    if (abilities_.erase_in_background && is_blank(incoming)) set_color(incoming.color);
    const bool region = band.bottom != screen_rows;
    if (region) {
        sequence::scroll_region.write(out_, band.top, band.bottom);
        shown_.at = Position{1, 1};  // setting the region homes the cursor
    }
    move_to({band.top, 1});
    (band.shift > 0 ? sequence::delete_lines : sequence::insert_lines).write(out_, count);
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
        sequence::whole_screen_region.write(out_);
        shown_.at = Position{1, 1};
    } else {
        shown_.at.reset();  // terminals differ on the column after a row is deleted
    }
}

void Painter::paint(int first, int last)
{
    for (int row = first; row <= last; ++row) paint_row(row);
}

int Painter::move_cost(Position target) const { return plan_move(shown_.at, target, abilities_, shown_).length; }

void Painter::move_to(Position target)
{
    write_move(out_, plan_move(shown_.at, target, abilities_, shown_), target, shown_);
    shown_.at = target;
}

void Painter::set_color(std::uint8_t color)
{
    const std::optional<std::uint8_t> old = shown_.color;
    if (old == color) return;
    const bool foreground_changes = !old || foreground_of(*old) != foreground_of(color);
    const bool background_changes = !old || background_of(*old) != background_of(color);
    sequence::select_colors.begin(out_);
    if (foreground_changes) append_color_part(out_, mode_, foreground_of(color), false);
    if (foreground_changes && background_changes) sequence::select_colors.separate(out_);
    if (background_changes) append_color_part(out_, mode_, background_of(color), true);
    sequence::select_colors.end(out_);
    shown_.color = color;
}

void Painter::erased(int row, int first, int last, bool known)
{
    for (int column = first; column <= last; ++column) {
        shown_.cells[index(row)][index(column)] = Cell{' ', known ? *shown_.color : std::uint8_t{0}};
        shown_.unknown[index(row)][index(column)] = !known;
    }
}

// The cursor after the last, as a glyph leaves it: unknown past column 80, where
// terminals disagree.
void Painter::written(int row, int column, int count, Cell cell)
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

// To a cell about to be drawn.
void Painter::go_to(int row, int column)
{
    if (shown_.at == Position{row, column}) return;
    journey = true;
    move_to({row, column});
}

// The row blank in the colour from `column` on, where the cells from `from` up to it are
// to be blanks of that colour too, by the erase that costs the fewest bytes with the move
// before it: from a column in between, or the whole line from wherever the cursor stands
// on it or above or below it when `from` is the row's start.
void Painter::erase_line_end(int row, int from, int column, std::uint8_t color)
{
    const std::optional<Position> at = shown_.at;
    int start = column;
    int best = move_cost({row, column}) + sequence::erase_to_line_end.length();
    const auto consider = [&](int candidate) {
        const int length = move_cost({row, candidate}) + sequence::erase_to_line_end.length();
        if (length < best) {
            best = length;
            start = candidate;
        }
    };
    consider(from);
    if (at && at->row == row && at->column >= from && at->column <= column) consider(at->column);
    bool whole_line = false;
    if (from == 1 && at && move_cost({row, at->column}) + sequence::erase_whole_line.length() < best) {
        whole_line = true;
        start = at->column;
    }
    go_to(row, start);
    set_color(color);
    (whole_line ? sequence::erase_whole_line : sequence::erase_to_line_end).write(out_);
    erased(row, whole_line ? 1 : start, screen_columns, true);
}

Painter::CellRun Painter::run_at(int row, int column) const
{
    const auto& line = wanted_[index(row)];
    const Cell cell = line[index(column)];
    int same = 1;
    int last_out_of_place = column;
    while (column + same <= screen_columns && line[index(column + same)] == cell) {
        if (!in_place(row, column + same)) last_out_of_place = column + same;
        ++same;
    }
    const bool erases = abilities_.erase_in_background && is_blank(cell);
    int from = column;
    while (erases && from > 1 && line[index(from - 1)] == cell) --from;
    return {row, column, cell, same, last_out_of_place - column + 1, from, erases, column + same > screen_columns};
}

bool Painter::row_in_place(int row) const
{
    static_assert(sizeof(Cell) == 2, "a cell is its two bytes, compared as they are");
    return std::memcmp(shown_.cells[index(row)].data(), wanted_[index(row)].data(), sizeof wanted_[0]) == 0 &&
           std::memchr(shown_.unknown[index(row)].data(), true, screen_columns) == nullptr;
}

void Painter::paint_row(int row)
{
    if (row_in_place(row)) return;
    int column = 1;
    while (column <= screen_columns) {
        if (in_place(row, column)) {
            ++column;
            continue;
        }
        const CellRun run = run_at(row, column);
        for (const RunWay& way : cell_run_ways) {
            if ((this->*way.worth)(run)) {
                column = (this->*way.bring)(run);
                break;
            }
        }
    }
}

bool Painter::erase_to_end_worth(const CellRun& run) const
{
    return run.erases && run.to_line_end && glyphs_length(run.cell, run.count) > sequence::erase_to_line_end.length();
}

int Painter::erase_to_end(const CellRun& run)
{
    erase_line_end(run.row, run.from, run.column, run.cell.color);
    return screen_columns + 1;
}

// Blanks from the row's start, then a cell to write: erasing the start of the row up to
// that cell, with the cursor left on it, against writing the blanks and passing over the
// rest of them. The erase takes the cell under the cursor too, which is then written again.
bool Painter::erase_from_start_worth(const CellRun& run) const
{
    if (!run.erases || run.from != 1 || run.to_line_end) return false;
    const int next = run.column + run.same;
    const int blanks = std::min(glyphs_length(run.cell, run.count),
                                repeat_length(run.cell, run.count, abilities_).value_or(glyphs_length(run.cell, run.count)));
    const int passed = skip_length(run.cell, run.same - run.count);
    const Cell next_cell = wanted_[index(run.row)][index(next)];
    const int again = in_place(run.row, next) ? glyphs_length(next_cell, 1) : 0;
    return move_cost({run.row, next}) + sequence::erase_to_line_start.length() + again <
           move_cost({run.row, run.column}) + blanks + passed;
}

int Painter::erase_from_start(const CellRun& run)
{
    const int next = run.column + run.same;
    go_to(run.row, next);
    set_color(run.cell.color);
    sequence::erase_to_line_start.write(out_);
    erased(run.row, 1, next, true);
    return next;
}

bool Painter::repeat_worth(const CellRun& run) const
{
    const auto repeated = repeat_length(run.cell, run.count, abilities_);
    return repeated && run.count > 1 && glyphs_length(run.cell, run.count) > *repeated;
}

int Painter::repeat_glyph(const CellRun& run)
{
    go_to(run.row, run.column);
    set_color(run.cell.color);
    append_glyph(out_, run.cell);
    sequence::repeat.write(out_, run.count - 1);
    written(run.row, run.column, run.count, run.cell);
    return run.column + run.count;
}

// Worth it for a long run, or for the row's last change, after which the cursor leaves
// the row anyway.
bool Painter::erase_characters_worth(const CellRun& run) const
{
    if (!run.erases) return false;
    const int blanks = glyphs_length(run.cell, run.count);
    const int erase = sequence::erase_characters.length(run.count);
    if (blanks > erase + move_past_erased) return true;
    if (blanks <= erase) return false;
    for (int after = run.column + run.count; after <= screen_columns; ++after)
        if (!in_place(run.row, after)) return false;
    return true;
}

int Painter::erase_characters(const CellRun& run)
{
    go_to(run.row, run.column);
    set_color(run.cell.color);
    sequence::erase_characters.write(out_, run.count);
    erased(run.row, run.column, run.column + run.count - 1, true);
    return run.column + run.count;
}

int Painter::write_glyph(const CellRun& run)
{
    go_to(run.row, run.column);
    set_color(run.cell.color);
    append_glyph(out_, run.cell);
    written(run.row, run.column, 1, run.cell);
    return run.column + 1;
}
