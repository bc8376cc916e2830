#include "console/line_input.h"

#include <cstddef>
#include <vector>

#include "console/input_rules.h"
#include "console/line_editor.h"

namespace {

constexpr std::string_view break_text = "*Break*";

// The cursor after a glyph written into `cell`: the next column, or the pending wrap.
Position after_cell(Position cell) { return {cell.row, cell.column + 1}; }

// Where the typed text stands on the screen, and the writing of its stale part there.
// Every cell goes through the console's glyph writer, which keeps the record of what
// changed.
class LineView {
public:
    explicit LineView(Console& con) : con_(con), places_{con.cursor} {}

    // Writes the text from the change's first stale character to its end again, and
    // blanks the cells that a text shortened from the change's old length no longer
    // covers. Cells before it and the rest of the row are not touched.
    void show(const std::string& text, const LineChange& change);

    // The visible cursor for the edit position: on the character there, or after the text.
    Position cursor(const LineModel& line) const
    {
        return line.edit_position() < line.text().size() ? cell(line.edit_position())
                                                         : end_of_text(line.text().size());
    }
    Position end_of_text(std::size_t length) const { return length == 0 ? places_[0] : after_cell(cell(length - 1)); }

private:
    // places_[0] is the cursor where the text begins (column 81 when the prompt filled its
    // row); places_[i + 1] is the cell of character i. A shortened text keeps the cells of
    // the characters it lost, so a text that grows again fills the same cells.
    Position cell(std::size_t index) const { return places_[index + 1]; }

    void put(std::size_t index, char c);

    Console& con_;
    std::vector<Position> places_;
};

void LineView::show(const std::string& text, const LineChange& change)
{
    // Characters written again into cells they had leave the cursor where it stood; only
    // one that reaches a new cell is typed there, and the cursor follows it.
    const Position cursor_before = con_.cursor;
    const std::size_t cells_before = places_.size();
    for (std::size_t i = change.from; i < text.size(); ++i) put(i, text[i]);
    for (std::size_t i = text.size(); i < change.old_length; ++i) put(i, ' ');
    if (places_.size() == cells_before) write_glyphs(con_, cursor_before, "");
}

void LineView::put(std::size_t index, char c)
{
    if (index + 1 < places_.size()) {
        const Position at = cell(index);
        if (at.row >= 1) write_glyphs(con_, at, std::string_view(&c, 1));  // else scrolled off the top
        return;
    }
    // A cell the text has not reached before: written as the next character of the line,
    // which may wrap and scroll. The cells of the text in the window move up with it (row
    // 25 stays, rows above row 1 are gone).
    const Position before = index == 0 ? places_[0] : after_cell(cell(index - 1));
    if (const int scrolled = write_glyphs(con_, before, std::string_view(&c, 1))) {
        for (Position& place : places_)
            if (place.row <= window_last_row) place.row -= scrolled;
    }
    places_.push_back({con_.cursor.row, con_.cursor.column - 1});
}

// "*Break*" at `at`, then the ending of the fatal error stop.
[[noreturn]] void break_stop(Console& con, Position at)
{
    write_glyphs(con, at, break_text.substr(0, 1));
    int first = con.cursor.row;
    const int scrolled = write_glyphs(con, con.cursor, break_text.substr(1));
    if (first <= window_last_row) first -= scrolled;
    const int last = con.cursor.row;
    // The row holding "*Break*", or both rows when it wrapped, stays readable after the end.
    std::string last_words = screen_rows_text(con, first, first);
    if (last != first) {
        last_words += '\n';
        last_words += screen_rows_text(con, last, last);
    }

    print_text(con, "", LineEnd::Yes);
    print_text(con, "Hit any key to return to system", LineEnd::No);
    con.break_pending = false;
    stop_after_key(con, last_words);
}

// The prompt, its question mark, and one line typed and ended with Enter; the cursor then
// stands at column 1 of the row below the one the cursor was on.
std::string prompted_line(Console& con, std::string_view prompt)
{
    print_unfitted(con, prompt, LineEnd::No);
    print_unfitted(con, "? ", LineEnd::No);
    LineModel line;
    LineView view(con);
    for (;;) {
        write_glyphs(con, view.cursor(line), "");
        take_arrived_presses(con);
        // A Ctrl+Break, pressed before the input or while it waits, ends it before any
        // further key.
        if (con.break_pending) break_stop(con, view.cursor(line));
        const auto press = poll_press(con);
        if (!press) {
            wait_for_press(con);
            continue;
        }
        const LineChange change = act_on_key(line, *press);
        view.show(line.text(), change);
        if (change.refused) beep(con);
        if (change.ending == LineChange::Ending::Break) break_stop(con, view.end_of_text(line.text().size()));
        if (change.ending == LineChange::Ending::Line) break;
    }
    write_glyphs(con, view.cursor(line), "");
    print_text(con, "", LineEnd::Yes);
    return line.text();
}

// The failure's messages below the typed line, an empty row between, ready for the
// prompt to be written again.
void redo_from_start(Console& con, bool overflow)
{
    print_text(con, "", LineEnd::Yes);
    if (overflow) print_text(con, "Overflow", LineEnd::Yes);
    print_text(con, "Redo from start", LineEnd::Yes);
}

}  // namespace

std::string input_text(Console& con, std::string_view prompt)
{
    for (;;) {
        if (auto value = read_text_value(prompted_line(con, prompt))) return *value;
        redo_from_start(con, false);
    }
}

std::int16_t input_number(Console& con, std::string_view prompt)
{
    for (;;) {
        const NumberReading reading = read_number_value(prompted_line(con, prompt));
        if (reading.outcome == NumberReading::Outcome::Value) return reading.value;
        redo_from_start(con, reading.outcome == NumberReading::Outcome::Overflow);
    }
}
