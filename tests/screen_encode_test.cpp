/*
 * Checks the bytes of the screen encoder in two ways: replayed into a small terminal model whose
 * screen must then equal the cells asked for, and compared with exact strings where length or
 * order matters. The encoder remembers what it last sent, so a frame's bytes make sense only to a
 * terminal that got the earlier ones. A replay test therefore feeds one emulator from the
 * encoder's first frame on, or from the first one after invalidate(). The notice for small
 * windows, the text filter and the choice of colour mode are checked by plain input and output.
 */
#include "console/screen_encode.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/cp437.h"

namespace {

// A terminal of 25x80 cells that understands what a frame may contain and notes anything
// else: a raw control byte, an unknown sequence. Autowrap is off, as the editor sets it:
// a glyph in column 80 leaves the cursor there.
class Emulator {
public:
    // The default colours -2 equal no cell a test expects, so a cell the encoder never wrote fails
    // the comparison.
    struct Cell {
        char32_t glyph = U'?';
        int foreground = -2;  // PC colours; -1 the terminal's default, -2 never written
        int background = -2;
        bool operator==(const Cell&) const = default;
    };

    // Screen, cursor and colours carry over between calls, so frames can be replayed one after
    // another. Each call must hold whole sequences, as one cut off at the end is noted in
    // `faults`.
    void replay(std::string_view bytes)
    {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1B) {
                i = sequence(bytes, i);
            } else if (byte < 0x20 || byte == 0x7F) {
                faults.push_back("control byte " + std::to_string(byte));
                ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

    // Index 0 is row 1 and column 1, while the cursor below counts from 1 as the terminal's
    // sequences do.
    std::array<std::array<Cell, screen_columns>, screen_rows> screen{};
    Position cursor{1, 1};
    bool cursor_visible = true;
    bool in_update = false;  // inside a synchronized update
    int updates = 0;         // beginnings and ends of synchronized updates
    // Oddities are collected rather than thrown, so the replay runs to its end; expect_shows then
    // demands that the list is empty.
    std::vector<std::string> faults;

private:
    // ANSI numbers have red in the lowest bit and blue in the highest, PC numbers the reverse, so
    // 1 swaps with 4 and 3 with 6. The argument must be 0 to 7.
    static int pc_of_ansi(int ansi)
    {
        constexpr int pc[] = {0, 4, 2, 6, 1, 5, 3, 7};
        return pc[ansi];
    }

    // Only an exact palette colour is recognised. Anything else gives -3, which no expected cell
    // holds, so it shows up as a wrong cell. Colour 6 is the brown 170, 85, 0 and not a dark
    // yellow.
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

    // Starts at the ESC and returns the index after the final byte. Bytes 0x20 to 0x3F are
    // collected, and the first one outside that range ends the sequence: "\x1b[5;10H" gives the
    // parameters "5;10" and the final byte H.
    std::size_t sequence(std::string_view bytes, std::size_t i)
    {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            faults.push_back("ESC without [");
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

    // A number left out stays -1, so an empty string gives a single -1 and "5;;10" gives 5, -1,
    // 10. The max lifts the -1 to 0 at the first digit: "10" goes from -1 to 1 to 10.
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
            // A beginning inside an update and an end outside one both make the two flags equal. A
            // well-formed frame adds 2 to `updates`.
            if (begins == in_update) faults.push_back(begins ? "update begun twice" : "update ended unbegun");
            in_update = begins;
            ++updates;
            return;
        }
        // Other private modes stop here, before numbers() would take the "?" for a digit.
        if (!parameters.empty() && parameters[0] == '?') {
            faults.push_back("mode " + parameters);
            return;
        }
        const std::vector<int> n = numbers(parameters);
        // A number left out or zero counts as 1, the terminal's own rule for cursor moves:
        // "\x1b[H" goes to 1,1 and "\x1b[6H" to row 6, column 1.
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
            // The whole screen is erased whatever the number, in the current background. The
            // foreground -1 matches no expected cell, so after an erase even the blanks have to be
            // drawn.
            for (auto& line : screen) line.fill(Cell{U' ', -1, background_});
            break;
        case 'm': sgr(n); break;
        default: faults.push_back(std::string("sequence ") + final_byte); break;
        }
        // Relative moves can run over an edge, so the position is checked after each sequence and
        // not only after absolute ones.
        if (cursor.row < 1 || cursor.row > screen_rows || cursor.column < 1 || cursor.column > screen_columns)
            faults.push_back("cursor off the screen");
    }

    // Works from left to right: "93;41" sets the foreground to 8 + 6 = 14, then the background to
    // 4, which is 0x4E. A 0 or a missing number resets both colours. Bright backgrounds, 100 to
    // 107, are noted as faults.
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
                // A true colour takes five numbers, 38 or 48, then 2, red, green and blue. The
                // extra step of 4 and the loop's own step pass over them, so a red of 40 is not
                // read as a background.
                background_ = pc_of_ansi(v - 40);
            } else if ((v == 38 || v == 48) && i + 4 < n.size() && n[i + 1] == 2) {
                (v == 38 ? foreground_ : background_) = pc_of_rgb(n[i + 2], n[i + 3], n[i + 4]);
                i += 4;
            } else {
                faults.push_back("colour " + std::to_string(v));
            }
        }
    }

    // Expects well-formed UTF-8, whose lead byte gives the length. For three bytes the mask is
    // 0x3F >> 2 = 0x0F: E2 98 BA starts with 2, becomes 0x98 and then 0x263A.
    std::size_t glyph(std::string_view bytes, std::size_t i)
    {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code_point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k)
            code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        // Some terminals obey these code points as controls even when they arrive as UTF-8, so a
        // frame may not contain them.
        if (code_point >= 0x80 && code_point <= 0x9F) faults.push_back("C1 control");
        screen[static_cast<std::size_t>(cursor.row - 1)][static_cast<std::size_t>(cursor.column - 1)] =
            Cell{code_point, foreground_, background_};
        if (cursor.column < screen_columns) ++cursor.column;
        return i + length;
    }

    // The current colours, set by sgr() and used by glyph() and the erase. They last from frame to
    // frame, which exposes an encoder that is wrong about the colours it left behind.
    int foreground_ = -1;
    int background_ = -1;
};

Cells filled(std::uint8_t character, std::uint8_t color)
{
    Cells cells;
    for (auto& line : cells) line.fill(Cell{character, color});
    return cells;
}

// Every byte value and many colour pairs, foreground 0 to 15 on background 0 to 7.
Cells varied_cells()
{
    // The character wraps at 256, so the byte values start again at index 3 * 80 + 16. The colour
    // changes every three columns, and % 128 keeps the background at 7 or below.
    Cells cells;
    for (int row = 0; row < screen_rows; ++row)
        for (int column = 0; column < screen_columns; ++column)
            cells[row][column] = Cell{static_cast<std::uint8_t>(row * screen_columns + column),
                                      static_cast<std::uint8_t>((row * 7 + column / 3) % 128)};
    return cells;
}

// Compares faults, cells and cursor with what the frame was asked to show. The ASSERT returns from
// this helper only, so a caller that loops has to ask HasFatalFailure() itself.
void expect_shows(const Emulator& terminal, const Cells& cells, Position cursor)
{
    EXPECT_EQ(terminal.faults, std::vector<std::string>{});
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const Cell& cell = cells[row][column];
            const Emulator::Cell expected{cp437_glyph(cell.character), cell.color & 15, cell.color >> 4};
            ASSERT_EQ(terminal.screen[row][column], expected) << "row " << row + 1 << " column " << column + 1;
        }
    }
    // Column 81 stands for a pending wrap after column 80; the terminal, with autowrap off, shows
    // its cursor in column 80.
    EXPECT_EQ(terminal.cursor, (Position{cursor.row, std::min(cursor.column, screen_columns)}));
    EXPECT_TRUE(terminal.cursor_visible);
}

}  // namespace

// The emulator starts with nothing written, so a cell the first frame leaves out cannot pass by
// chance.
TEST(ScreenEncode, FirstFrameDrawsEveryCellAsItsGlyphInItsColours)
{
    for (const ColorMode mode : {ColorMode::Ansi16, ColorMode::TrueColor}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ScreenEncoder encoder{mode};
        Emulator terminal;
        const Cells cells = varied_cells();
        terminal.replay(encoder.frame(cells, {24, 59}));
        expect_shows(terminal, cells, {24, 59});
    }
}

// Each of 200 frames is encoded as the difference from the one before, so a mistake in the
// encoder's memory of screen, cursor or colours shows up in a later comparison.
TEST(ScreenEncode, LaterFramesBringTheTerminalUpToTheNewCells)
{
    for (const ColorMode mode : {ColorMode::Ansi16, ColorMode::TrueColor}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ScreenEncoder encoder{mode};
        Emulator terminal;
        Cells cells = filled(' ', 0x17);
        terminal.replay(encoder.frame(cells, {1, 1}));
        // The fixed seed makes each run the same, so a failing frame number can be reproduced. The
        // generator's lowest bits repeat after short periods, hence the shift by 8.
        std::uint32_t state = 7;
        const auto next = [&](std::uint32_t below) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % below;
        };
        for (int frame = 0; frame < 200; ++frame) {
            SCOPED_TRACE(frame);
            // Changes in runs and alone, near and far apart, some to the same colour.
            const std::uint32_t changes = next(40);
            for (std::uint32_t k = 0; k < changes; ++k) {
                const std::uint32_t row = next(screen_rows);
                const std::uint32_t first = next(screen_columns);
                const std::uint32_t run = 1 + next(6);
                // Two changes in three keep the screen's own colour, which gives the encoder
                // unchanged and changed colours side by side.
                const auto color = static_cast<std::uint8_t>(next(3) == 0 ? next(128) : 0x17);
                // Runs stop at the right edge: one of 6 from index 78 fills only 78 and 79.
                for (std::uint32_t c = first; c < std::min<std::uint32_t>(first + run, screen_columns); ++c)
                    cells[row][c] = Cell{static_cast<std::uint8_t>(next(256)), color};
            }
            // The column goes up to 81, so the pending wrap is covered too.
            const Position cursor{static_cast<int>(next(screen_rows)) + 1,
                                  static_cast<int>(next(screen_columns + 1)) + 1};
            terminal.replay(encoder.frame(cells, cursor));
            expect_shows(terminal, cells, cursor);
            // Without this, one wrong frame would be reported again by the frames after it.
            if (HasFatalFailure()) return;
        }
    }
}

TEST(ScreenEncode, UnchangedFrameCostsNothing)
{
    ScreenEncoder encoder;
    const Cells cells = varied_cells();
    // The first frame must have bytes, or the empty second one would prove nothing.
    EXPECT_FALSE(encoder.frame(cells, {5, 5}).empty());
    EXPECT_EQ(encoder.frame(cells, {5, 5}), "");
}

TEST(ScreenEncode, SmallChangesCostFewBytes)
{
    // Rows and columns count from 1. The default colour is that of the screen under the changes,
    // so such a change needs no colour sequence.
    struct Change {
        int row, column;
        std::uint8_t character;
        std::uint8_t color = 0x17;
    };
    struct Case {
        std::string_view name;
        std::vector<Change> changes;
        Position cursor;
        std::string_view bytes;
    };
    // Drawing hides the cursor first and shows it last; a mere cursor move does neither. Rewriting
    // an unchanged blank takes one byte where the move "\x1b[C" takes three, unless the blank
    // would need other colours. The last move is left out when the cursor already stands right:
    // after x and y in columns 10 and 11 it is in column 12.
    const Case cases[] = {
        {"nothing", {}, {1, 1}, ""},
        {"cursor moved", {}, {24, 59}, "\x1b[24;59H"},
        {"pending wrap", {}, {3, 81}, "\x1b[3;80H"},
        {"one cell", {{5, 10, 'x'}}, {1, 1}, "\x1b[?25l\x1b[5;10Hx\x1b[H\x1b[?25h"},
        {"a run", {{5, 10, 'x'}, {5, 11, 'y'}}, {5, 12}, "\x1b[?25l\x1b[5;10Hxy\x1b[?25h"},
        {"one unchanged cell between", {{5, 10, 'x'}, {5, 12, 'y'}}, {1, 1}, "\x1b[?25l\x1b[5;10Hx y\x1b[H\x1b[?25h"},
        {"far apart on a row", {{5, 10, 'x'}, {5, 40, 'y'}}, {1, 1}, "\x1b[?25l\x1b[5;10Hx\x1b[40Gy\x1b[H\x1b[?25h"},
        {"next row", {{5, 10, 'x'}, {6, 10, 'y'}}, {6, 11}, "\x1b[?25l\x1b[5;10Hx\x1b[6;10Hy\x1b[?25h"},
        {"after column 80", {{5, 80, 'x'}, {6, 1, 'y'}}, {1, 1}, "\x1b[?25l\x1b[5;80Hx\x1b[6Hy\x1b[H\x1b[?25h"},
        // Terminals disagree on the cursor after column 80, so no move is relative to it.
        {"back along the row from column 80", {{5, 80, 'x'}}, {5, 78}, "\x1b[?25l\x1b[5;80Hx\x1b[5;78H\x1b[?25h"},
        {"the last cell", {{25, 80, 'x'}}, {1, 1}, "\x1b[?25l\x1b[25;80Hx\x1b[H\x1b[?25h"},
        {"new colours", {{5, 10, 'x', 0x4E}}, {1, 1}, "\x1b[?25l\x1b[5;10H\x1b[93;41mx\x1b[H\x1b[?25h"},
        {"new foreground", {{5, 10, 'x', 0x1F}}, {1, 1}, "\x1b[?25l\x1b[5;10H\x1b[97mx\x1b[H\x1b[?25h"},
        {"new background", {{5, 10, 'x', 0x67}}, {1, 1}, "\x1b[?25l\x1b[5;10H\x1b[43mx\x1b[H\x1b[?25h"},
        {"colour then back", {{5, 10, 'x', 0x4E}, {5, 11, 'y'}}, {1, 1},
         "\x1b[?25l\x1b[5;10H\x1b[93;41mx\x1b[37;44my\x1b[H\x1b[?25h"},
        {"no rewrite in another colour", {{5, 10, 'x', 0x4E}, {5, 12, 'y', 0x4E}}, {1, 1},
         "\x1b[?25l\x1b[5;10H\x1b[93;41mx\x1b[Cy\x1b[H\x1b[?25h"},
        {"control bytes as glyphs", {{5, 10, 1}, {5, 11, 0}, {5, 12, 27}, {5, 13, 127}, {5, 14, 7}}, {1, 1},
         "\x1b[?25l\x1b[5;10H\xe2\x98\xba \xe2\x86\x90\xe2\x8c\x82\xe2\x80\xa2\x1b[H\x1b[?25h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenEncoder encoder;
        Cells cells = filled(' ', 0x17);
        // These bytes are dropped on purpose: the call only gives the encoder a known screen, with
        // the cursor at 1,1, to work out the next frame from.
        encoder.frame(cells, {1, 1});
        for (const Change& change : c.changes)
            cells[change.row - 1][change.column - 1] = Cell{change.character, change.color};
        EXPECT_EQ(encoder.frame(cells, c.cursor), c.bytes);
    }
}

TEST(ScreenEncode, ColoursInEachMode)
{
    struct Case {
        ColorMode mode;
        std::uint8_t color;
        std::string_view sgr;
    };
    // In 0x61 the foreground 1 is blue, ANSI 4, so 34, and the background 6 is ANSI 3, so 43.
    // Foregrounds from 8 up start at 90: 0x3C has 12, which is 8 + 4, and 4 is ANSI 1, giving 91.
    const Case cases[] = {
        {ColorMode::Ansi16, 0x17, "\x1b[37;44m"},
        {ColorMode::Ansi16, 0x08, "\x1b[90;40m"},
        {ColorMode::Ansi16, 0x61, "\x1b[34;43m"},
        {ColorMode::Ansi16, 0x3C, "\x1b[91;46m"},
        {ColorMode::TrueColor, 0x17, "\x1b[38;2;170;170;170;48;2;0;0;170m"},
        {ColorMode::TrueColor, 0x6E, "\x1b[38;2;255;255;85;48;2;170;85;0m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.color));
        ScreenEncoder encoder{c.mode};
        const std::string bytes = encoder.frame(filled('A', c.color), {1, 1});
        // After the reset and erase, the one colour comes once, before the first cell.
        const std::string_view start = "\x1b[?25l\x1b[0m\x1b[2J\x1b[H";
        // The + 1 takes in the first "A", which proves that the colour comes directly before it.
        EXPECT_EQ(bytes.substr(0, start.size() + c.sgr.size() + 1), std::string(start) + std::string(c.sgr) + "A");
        // The cells hold only "A", so another "m" could come only from a second colour sequence.
        EXPECT_EQ(bytes.find("m", start.size() + c.sgr.size()), std::string::npos);
    }
}

TEST(ScreenEncode, SynchronizedFramesAreEachOneWholeUpdate)
{
    ScreenEncoder encoder;
    encoder.set_synchronized(true);
    Emulator terminal;
    Cells cells = varied_cells();
    const std::string first = encoder.frame(cells, {24, 59});
    EXPECT_TRUE(first.starts_with("\x1b[?2026h"));
    EXPECT_TRUE(first.ends_with("\x1b[?2026l"));
    terminal.replay(first);
    expect_shows(terminal, cells, {24, 59});
    // One beginning and one end, so the whole frame is a single update.
    EXPECT_EQ(terminal.updates, 2);

    // Row 12, column 2: the glyph leaves the cursor at 12,3, where the frame wants it.
    cells[11][1] = Cell{'X', 0x17};
    terminal.replay(encoder.frame(cells, {12, 3}));
    expect_shows(terminal, cells, {12, 3});
    EXPECT_EQ(terminal.updates, 4);
    EXPECT_FALSE(terminal.in_update);
    // Nothing to draw: no update either.
    EXPECT_EQ(encoder.frame(cells, {12, 3}), "");
    // No bytes stay no bytes, rather than an empty pair of begin and end.
    EXPECT_EQ(synchronized_update(""), "");
}

TEST(ScreenEncode, InvalidatedScreenIsRepaintedWhole)
{
    ScreenEncoder encoder;
    const Cells cells = varied_cells();
    Emulator first;
    first.replay(encoder.frame(cells, {3, 3}));
    // Without this call the second frame, with the same cells and cursor, would be empty, as the
    // encoder would take the screen to be up to date.
    encoder.invalidate();
    Emulator terminal;  // a screen showing anything at all
    terminal.replay(encoder.frame(cells, {3, 3}));
    expect_shows(terminal, cells, {3, 3});
}

TEST(ScreenEncode, SmallWindowNoticeFitsTheWindow)
{
    struct Case {
        int rows, columns;
        std::string_view text;
    };
    // The arguments are rows, then columns, but the text names the width first. Each line is cut
    // to the window's width, as "(it is 10x" is at 10 columns; a single row drops the second line,
    // and no rows leave only the clearing.
    const Case cases[] = {
        {20, 70, "\x1b[HEnlarge the window to 80x25\x1b[2H(it is 70x20 now)"},
        {24, 80, "\x1b[HEnlarge the window to 80x25\x1b[2H(it is 80x24 now)"},
        {5, 10, "\x1b[HEnlarge th\x1b[2H(it is 10x"},
        {1, 30, "\x1b[HEnlarge the window to 80x25"},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(small_window_notice(c.rows, c.columns), "\x1b[?25l\x1b[0m\x1b[2J" + std::string(c.text));
    }
}

TEST(ScreenEncode, LastWordsReachTheTerminalWithoutControls)
{
    struct Case {
        std::string_view text, safe;
    };
    // Only the control bytes go and the printable rest of a sequence stays, so ESC [2J leaves
    // "[2J"; a line feed is kept. Malformed UTF-8 vanishes: in the last case a lone lead byte, a
    // character cut short, a surrogate and an overlong form, leaving "(!".
    const Case cases[] = {
        {"Disk full in puzzle_file.cpp line 90", "Disk full in puzzle_file.cpp line 90"},
        {"\xe2\x95\x94\xe2\x95\x90\n *Break*", "\xe2\x95\x94\xe2\x95\x90\n *Break*"},
        {"a\x1b[2Jb\x07\r\x7f", "a[2Jb"},
        {"c\xc2\x9b" "2Jd", "c2Jd"},  // the one-byte CSI of C1
        {"\xc3(\xe2\x95\xed\xa0\x80\xc0\xaf!", "(!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.safe);
        EXPECT_EQ(terminal_safe_text(c.text), c.safe);
    }
}

// An empty or unknown value falls back to the 16 colours.
TEST(ScreenEncode, ColortermChoosesTheColourMode)
{
    EXPECT_EQ(color_mode_for("truecolor"), ColorMode::TrueColor);
    EXPECT_EQ(color_mode_for("24bit"), ColorMode::TrueColor);
    EXPECT_EQ(color_mode_for(""), ColorMode::Ansi16);
    EXPECT_EQ(color_mode_for("yes"), ColorMode::Ansi16);
}
