#include "frames/frame_plans.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "frames/glyphs.h"
#include "frames/sequences.h"

namespace {

// The band that, shifted, puts the most rows in place that are not in place now; none
// when shifting would put fewer than two there, or fewer than half of the band.
bool same_cells(const std::array<Cell, screen_columns>& a, const std::array<Cell, screen_columns>& b)
{
    static_assert(sizeof(Cell) == 2, "a cell is its two bytes, compared as they are");
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// A hash of a row's cells, taken eight bytes at a time.
std::uint64_t row_hash(const std::array<Cell, screen_columns>& line)
{
    static_assert(sizeof line % sizeof(std::uint64_t) == 0);
    std::array<std::uint64_t, sizeof line / sizeof(std::uint64_t)> words;
    std::memcpy(words.data(), line.data(), sizeof line);
    std::uint64_t hash = 1469598103934665603u;
    for (const std::uint64_t word : words) hash = (hash ^ word) * 1099511628211u;
    return hash ^ (hash >> 29);
}

// Which shown rows show which wanted rows whole, and how many such pairs each shift of
// rows (shown row less wanted row) has.
struct RowMatches {
    std::array<std::array<bool, screen_rows>, screen_rows> shows{};  // [wanted row][shown row]
    std::array<int, 2 * screen_rows - 1> by_shift{};                   // shift + screen_rows - 1

    RowMatches(const ShownScreen& shown, const Cells& wanted)
    {
        std::array<std::uint64_t, screen_rows> wanted_hash{}, shown_hash{};
        std::array<bool, screen_rows> shown_known{};
        for (std::size_t r = 0; r < screen_rows; ++r) {
            wanted_hash[r] = row_hash(wanted[r]);
            shown_hash[r] = row_hash(shown.cells[r]);
            shown_known[r] = std::memchr(shown.unknown[r].data(), true, screen_columns) == nullptr;
        }
        for (std::size_t w = 0; w < screen_rows; ++w) {
            for (std::size_t r = 0; r < screen_rows; ++r) {
                if (!shown_known[r] || wanted_hash[w] != shown_hash[r] || !same_cells(wanted[w], shown.cells[r]))
                    continue;
                shows[w][r] = true;
                ++by_shift[r + screen_rows - 1 - w];
            }
        }
    }
    bool shown_by(int wanted_row, int shown_row) const { return shows[index(wanted_row)][index(shown_row)]; }
    int pairs(int shift) const { return by_shift[static_cast<std::size_t>(shift + screen_rows - 1)]; }
};

// The band that, shifted, puts the most rows in place that are not in place now; none
// when shifting would put fewer than two there, or fewer than half of the band.
std::optional<Band> find_moved_band(const RowMatches& rows)
{
    std::optional<Band> best;
    int best_gain = 1;
    for (int shift = -(screen_rows - 1); shift < screen_rows; ++shift) {
        if (shift == 0 || rows.pairs(shift) == 0) continue;
        int run_start = 0, gain = 0;
        for (int row = 1; row <= screen_rows + 1; ++row) {
            const int source = row + shift;
            const bool in_place =
                row <= screen_rows && source >= 1 && source <= screen_rows && rows.shown_by(row, source);
            if (in_place) {
                if (run_start == 0) run_start = row;
                if (!rows.shown_by(row, row)) ++gain;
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

// A cell in place that an erase makes to be written again is weighed as its glyph and
// the moves around it: three cells' worth of the erase's gain.
constexpr int rewrite_weight = 3;
// An erase is tried only where it makes more cells right than this, net: fewer pay for
// little beyond the erase and the moves around it.
constexpr int least_erase_worth = 8;

// What erasing each row in the colour is worth: the cells it makes right, less those in
// place that it would make to be written again.
using CellMarks = std::array<std::array<bool, screen_columns>, screen_rows>;

std::array<int, screen_rows> erase_gains(const CellMarks& in_place, const Cells& wanted, std::uint8_t color)
{
    const Cell blank_cell{' ', color};
    std::uint16_t blank_word;
    std::memcpy(&blank_word, &blank_cell, sizeof blank_word);
    std::array<int, screen_rows> gains{};
    for (std::size_t r = 0; r < screen_rows; ++r) {
        std::uint16_t words[screen_columns];
        std::memcpy(words, wanted[r].data(), sizeof words);
        int gain = 0;
        for (std::size_t c = 0; c < screen_columns; ++c) {
            const bool blank = words[c] == blank_word;
            gain += (blank && !in_place[r][c]) ? 1 : 0;
            gain -= (!blank && in_place[r][c]) ? rewrite_weight : 0;
        }
        gains[r] = gain;
    }
    return gains;
}

// The rows whose erase together is worth the most, when that is worth anything.
std::optional<Band> find_erased_band(const std::array<int, screen_rows>& gains)
{
    std::optional<Band> best;
    int best_worth = least_erase_worth;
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

// The two rows from which an erase to the screen's end is worth the most.
std::array<int, 2> find_erase_below_rows(const std::array<int, screen_rows>& gains)
{
    std::array<int, screen_rows + 2> worth{};
    for (int row = screen_rows; row >= 1; --row)
        worth[static_cast<std::size_t>(row)] = worth[static_cast<std::size_t>(row) + 1] + gains[index(row)];
    std::array<int, 2> best{0, 0};
    for (int row = 2; row <= screen_rows; ++row) {
        const int w = worth[static_cast<std::size_t>(row)];
        if (w < least_erase_worth) continue;
        if (best[0] == 0 || w > worth[static_cast<std::size_t>(best[0])]) {
            best[1] = best[0];
            best[0] = row;
        } else if (best[1] == 0 || w > worth[static_cast<std::size_t>(best[1])]) {
            best[1] = row;
        }
    }
    return best;
}

// The least bytes of a shift of the band: its rows deleted or inserted, inside a scroll
// region set and reset unless the band reaches the bottom row; then the glyphs of the
// rows that come in blank.
std::size_t shift_least_bytes(const FrameChange& change, const Band& band)
{
    const int count = std::abs(band.shift);
    int bytes = (band.shift > 0 ? sequence::delete_lines : sequence::insert_lines).length(count);
    if (band.bottom != screen_rows)
        bytes += sequence::scroll_region.length(band.top, band.bottom) + sequence::whole_screen_region.length();
    const int first_new = band.shift > 0 ? band.bottom - count + 1 : band.top;
    return static_cast<std::size_t>(bytes) + hide_and_show_length + change.glyph_runs_in(first_new, first_new + count - 1);
}

// The two ways to clear an erased band by deleting its rows in a scroll region, which
// never has all its rows deleted (the Linux console deletes one less): all but the last
// row, which comes up to the top, or the band with the row below it, which comes up in
// their place.
Band band_but_its_last_row(const Band& band) { return {band.top, band.bottom, band.shift - 1}; }
Band band_and_the_row_below(const Band& band) { return {band.top, band.bottom + 1, band.shift}; }

bool always(const FrameChange&) { return true; }
bool has_moved_band(const FrameChange& change) { return change.moved_band.has_value(); }
bool erases(const FrameChange& change) { return change.erase_color.has_value(); }
bool has_erased_band_of_rows(const FrameChange& change) { return change.erased_band && change.erased_band->shift > 1; }
bool has_erased_band(const FrameChange& change) { return change.erased_band.has_value(); }
template <std::size_t choice>
bool has_erase_below(const FrameChange& change)
{
    return change.erase_below_rows[choice] != 0;
}

void paint_cells(Painter& painter, const FrameChange&) { painter.paint(); }

void shift_moved_band(Painter& painter, const FrameChange& change)
{
    painter.shift(*change.moved_band);
    painter.paint();
}

void erase_then_cells(Painter& painter, const FrameChange& change)
{
    painter.erase_all(change.erase_color);
    painter.paint();
}

void delete_band_but_last_row(Painter& painter, const FrameChange& change)
{
    painter.shift(band_but_its_last_row(*change.erased_band));
    painter.paint();
}

void delete_band_and_row_below(Painter& painter, const FrameChange& change)
{
    painter.shift(band_and_the_row_below(*change.erased_band));
    painter.paint();
}

// The rows above as they come, then the rest of the screen cleared at once.
template <std::size_t choice>
void cells_then_erase_below(Painter& painter, const FrameChange& change)
{
    const int row = change.erase_below_rows[choice];
    painter.paint(1, row - 1);
    painter.erase_below(row, *change.erase_color);
    painter.paint(row, screen_rows);
}

// Painted as it comes, row by row from the left, each run of one cell that is out of
// place is written by a way of its own, and each stretch of them is reached by a move.
std::size_t cells_least(const FrameChange& change)
{
    if (change.changed_stretches == 0) return 0;
    const int moves = change.changed_stretches - 1;
    return static_cast<std::size_t>(change.changed_runs + moves) + (moves > 0 ? hide_and_show_length : 0);
}

std::size_t moved_band_least(const FrameChange& change) { return shift_least_bytes(change, *change.moved_band); }

std::size_t erase_all_least(const FrameChange& change)
{
    return static_cast<std::size_t>(sequence::erase_screen.length()) + hide_and_show_length +
           change.glyph_runs_in(1, screen_rows);
}

std::size_t band_but_last_row_least(const FrameChange& change)
{
    return shift_least_bytes(change, band_but_its_last_row(*change.erased_band));
}

std::size_t band_and_row_below_least(const FrameChange& change)
{
    return shift_least_bytes(change, band_and_the_row_below(*change.erased_band));
}

// The rows below the erase's first are wholly blank after it.
template <std::size_t choice>
std::size_t erase_below_least(const FrameChange& change)
{
    return static_cast<std::size_t>(sequence::erase_to_screen_end.length()) + hide_and_show_length +
           change.glyph_runs_in(change.erase_below_rows[choice] + 1, screen_rows);
}

}  // namespace

namespace {

// A row's cells as 16-bit words, the character in the low byte, as the painter's cells
// lie in memory: compared a row at a time in few instructions.
using RowWords = std::array<std::uint16_t, screen_columns>;

RowWords words_of(const std::array<Cell, screen_columns>& line)
{
    static_assert(sizeof(RowWords) == sizeof line);
    RowWords words;
    std::memcpy(words.data(), line.data(), sizeof line);
    return words;
}

// Whether the terminal shows each cell of the row as wanted.
void mark_in_place(const ShownScreen& shown, const RowWords& wanted, int row, std::array<bool, screen_columns>& marks)
{
    const RowWords shown_words = words_of(shown.cells[index(row)]);
    const auto& unknown = shown.unknown[index(row)];
    std::array<std::uint8_t, screen_columns> unknown_bytes;
    std::memcpy(unknown_bytes.data(), unknown.data(), screen_columns);
    for (std::size_t c = 0; c < screen_columns; ++c)
        marks[c] = (static_cast<int>(shown_words[c] == wanted[c]) & static_cast<int>(unknown_bytes[c] == 0)) != 0;
}

}  // namespace

namespace {

// The runs of one glyph but a blank in a row: wherever a cell other than a blank differs
// from the one before it.
int count_glyph_runs(const RowWords& line)
{
    constexpr std::uint16_t character_bits = 0xFF;
    int runs = (line[0] & character_bits) != ' ' ? 1 : 0;
    for (std::size_t c = 1; c < screen_columns; ++c)
        runs += static_cast<int>(line[c] != line[c - 1]) & static_cast<int>((line[c] & character_bits) != ' ');
    return runs;
}

}  // namespace

// The runs of one cell with a cell out of place, found from those cells, of which a
// frame mostly has few.
void FrameChange::tally_changes(const RowWords& line, const std::array<bool, screen_columns>& marks, int& changed)
{
    std::size_t end_of_last = 0;  // just past the last changed run; 0 for none yet
    const auto out_of_place = [&](std::size_t from) {
        return static_cast<std::size_t>(std::find(marks.begin() + static_cast<std::ptrdiff_t>(from), marks.end(), false) -
                                        marks.begin());
    };
    for (std::size_t found = out_of_place(0); found < screen_columns; found = out_of_place(end_of_last)) {
        std::size_t start = found;
        while (start > 0 && line[start - 1] == line[found]) --start;
        std::size_t end = found + 1;
        while (end < screen_columns && line[end] == line[found]) ++end;
        changed += static_cast<int>(std::count(marks.begin() + static_cast<std::ptrdiff_t>(found),
                                               marks.begin() + static_cast<std::ptrdiff_t>(end), false));
        ++changed_runs;
        if (end_of_last == 0 || start != end_of_last) ++changed_stretches;
        end_of_last = end;
    }
}

FrameChange::FrameChange(const ShownScreen& shown, const Cells& cells, FrameAbilities frame_abilities)
    : before(shown), wanted(cells), abilities(frame_abilities)
{
    const RowMatches rows{before, wanted};
    CellMarks in_place;
    int changed = 0;
    for (int row = 1; row <= screen_rows; ++row) {
        const RowWords line = words_of(wanted[index(row)]);
        auto& marks = in_place[index(row)];
        glyph_runs[index(row)] = count_glyph_runs(line);
        if (rows.shown_by(row, row)) {
            marks.fill(true);
            continue;
        }
        mark_in_place(before, line, row, marks);
        tally_changes(line, marks, changed);
    }
    if (abilities.scroll_region) moved_band = find_moved_band(rows);
    // Erasing pays only where at least a row's worth of cells changes.
    if (!abilities.erase_in_background || changed < screen_columns) return;
    erase_color = commonest_blank_color(wanted);
    if (!erase_color) return;
    const auto gains = erase_gains(in_place, wanted, *erase_color);
    if (abilities.scroll_region) {
        erased_band = find_erased_band(gains);
        if (erased_band && erased_band->bottom == screen_rows) erased_band.reset();
    }
    erase_below_rows = find_erase_below_rows(gains);
}

std::size_t FrameChange::glyph_runs_in(int first, int last) const
{
    std::size_t runs = 0;
    for (int row = first; row <= last; ++row) runs += static_cast<std::size_t>(glyph_runs[index(row)]);
    return runs;
}

const std::array<FramePlan, 7> frame_plans = {{
    {"cells", always, paint_cells, cells_least},
    {"moved band", has_moved_band, shift_moved_band, moved_band_least},
    {"erase all", erases, erase_then_cells, erase_all_least},
    {"erased band, its last row up", has_erased_band_of_rows, delete_band_but_last_row, band_but_last_row_least},
    {"erased band, the row below up", has_erased_band, delete_band_and_row_below, band_and_row_below_least},
    {"erase below", has_erase_below<0>, cells_then_erase_below<0>, erase_below_least<0>},
    {"erase below, second row", has_erase_below<1>, cells_then_erase_below<1>, erase_below_least<1>},
}};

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
