/*
 * Checks the bytes that ScreenEncoder gives for a frame in two ways: by comparing them with an
 * exact string, and by replaying them into an Emulator whose screen and cursor must then match the
 * wanted cells. An encoder keeps a record of what it last sent and encodes the next frame against
 * it, so one encoder is paired with one emulator from the first frame on, and no frame may be left
 * out of the replay. Tables of cases pin the shortest bytes for known changes, while seeded random
 * frames look for states the tables do not reach. Cursor positions count from 1 and cell indexes
 * from 0; column 81 stands for the pending wrap after column 80.
 */
#include "frames/screen_encode.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/cp437.h"
#include "frames/random_screens.h"
#include "support/emulator.h"

namespace {

// Every byte value and many colour pairs, foreground 0 to 15 on background 0 to 7.
Cells varied_cells()
{
    Cells cells;
    // The character is the cell's running number cut to a byte, so the 2000 cells go through all
    // 256 values several times. Three neighbours share a colour, and the remainder by 128 keeps
    // the background in 0 to 7. The last cell, row 24 and column 79, has number 1999, giving
    // character 207, and colour 194 % 128 = 66.
    for (int row = 0; row < screen_rows; ++row)
        for (int column = 0; column < screen_columns; ++column)
            cells[row][column] = Cell{static_cast<std::uint8_t>(row * screen_columns + column),
                                      static_cast<std::uint8_t>((row * 7 + column / 3) % 128)};
    return cells;
}

}  // namespace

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

// The same encoder and emulator live through all 200 frames, so a wrong record of the cursor, the
// colour or a cell after one frame shows up as a wrong screen in a later one.
TEST(ScreenEncode, LaterFramesBringTheTerminalUpToTheNewCells)
{
    for (const ColorMode mode : {ColorMode::Ansi16, ColorMode::TrueColor}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ScreenEncoder encoder{mode};
        Emulator terminal;
        Cells cells = filled(' ', 0x17);
        terminal.replay(encoder.frame(cells, {1, 1}));
        // The fixed seed makes a failing frame number come back on the next run. The low eight
        // bits of the state are dropped because in a generator of this kind they repeat after
        // short periods.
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
                // Two runs in three keep 0x17, the colour of the starting screen, so that changes
                // with and without a colour sequence mix within a frame.
                const auto color = static_cast<std::uint8_t>(next(3) == 0 ? next(128) : 0x17);
                // A run starting near the right edge is cut off there: from index 78 with length 6
                // only 78 and 79 are written.
                for (std::uint32_t c = first; c < std::min<std::uint32_t>(first + run, screen_columns); ++c)
                    cells[row][c] = Cell{static_cast<std::uint8_t>(next(256)), color};
            }
            // The column is drawn from 1 to 81, so some frames ask for the cursor in the pending
            // wrap.
            const Position cursor{static_cast<int>(next(screen_rows)) + 1,
                                  static_cast<int>(next(screen_columns + 1)) + 1};
            terminal.replay(encoder.frame(cells, cursor));
            expect_shows(terminal, cells, cursor);
            // A fatal assertion inside a helper ends only that helper, so the loop has to look for
            // it and stop; the frames after a wrong one would only repeat the failure.
            if (HasFatalFailure()) return;
        }
    }
}

TEST(ScreenEncode, UnchangedFrameCostsNothing)
{
    ScreenEncoder encoder;
    const Cells cells = varied_cells();
    EXPECT_FALSE(encoder.frame(cells, {5, 5}).empty());
    EXPECT_EQ(encoder.frame(cells, {5, 5}), "");
}

TEST(ScreenEncode, SmallChangesCostFewBytes)
{
    struct Change {
        int row, column;
        std::uint8_t character;
        // The default is the colour of the blank screen drawn first, so a change that names no
        // colour needs no colour sequence in its expected bytes.
        std::uint8_t color = 0x17;
    };
    struct Case {
        std::string_view name;
        std::vector<Change> changes;
        Position cursor;
        std::string_view bytes;
    };
    // The choices come from lengths. Between two changed cells a blank in the current colour is
    // written again for 1 byte, where ESC[C takes 3; when the colour being written is 0x4E and the
    // blank is 0x17, the cursor steps over it instead. Only the differing half of a colour is
    // sent: 0x1F after 0x17 gives 97 alone, and 0x67 gives 43 alone.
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
        // This frame's bytes are dropped; it is drawn for the record it leaves: blanks in 0x17,
        // the cursor at home and 0x17 as the current colour. The expected strings start from that
        // state.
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
    // The low four bits are the foreground and the next three the background. Their red and blue
    // bits are the other way round from the terminal's numbers, so 0x61 has foreground 1, sent as
    // 34, and background 6, sent as 43. Foregrounds 8 to 15 use the 90s: 0x3C has foreground 12,
    // sent as 91. In true colour, background 6 is the brown 170, 85, 0, not an even mix of red and
    // green.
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
        EXPECT_EQ(bytes.substr(0, start.size() + c.sgr.size() + 1), std::string(start) + std::string(c.sgr) + "A");
        // The search begins at the first A, right after the colour sequence. As the glyphs are all
        // capital A, a later m could only end another colour sequence.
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
    // One whole update adds two to this count, so the second frame below must bring it to four.
    EXPECT_EQ(terminal.updates, 2);

    // Index 11, 1 is row 12, column 2, so the cursor asked for next, at column 3, is where writing
    // the X leaves it.
    cells[11][1] = Cell{'X', 0x17};
    terminal.replay(encoder.frame(cells, {12, 3}));
    expect_shows(terminal, cells, {12, 3});
    EXPECT_EQ(terminal.updates, 4);
    EXPECT_FALSE(terminal.in_update);
    // Nothing to draw: no update either.
    EXPECT_EQ(encoder.frame(cells, {12, 3}), "");
    EXPECT_EQ(synchronized_update(""), "");
}

TEST(ScreenEncode, InvalidatedScreenIsRepaintedWhole)
{
    ScreenEncoder encoder;
    const Cells cells = varied_cells();
    Emulator first;
    first.replay(encoder.frame(cells, {3, 3}));
    // Without this call the second frame would be empty, as the cells and cursor are unchanged,
    // and the new emulator below would show nothing of them.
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
    // Each line of the notice is cut to the window's width, and a line beyond its height is left
    // out: 10 columns keep "Enlarge th", and one row drops the size line. The sizes read columns
    // first, so 20 rows and 70 columns give 70x20. A window of no rows still gets the hide, reset
    // and erase that precede the text.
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

// A word that is neither of the two known names, such as yes, falls back to the 16 colours.
TEST(ScreenEncode, ColortermChoosesTheColourMode)
{
    EXPECT_EQ(color_mode_for("truecolor"), ColorMode::TrueColor);
    EXPECT_EQ(color_mode_for("24bit"), ColorMode::TrueColor);
    EXPECT_EQ(color_mode_for(""), ColorMode::Ansi16);
    EXPECT_EQ(color_mode_for("yes"), ColorMode::Ansi16);
}

namespace {

// Sets the first three abilities; the fourth, control_moves, is left at its default and has a test
// of its own further down.
constexpr FrameAbilities every_ability{true, true, true};

// A scroll region still set after a frame would confine later scrolling to its rows, so the
// margins must be back at the first and last row.
void expect_no_region_left(const Emulator& terminal)
{
    EXPECT_EQ(terminal.top_margin, 1);
    EXPECT_EQ(terminal.bottom_margin, screen_rows);
}

}  // namespace

TEST(ScreenEncode, EveryKindOfTerminalIsBroughtUpToTheCells)
{
    // Each ability alone and together, on a terminal that erases in the background colour
    // exactly when the encoder is told so: an erase assumed wrongly shows the terminal's
    // own colours and fails the comparison.
    for (int set = 0; set < 16; ++set) {
        // The bits of the set number turn the four abilities on: set 5 has the first and the
        // third, set 15 all four.
        const FrameAbilities abilities{(set & 1) != 0, (set & 2) != 0, (set & 4) != 0, (set & 8) != 0};
        SCOPED_TRACE(set);
        ScreenEncoder encoder{ColorMode::Ansi16, abilities};
        Emulator terminal{abilities.erase_in_background, abilities.control_moves};
        Cells cells = listed(1, 20, 1);
        terminal.replay(encoder.frame(cells, {1, 1}));
        expect_shows(terminal, cells, {1, 1});
        // Seeded anew for each set, so all 16 kinds of terminal go through the same changes and a
        // failure in one can be compared with the others.
        RandomNumbers random{11};
        Position cursor{1, 1};
        for (int frame = 0; frame < 300; ++frame) {
            SCOPED_TRACE(frame);
            // The change comes before the new cursor is drawn, because a typed character goes in
            // at the cursor, where the previous frame left it.
            make_random_change(cells, cursor, random);
            cursor = {static_cast<int>(random.next(screen_rows)) + 1,
                      static_cast<int>(random.next(screen_columns + 1)) + 1};
            terminal.replay(encoder.frame(cells, cursor));
            expect_shows(terminal, cells, cursor);
            expect_no_region_left(terminal);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(ScreenEncode, TerminalAbilitiesShortenTheCommonChanges)
{
    const std::string start = "\x1b[?25l";
    const std::string end = "\x1b[H\x1b[?25h";
    struct Case {
        std::string_view name;
        FrameAbilities abilities;
        Cells before, after;
        Position cursor_before, cursor;
        std::string bytes;
    };
    Cells typed = filled(' ', 0x17);
    put_text(typed, 5, 10, "A");
    Cells tail = filled(' ', 0x17);
    // Columns 10 to 30 are filled. Blanking them by repetition is one space and ESC[20b, which
    // makes 21 cells.
    put_text(tail, 5, 10, std::string(21, 'x'));
    Cells rule = filled(' ', 0x17);
    // This byte becomes a glyph of three bytes in UTF-8, so writing it once and repeating it 19
    // times takes 8 bytes instead of 60.
    put_text(rule, 3, 1, std::string(20, '\xCD'));
    Cells cleared = filled(' ', 0x17);
    put_text(cleared, 12, 5, "hello");
    Cells kept_ends = listed(1, 25, 1);
    // Blanks 17 rows, 5 to 21. Deleting 16 of them inside the region moves row 21's old text up to
    // row 5, which is why the expected bytes end by erasing row 5.
    for (int row = 5; row <= 21; ++row) put_text(kept_ends, row, 1, std::string(screen_columns, ' '));
    Cells shifted_text = listed(1, 25, 1);
    // The x lands in column 31 and the list text after it stays. Erasing to the row's start
    // includes the cursor's own cell and leaves the cursor there, so the x is written after the
    // erase without another move.
    put_text(shifted_text, 7, 1, std::string(30, ' ') + "x");
    // Setting or resetting a scroll region sends the cursor home. So the list moved up from row 1
    // needs no move before ESC[M, the one starting at row 3 does, and each needs a move after
    // ESC[r.
    const Case cases[] = {
        // The cursor stands at the cell: the glyph alone, and the cursor shown throughout.
        {"typed character", {}, filled(' ', 0x17), typed, {5, 10}, {5, 11}, "A"},
        {"typed character, every ability", every_ability, filled(' ', 0x17), typed, {5, 10}, {5, 11}, "A"},
        // The blanks before the row's end may be erased again: from the row's start the
        // move is shorter.
        {"row end blanked, erasing", {true, false, false}, tail, filled(' ', 0x17), {1, 1}, {1, 1},
         start + "\x1b[5H\x1b[K" + end},
        {"row end blanked, repeating", {false, true, false}, tail, filled(' ', 0x17), {1, 1}, {1, 1},
         start + "\x1b[5;10H \x1b[20b" + end},
        {"row end blanked, neither", {}, tail, filled(' ', 0x17), {1, 1}, {1, 1},
         start + "\x1b[5;10H" + std::string(21, ' ') + end},
        {"line of a frame", every_ability, filled(' ', 0x17), rule, {1, 1}, {1, 1},
         start + "\x1b[3H\xe2\x95\x90\x1b[19b" + end},
        {"list moved up one row", every_ability, listed(1, 20, 1), listed(1, 20, 2), {1, 1}, {1, 1},
         start + "\x1b[1;20r\x1b[M\x1b[r\x1b[20H" + row_text(21) + end},
        {"list moved down one row", every_ability, listed(3, 22, 2), listed(3, 22, 1), {1, 1}, {1, 1},
         start + "\x1b[3;22r\x1b[3H\x1b[L\x1b[r\x1b[3H" + row_text(1) + end},
        // Down to the last row the terminal's own margins do, and a deleted row leaves
        // the cursor's column unknown.
        {"rows down to the last moved up", every_ability, listed(5, 25, 1), listed(5, 25, 2), {1, 1}, {1, 1},
         start + "\x1b[5H\x1b[M\x1b[25H" + row_text(22) + end},
        {"screen cleared to another", every_ability, listed(1, 25, 1), cleared, {1, 1}, {1, 1},
         start + "\x1b[2J\x1b[12;5Hhello" + end},
        // Rows that all go blank: the rest of the screen erased from the first of them, or
        // a band deleted inside a scroll region, all of its rows but one, as the Linux
        // console deletes no more.
        {"lower rows cleared", every_ability, listed(1, 25, 1), listed(1, 4, 1), {1, 1}, {1, 1},
         start + "\x1b[5H\x1b[J" + end},
        {"band of rows cleared", every_ability, listed(1, 25, 1), kept_ends, {1, 1}, {1, 1},
         start + "\x1b[5;21r\x1b[5H\x1b[16M\x1b[r\x1b[5H\x1b[K" + end},
        // Blanks from the row's start up to a glyph: the start of the row erased.
        {"row start blanked", {true, false, false}, listed(1, 25, 1), shifted_text, {1, 1}, {1, 1},
         start + "\x1b[7;31H\x1b[1Kx" + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenEncoder encoder{ColorMode::Ansi16, c.abilities};
        Emulator terminal{c.abilities.erase_in_background};
        terminal.replay(encoder.frame(c.before, c.cursor_before));
        const std::string bytes = encoder.frame(c.after, c.cursor);
        EXPECT_EQ(bytes, c.bytes);
        // The bytes are replayed as well as compared, so an expected string that draws the wrong
        // screen fails here even when the encoder agrees with it.
        terminal.replay(bytes);
        expect_shows(terminal, c.after, c.cursor);
    }
}

TEST(ScreenEncode, ControlBytesMoveTheCursorWhereTheyAreShorter)
{
    constexpr FrameAbilities controls{false, false, false, true};
    const std::string start = "\x1b[?25l";
    const std::string end = "\x1b[?25h";
    struct Case {
        std::string_view name;
        std::vector<std::pair<Position, std::string_view>> texts;
        Position cursor_before, cursor;
        std::string bytes;
    };
    const Case cases[] = {
        // Written at the cursor, which then stays where it stood: one BS back.
        {"cursor kept before a typed character", {{{5, 10}, "A"}}, {5, 10}, {5, 10}, "A\b"},
        // The next row's start is an LF and a CR; a CUP would take 5 bytes.
        {"next row's start", {{{5, 1}, "ab"}, {{6, 1}, "cd"}}, {5, 1}, {6, 3}, start + "ab\n\rcd" + end},
        // Two rows down and a column back: LF LF BS against ESC[7;10H.
        {"under the last cell", {{{5, 10}, "B"}, {{7, 10}, "C"}}, {5, 10}, {7, 11}, start + "B\n\n\bC" + end},
        // Far along the row a CR and a CUF are longer than a CHA.
        {"far along the row", {{{12, 1}, "x"}, {{12, 23}, "y"}}, {12, 1}, {12, 24}, start + "x\x1b[23Gy" + end},
        // Up is never a control byte.
        {"the row above", {{{4, 10}, "C"}}, {5, 10}, {4, 11}, start + "\x1b[AC" + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cells before = filled(' ', 0x17);
        Cells after = before;
        for (const auto& [at, text] : c.texts) put_text(after, at.row, at.column, text);
        ScreenEncoder encoder{ColorMode::Ansi16, controls};
        // The second argument gives the emulator the control moves the encoder relies on. In the
        // case under the last cell, B leaves the cursor in column 11, two LFs must keep that
        // column, and one BS then reaches column 10.
        Emulator terminal{false, true};
        terminal.replay(encoder.frame(before, c.cursor_before));
        const std::string bytes = encoder.frame(after, c.cursor);
        EXPECT_EQ(bytes, c.bytes);
        terminal.replay(bytes);
        expect_shows(terminal, after, c.cursor);
    }
}

TEST(ScreenEncode, FirstFrameErasesInTheCommonestBackgroundWhereTheTerminalCan)
{
    // Of the 2000 cells 1997 are blanks in 0x17. With that colour set before the erase they are
    // all drawn by ESC[2J, and only A and BB are left to write. The erase does not move the
    // cursor, hence the ESC[H after it.
    Cells cells = filled(' ', 0x17);
    put_text(cells, 1, 1, "A");
    put_text(cells, 2, 1, "BB", 0x4E);
    ScreenEncoder encoder{ColorMode::Ansi16, {true, false, false}};
    Emulator terminal{true};
    const std::string bytes = encoder.frame(cells, {1, 1});
    EXPECT_EQ(bytes, "\x1b[?25l\x1b[0m\x1b[37;44m\x1b[2J\x1b[HA\x1b[2H\x1b[93;41mBB\x1b[H\x1b[?25h");
    terminal.replay(bytes);
    expect_shows(terminal, cells, {1, 1});
}

TEST(ScreenEncode, TypingAtTheCursorNeedsNoSynchronizedUpdate)
{
    ScreenEncoder encoder{ColorMode::Ansi16, every_ability};
    encoder.set_synchronized(true);
    Cells cells = filled(' ', 0x17);
    encoder.frame(cells, {5, 10});
    put_text(cells, 5, 10, "A");
    // A glyph written where the cursor already stands needs no move, so the cursor is not hidden
    // and the single byte goes out without the update's markers.
    EXPECT_EQ(encoder.frame(cells, {5, 11}), "A");
    put_text(cells, 9, 10, "B");
    // The update's markers enclose the hiding and showing of the cursor. Writing B leaves the
    // cursor in row 9, column 11, already the wanted column, so ESC[5d alone brings it back to row
    // 5.
    EXPECT_EQ(encoder.frame(cells, {5, 11}), "\x1b[?2026h\x1b[?25l\x1b[9;10HB\x1b[5d\x1b[?25h\x1b[?2026l");
}
