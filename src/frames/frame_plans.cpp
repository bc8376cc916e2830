#include "frames/frame_plans.h"

#include <algorithm>
#include <cstdlib>

#include "frames/glyphs.h"
#include "frames/sequences.h"

namespace {

constexpr std::size_t hide_and_show =
    static_cast<std::size_t>(sequence::hide_cursor.length() + sequence::show_cursor.length());

// The band that, shifted, puts the most rows in place that are not in place now; none
// when shifting would put fewer than two there, or fewer than half of the band.
std::optional<Band> find_moved_band(const ShownScreen& shown, const Cells& wanted)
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

// A cell in place that an erase makes to be written again is weighed as its glyph and
// the moves around it: three cells' worth of the erase's gain.
constexpr int rewrite_weight = 3;
// An erase is tried only where it makes more cells right than this, net: fewer pay for
// little beyond the erase and the moves around it.
constexpr int least_erase_worth = 8;

// What erasing each row in the colour is worth: the cells it makes right, less those in
// place that it would make to be written again.
std::array<int, screen_rows> erase_gains(const ShownScreen& shown, const Cells& wanted, std::uint8_t color)
{
    std::array<int, screen_rows> gains{};
    for (int row = 1; row <= screen_rows; ++row) {
        int gain = 0;
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell cell = wanted[index(row)][index(column)];
            const bool in_place = shown.shows(row, column, cell);
            const bool blank = is_blank(cell) && cell.color == color;
            if (blank && !in_place) ++gain;
            if (!blank && in_place) gain -= rewrite_weight;
        }
        gains[index(row)] = gain;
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

int changed_cells(const ShownScreen& shown, const Cells& wanted)
{
    int changed = 0;
    for (std::size_t r = 0; r < screen_rows; ++r)
        for (std::size_t c = 0; c < screen_columns; ++c)
            if (shown.unknown[r][c] || !(shown.cells[r][c] == wanted[r][c])) ++changed;
    return changed;
}

// The glyphs that must go out for these rows once they are blank: a run of one cell
// takes one byte at least (a glyph, and maybe a repeat), and erases write no glyph.
std::size_t glyph_runs(const Cells& wanted, int first, int last)
{
    std::size_t runs = 0;
    for (int row = first; row <= last; ++row) {
        const auto& line = wanted[index(row)];
        for (std::size_t c = 0; c < screen_columns; ++c)
            if (!is_blank(line[c]) && (c == 0 || !(line[c - 1] == line[c]))) ++runs;
    }
    return runs;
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
    return static_cast<std::size_t>(bytes) + hide_and_show + glyph_runs(change.wanted, first_new, first_new + count - 1);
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

std::size_t nothing_known(const FrameChange&) { return 0; }

std::size_t moved_band_least(const FrameChange& change) { return shift_least_bytes(change, *change.moved_band); }

std::size_t erase_all_least(const FrameChange& change)
{
    return static_cast<std::size_t>(sequence::erase_screen.length()) + hide_and_show +
           glyph_runs(change.wanted, 1, screen_rows);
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
    return static_cast<std::size_t>(sequence::erase_to_screen_end.length()) + hide_and_show +
           glyph_runs(change.wanted, change.erase_below_rows[choice] + 1, screen_rows);
}

}  // namespace

FrameChange::FrameChange(const ShownScreen& shown, const Cells& cells, FrameAbilities frame_abilities)
    : before(shown), wanted(cells), abilities(frame_abilities)
{
    if (abilities.scroll_region) moved_band = find_moved_band(before, wanted);
    // Erasing pays only where at least a row's worth of cells changes.
    if (!abilities.erase_in_background || changed_cells(before, wanted) < screen_columns) return;
    erase_color = commonest_blank_color(wanted);
    if (!erase_color) return;
    const auto gains = erase_gains(before, wanted, *erase_color);
    if (abilities.scroll_region) {
        erased_band = find_erased_band(gains);
        if (erased_band && erased_band->bottom == screen_rows) erased_band.reset();
    }
    erase_below_rows = find_erase_below_rows(gains);
}

const std::array<FramePlan, 7> frame_plans = {{
    {"cells", always, paint_cells, nothing_known},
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
