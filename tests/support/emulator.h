/*
 * Replays terminal output and compares the result with the cells a test expects. The replay loop
 * sends escape sequences through a parser to cursor, erase, colour and row operations, and sends
 * other printable bytes to a UTF-8 decoder that stores them under the cursor. Both paths share the
 * cursor, the colours in force and the screen, which persist from one replay to the next, so
 * frames can be applied in succession. Unexpected input is collected as text instead of stopping
 * the replay, and the final comparison requires that list to be empty.
 */
#pragma once
// A model terminal for the frame tests: it replays a frame's bytes onto 25x80 cells.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "data/cp437.h"
#include "frames/cells.h"

// A terminal of 25x80 cells that understands what a frame may contain and notes anything
// else: a raw control byte, an unknown sequence. Autowrap is off, as the editor sets it:
// a glyph in column 80 leaves the cursor there. With `erases_in_background` an erase
// leaves blanks in the colours in force; without it, in the terminal's own (-1). With
// `moves_with_controls` CR, LF and BS move the cursor, and an LF that scrolls is noted.
// `repeats` says which glyphs CSI n b repeats: terminals that claim it may drop it, or
// repeat only ASCII glyphs. A request for the cursor's place (CSI 6n) is answered in
// `answers`, as the terminal would send it back.
class Emulator {
public:
    // Every obeys CSI n b for each glyph, None ignores it, and AsciiOnly ignores it when the glyph
    // is U+0080 or above.
    enum class Repeats { Every, None, AsciiOnly };

    explicit Emulator(bool erases_in_background = false, bool moves_with_controls = false)
        : erases_in_background_(erases_in_background), moves_with_controls_(moves_with_controls)
    {
    }

    // The defaults match no cell that expect_shows builds, since its colours come from a colour
    // byte and are never negative. A place the frame never wrote therefore fails the comparison,
    // even where a "?" is expected.
    struct Cell {
        char32_t glyph = U'?';
        int foreground = -2;  // PC colours; -1 the terminal's default, -2 never written
        int background = -2;
        bool operator==(const Cell&) const = default;
    };

    void replay(std::string_view bytes)
    {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1B) {
                i = sequence(bytes, i);
                // Any sequence, even a colour change, ends the chance to repeat the glyph before
                // it. A repeat does so too, so a second CSI n b straight after the first is noted.
                after_glyph_ = false;
            } else if (moves_with_controls_ && (byte == '\r' || byte == '\n' || byte == '\b')) {
                control_move(byte);
                after_glyph_ = false;
                ++i;
            } else if (byte < 0x20 || byte == 0x7F) {
                faults.push_back("control byte " + std::to_string(byte));
                after_glyph_ = false;
                ++i;
            } else {
                i = glyph(bytes, i);
                after_glyph_ = true;
            }
        }
    }

    std::array<std::array<Cell, screen_columns>, screen_rows> screen{};
    // Row and column count from 1, so each access to `screen` subtracts 1.
    Position cursor{1, 1};
    bool cursor_visible = true;
    bool in_update = false;  // inside a synchronized update
    // One complete update adds 2.
    int updates = 0;         // beginnings and ends of synchronized updates
    int top_margin = 1, bottom_margin = screen_rows;  // the scroll region
    std::vector<std::string> faults;
    Repeats repeats = Repeats::Every;
    std::string answers;

private:
    // ANSI numbers have red in bit 0 and blue in bit 2, and PC numbers have them the other way
    // round: ANSI 1 (red) gives 4, and ANSI 3 (yellow) gives 6.
    static int pc_of_ansi(int ansi)
    {
        constexpr int pc[] = {0, 4, 2, 6, 1, 5, 3, 7};
        return pc[ansi];
    }

    // Only an exact match with a palette entry counts: 170, 85, 0 gives 6. Any other mix gives -3,
    // which differs from a PC colour, the default and the unwritten mark, so the cell comparison
    // shows it.
    static int pc_of_rgb(int red, int green, int blue)
    {
        constexpr int vga[16][3] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                                    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                                    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                                    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
        for (int color = 0; color < 16; ++color)
            if (vga[color][0] == red && vga[color][1] == green && vga[color][2] == blue) return color;
        return -3;
    }

    // Returns the index of the first byte after the sequence. For ESC[5;10H starting at 0, the
    // scan stops at H in index 6, the parameters are "5;10" and the result is 7.
    std::size_t sequence(std::string_view bytes, std::size_t i)
    {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            faults.push_back("ESC without [");
            // Only the ESC is skipped; the byte after it is then read as ordinary input.
            return i + 1;
        }
        std::size_t end = i + 2;
        while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
        if (end >= bytes.size()) {
            faults.push_back("unfinished sequence");
            return end;
        }
        const std::string parameters(bytes.substr(i + 2, end - i - 2));
        csi(parameters, bytes[end]);
        return end + 1;
    }

    // An omitted number stays -1, which keeps it distinct from a written 0: "5;10" gives 5 and 10,
    // ";5" gives -1 and 5, and an empty text gives a single -1. The result is never empty, so
    // callers may read n[0] unchecked.
    static std::vector<int> numbers(const std::string& parameters)
    {
        std::vector<int> values{-1};
        for (const char c : parameters) {
            if (c == ';') {
                values.push_back(-1);
            } else {
                values.back() = std::max(values.back(), 0) * 10 + (c - '0');
            }
        }
        return values;
    }

    void csi(const std::string& parameters, char final_byte)
    {
        if (parameters == "?25" && (final_byte == 'l' || final_byte == 'h')) {
            cursor_visible = final_byte == 'h';
            return;
        }
        if (parameters == "?2026" && (final_byte == 'l' || final_byte == 'h')) {
            const bool begins = final_byte == 'h';
            // Updates must alternate between begin and end; a begin inside an update or an end
            // outside one is noted, and the state still follows the latest request.
            if (begins == in_update) faults.push_back(begins ? "update begun twice" : "update ended unbegun");
            in_update = begins;
            ++updates;
            return;
        }
        // This has to come before the numbers are parsed, because "?" would otherwise be taken for
        // a digit worth 15.
        if (!parameters.empty() && parameters[0] == '?') {
            faults.push_back("mode " + parameters);
            return;
        }
        const std::vector<int> n = numbers(parameters);
        // An omitted or zero count or coordinate means 1, so CSI H goes to row 1, column 1 and CSI
        // 5 H to row 5, column 1.
        const auto at = [&](std::size_t index) { return index < n.size() && n[index] > 0 ? n[index] : 1; };
        switch (final_byte) {
        case 'H': cursor = {at(0), at(1)}; break;
        case 'G': cursor.column = at(0); break;
        case 'd': cursor.row = at(0); break;
        case 'C': cursor.column += at(0); break;
        case 'D': cursor.column -= at(0); break;
        case 'A': cursor.row -= at(0); break;
        case 'B': cursor.row += at(0); break;
        case 'J':
            if (n[0] == 2) {
                for (auto& line : screen) line.fill(erased());
            } else if (n[0] <= 0) {
                // From the cursor to the end of the screen.
                erase(cursor.column, screen_columns);
                // The 1-based cursor row is also the 0-based index of the row below it: with the
                // cursor in row 3, the fill starts at screen[3], which is row 4.
                for (auto row = static_cast<std::size_t>(cursor.row); row < screen.size(); ++row)
                    screen[row].fill(erased());
            } else {
                faults.push_back("erase of the screen's start");
            }
            break;
        case 'K':
            if (n[0] == 1) {
                erase(1, cursor.column);
            } else if (n[0] == 2) {
                erase(1, screen_columns);
            } else {
                erase(cursor.column, screen_columns);
            }
            break;
        // The cursor's own cell counts as the first, so 5 cells from column 10 are columns 10 to
        // 14. The cursor does not move.
        case 'X': erase(cursor.column, std::min(cursor.column + at(0) - 1, screen_columns)); break;
        case 'b': repeat(at(0)); break;
        case 'n':
            if (n[0] != 6) faults.push_back("status request " + parameters);
            answers += "\x1b[" + std::to_string(cursor.row) + ";" + std::to_string(cursor.column) + "R";
            break;
        case 'r':
            top_margin = n[0] > 0 ? n[0] : 1;
            bottom_margin = n.size() > 1 && n[1] > 0 ? n[1] : screen_rows;
            if (top_margin >= bottom_margin || bottom_margin > screen_rows) faults.push_back("bad scroll region");
            cursor = {1, 1};
            break;
        case 'L':
        // The sign carries the direction: CSI 2 L passes 2 and CSI 2 M passes -2.
        case 'M': shift_rows(final_byte == 'L' ? at(0) : -at(0)); break;
        case 'm': sgr(n); break;
        default: faults.push_back(std::string("sequence ") + final_byte); break;
        }
        // The relative moves above add their counts without stopping at the edge, so a frame that
        // relies on a terminal's clamping is noted here.
        if (cursor.row < 1 || cursor.row > screen_rows || cursor.column < 1 || cursor.column > screen_columns)
            faults.push_back("cursor off the screen");
    }

    // One sequence may hold several settings, applied from left to right. CSI m arrives as a
    // single -1 and resets both colours, as 0 does. Attributes outside these ranges, such as bold,
    // are noted.
    void sgr(const std::vector<int>& n)
    {
        for (std::size_t i = 0; i < n.size(); ++i) {
            const int v = n[i];
            if (v <= 0) {
                foreground_ = background_ = -1;
            } else if (v >= 30 && v <= 37) {
                foreground_ = pc_of_ansi(v - 30);
            } else if (v >= 90 && v <= 97) {
                foreground_ = 8 + pc_of_ansi(v - 90);
            } else if (v >= 40 && v <= 47) {
                background_ = pc_of_ansi(v - 40);
            } else if ((v == 38 || v == 48) && i + 4 < n.size() && n[i + 1] == 2) {
                (v == 38 ? foreground_ : background_) = pc_of_rgb(n[i + 2], n[i + 3], n[i + 4]);
                // Skips the 2 and the three colour components, which would otherwise be read as
                // settings of their own.
                i += 4;
            } else {
                faults.push_back("colour " + std::to_string(v));
            }
        }
    }

    std::size_t glyph(std::string_view bytes, std::size_t i)
    {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. E2 96 88 starts as 2, and the next two bytes add six bits each to give
        // U+2588.
        char32_t code_point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k)
            code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        if (code_point >= 0x80 && code_point <= 0x9F) faults.push_back("C1 control");
        screen[static_cast<std::size_t>(cursor.row - 1)][static_cast<std::size_t>(cursor.column - 1)] =
            Cell{code_point, foreground_, background_};
        // Kept apart from the cursor because column 80 does not advance it: the glyph's column is
        // then the cursor's own, not the one before it.
        last_column_ = cursor.column;
        if (cursor.column < screen_columns) ++cursor.column;
        return i + length;
    }

    void control_move(unsigned char byte)
    {
        if (byte == '\r') {
            cursor.column = 1;
        } else if (byte == '\b') {
            // At column 1 a backspace has no effect.
            if (cursor.column > 1) --cursor.column;
        } else if (cursor.row == bottom_margin || cursor.row == screen_rows) {
            // The scroll itself is not carried out; the rows and the cursor stay as they were.
            faults.push_back("line feed scrolled");
        } else {
            ++cursor.row;
        }
    }

    Cell erased() const
    {
        return erases_in_background_ ? Cell{U' ', foreground_, background_} : Cell{U' ', -1, -1};
    }

    // Both ends are 1-based and included, and the cursor stays where it is.
    void erase(int first, int last)
    {
        auto& line = screen[static_cast<std::size_t>(cursor.row - 1)];
        for (int column = first; column <= last; ++column) line[static_cast<std::size_t>(column - 1)] = erased();
    }

    // The glyph just written, again `count` times; only right after a glyph, and never
    // past column 80.
    void repeat(int count)
    {
        if (!after_glyph_) {
            faults.push_back("repeat without a glyph before it");
            return;
        }
        auto& line = screen[static_cast<std::size_t>(cursor.row - 1)];
        const Cell last_written = line[static_cast<std::size_t>(last_column_ - 1)];
        // An ignored repeat leaves the cells and the cursor untouched, so a frame that depended on
        // it shows a difference.
        if (repeats == Repeats::None || (repeats == Repeats::AsciiOnly && last_written.glyph >= 0x80)) return;
        if (last_column_ + count > screen_columns) faults.push_back("repeat past the line end");
        for (int k = 1; k <= count && last_column_ + k <= screen_columns; ++k)
            line[static_cast<std::size_t>(last_column_ + k - 1)] = last_written;
        // A glyph in column 10 repeated 5 times fills 11 to 15 and leaves the cursor in 16. From
        // column 78, a count of 2 ends exactly at 80, where the cursor stays as it does after a
        // plain glyph.
        cursor.column = std::min(last_column_ + count + 1, screen_columns);
        last_column_ = std::min(last_column_ + count, screen_columns);
    }

    // Inserted (positive) or deleted (negative) rows at the cursor's row, within the
    // scroll region; the cursor goes to column 1.
    void shift_rows(int count)
    {
        if (cursor.row < top_margin || cursor.row > bottom_margin) {
            faults.push_back("rows inserted or deleted outside the scroll region");
            return;
        }
        // The rows are copied first because the loop overwrites the screen while it still needs
        // their old contents.
        std::vector<std::array<Cell, screen_columns>> band(screen.begin() + cursor.row - 1,
                                                            screen.begin() + bottom_margin);
        std::array<Cell, screen_columns> blank;
        blank.fill(erased());
        const int size = static_cast<int>(band.size());
        for (int k = 0; k < size; ++k) {
            // For an insert of 1, row 0 of the band has source -1 and becomes blank, and row 1
            // takes old row 0. For a delete of 1, row 0 takes old row 1 and the last row becomes
            // blank. A count of the band's size or more blanks it all.
            const int source = k - count;
            screen[static_cast<std::size_t>(cursor.row - 1 + k)] =
                source >= 0 && source < size ? band[static_cast<std::size_t>(source)] : blank;
        }
        cursor.column = 1;
    }

    bool erases_in_background_;
    bool moves_with_controls_;
    bool after_glyph_ = false;
    int last_column_ = 1;  // where the last glyph went
    int foreground_ = -1;
    int background_ = -1;
};

// The colour byte holds the foreground in its low four bits and the background above them: 0x1F
// expects 15 on 1. Blanks are compared in both colours too, so one left in the terminal's default
// colours (-1) does not match.
inline void expect_shows(const Emulator& terminal, const Cells& cells, Position cursor)
{
    EXPECT_EQ(terminal.faults, std::vector<std::string>{});
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const Cell& cell = cells[row][column];
            const Emulator::Cell expected{cp437_glyph(cell.character), cell.color & 15, cell.color >> 4};
            // The first differing cell ends the function, which avoids a flood of messages; the
            // cursor checks are then not reached.
            ASSERT_EQ(terminal.screen[row][column], expected) << "row " << row + 1 << " column " << column + 1;
        }
    }
    // The expected column may lie beyond 80, but with autowrap off the terminal's cursor rests in
    // 80.
    EXPECT_EQ(terminal.cursor, (Position{cursor.row, std::min(cursor.column, screen_columns)}));
    EXPECT_TRUE(terminal.cursor_visible);
}
