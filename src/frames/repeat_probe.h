#pragma once
// Whether the terminal repeats the glyphs that frames repeat. A terminal's description
// may say it has CSI n b while the terminal drops the sequence, or repeats only ASCII
// glyphs; every run a frame sends as one glyph and a repeat would then show as one cell.
// So the repeat is tried before the first frame: a double-line glyph in the last row's
// first column, one repeat of it, and a request for the cursor's place. A terminal that
// repeats it reports column 3; one that does not, column 2. The first frame erases the
// whole screen, so nothing of the trial stays on it.

#include <string_view>

#include "frames/cells.h"
#include "frames/sequences.h"

// The row the trial writes on: the cursor's report names it, and no key's sequence has a
// number above 1 where a report has its row.
inline constexpr int repeat_probe_row = screen_rows;

// The bytes of the trial: the cursor to the row's start, the glyph, one repeat, the request.
inline constexpr auto repeat_probe_bytes = BuiltSequence<24>::of([](auto& out) {
    sequence::cursor_position.write(out, repeat_probe_row, 1);
    out += "\xe2\x95\x90";  // the double line, as a frame sends it
    out += control_introducer;  // one repeat, its count written though it is the default
    out += '1';
    out += sequence::repeat.final_byte;
    sequence::cursor_report_request.write(out);
});
inline constexpr std::string_view repeat_probe = repeat_probe_bytes.view();

// Whether the cursor, reported at row;column after the trial, shows the glyph repeated.
constexpr bool repeat_proven(int row, int column) { return row == repeat_probe_row && column == 3; }
