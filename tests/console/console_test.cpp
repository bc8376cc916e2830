/*
 * Drives the console against a fake terminal with a clock of its own, so that pauses and delayed
 * keys take no real time. Printing is checked in the console's cells and cursor, without showing
 * the screen. Keys are scripted when the fake is made, some of them after a delay, and the tests
 * then look at which key comes back and what the clock reads. Positions count from 1, and column
 * 81 stands for a full row whose wrap is still pending.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "data/text.h"
#include "data/cp437.h"
#include "support/cp437_text.h"
#include "support/fake_terminal.h"

using namespace std::chrono_literals;

namespace {

// The first cell, in reading order, that holds the byte.
Position first_cell_of(const Console& con, char byte)
{
    // The cells are indexed from 0, hence the two subtractions. The cast matters for bytes above
    // 127, which are negative where char is signed and would match no cell.
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_columns; ++c)
            if (con.cells[r - 1][c - 1].character == static_cast<std::uint8_t>(byte)) return {r, c};
    // No cell has row or column 0, so a missing byte fails the comparison with an expected
    // position.
    return {0, 0};
}

}  // namespace

TEST(PrintText, TextThatDoesNotFitStartsOnNextRow)
{
    struct Case {
        int column, length;
        Position start, after;
    };
    // A text longer than the rest of the row moves down whole: from column 75 six columns are
    // left, so ten characters start on row 6. At column 1 there is nothing to gain by moving, so
    // 100 characters start where they are and run over, 80 on row 5 and 20 on row 6.
    const Case cases[] = {
        {75, 10, {6, 1}, {6, 11}},
        {71, 10, {5, 71}, {5, 81}},  // fills the row: wrap pending
        {1, 100, {5, 1}, {6, 21}},
        {1, 80, {5, 1}, {5, 81}},
        {80, 1, {5, 80}, {5, 81}},
        {80, 2, {6, 1}, {6, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", length " << c.length);
        FakeConsole t;
        move_cursor(t.con, 5, c.column);
        print_text(t.con, std::string(c.length, 'x'), LineEnd::No);
        EXPECT_EQ(first_cell_of(t.con, 'x'), c.start);
        EXPECT_EQ(cursor(t.con), c.after);
    }
}

// The line end uses up the pending wrap: 80 characters and a line end move down one row, not two.
// Otherwise a full row would be followed by an empty one.
TEST(PrintText, LineEndAfterAFullRowMovesOneRowDown)
{
    FakeConsole t;
    move_cursor(t.con, 3, 1);
    print_text(t.con, std::string(80, 'x'), LineEnd::Yes);
    EXPECT_EQ(cursor(t.con), (Position{4, 1}));
    print_text(t.con, "", LineEnd::Yes);
    EXPECT_EQ(cursor(t.con), (Position{5, 1}));
}

TEST(PrintText, PendingWrapGoesToTheNextRowOnTheNextCharacter)
{
    FakeConsole t;
    move_cursor(t.con, 7, 79);
    print_text(t.con, "ab", LineEnd::No);
    EXPECT_EQ(cursor(t.con), (Position{7, 81}));
    // The fit rule sees no room left at a pending wrap.
    print_text(t.con, "c", LineEnd::No);
    EXPECT_EQ(rows(t.con, 7, 8), std::string(78, ' ') + "ab\nc");
}

TEST(PrintText, MenuPromptOnRow24EndsInColumn58WithoutScrolling)
{
    FakeConsole t;
    label_rows(t.con);
    move_cursor(t.con, 24, 30);
    // The prompt has 29 characters, so from column 30 it fills columns 30 to 58 and leaves the
    // cursor in 59. Row 1 still holding its label "A" shows that nothing scrolled.
    print_text(t.con, "[Select a MENU Option Number]", LineEnd::No);
    EXPECT_EQ(cursor(t.con), (Position{24, 59}));
    EXPECT_EQ(row(t.con, 1), "A");
}

// Only rows 1 to 24 scroll. A line end on row 24 moves them up by one, so "A" is lost and "X   z"
// lands on row 23. A line end on row 25 also scrolls them and puts the cursor on row 24, while row
// 25 keeps its own text.
TEST(PrintText, LineEndsOnRows24And25ScrollTheWindowAndKeepRow25)
{
    for (const int start_row : {24, 25}) {
        SCOPED_TRACE(start_row);
        FakeConsole t;
        label_rows(t.con);
        move_cursor(t.con, start_row, 5);
        print_text(t.con, "z", LineEnd::Yes);
        EXPECT_EQ(cursor(t.con), (Position{24, 1}));
        EXPECT_EQ(row(t.con, 1), "B");
        EXPECT_EQ(row(t.con, 23), start_row == 24 ? "X   z" : "X");
        EXPECT_EQ(row(t.con, 24), "");
        EXPECT_EQ(row(t.con, 25), start_row == 25 ? "Y   z" : "Y");
    }
}

TEST(PrintText, TextRunningOffRow24ScrollsAndContinuesOnRow24)
{
    FakeConsole t;
    label_rows(t.con);
    move_cursor(t.con, 24, 1);
    // Column 1 is the one place where a text too long for the row is not moved first. 80
    // characters fill row 24, the scroll carries them to row 23, and the other five follow on row
    // 24.
    print_text(t.con, std::string(85, 'q'), LineEnd::No);
    EXPECT_EQ(row(t.con, 23), std::string(80, 'q'));
    EXPECT_EQ(row(t.con, 24), "qqqqq");
    EXPECT_EQ(row(t.con, 25), "Y");
    EXPECT_EQ(cursor(t.con), (Position{24, 6}));
}

TEST(PrintText, ControlBytesActAndOtherLowBytesShowTheirGlyphs)
{
    struct Case {
        const char* name;
        Position from;
        std::string text;
        Position after;
    };
    // Tab stops are eight columns apart: 1, 9, 17 and so on, which makes 81 the next one after
    // column 75. The cursor moves stop at the edges of the window of rows 1 to 24, and row 25 is
    // closed to them: left and up from there do nothing. The last text needs its length given,
    // because its first byte is zero and would end a C string.
    const Case cases[] = {
        {"tab to column 9", {3, 1}, "\t", {3, 9}},
        {"tab from a stop goes to the next", {3, 9}, "\t", {3, 17}},
        {"tab near the end reaches the pending wrap", {3, 75}, "\t", {3, 81}},
        {"line feed", {3, 10}, "\n", {4, 1}},
        {"carriage return", {3, 10}, "\r", {4, 1}},
        {"home", {3, 10}, "\x0b", {1, 1}},
        {"right", {3, 10}, "\x1c", {3, 11}},
        {"right from column 80", {3, 80}, "\x1c", {4, 1}},
        {"right from column 80 on row 24 stays", {24, 80}, "\x1c", {24, 80}},
        {"left", {3, 10}, "\x1d", {3, 9}},
        {"left from column 1", {3, 1}, "\x1d", {2, 80}},
        {"left from column 1 on row 1 stays", {1, 1}, "\x1d", {1, 1}},
        {"left from column 1 on row 25 stays", {25, 1}, "\x1d", {25, 1}},
        {"up", {3, 10}, "\x1e", {2, 10}},
        {"up on row 25 stays", {25, 10}, "\x1e", {25, 10}},
        {"down", {3, 10}, "\x1f", {4, 10}},
        {"down on row 24 stays", {24, 10}, "\x1f", {24, 10}},
        {"glyph bytes advance", {3, 10}, std::string("\x00\x01\x08\x18\x19\x1b", 6), {3, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole t;
        move_cursor(t.con, c.from.row, c.from.column);
        print_text(t.con, c.text, LineEnd::No);
        EXPECT_EQ(cursor(t.con), c.after);
        EXPECT_EQ(t.terminal.bells, 0);
    }
}

TEST(PrintText, GlyphBytesShowAsTheirCodePageCharacters)
{
    FakeConsole t;
    move_cursor(t.con, 2, 1);
    print_text(t.con, std::string("[\x18] [\x19] \x01\x08\x1b\x7f", 12), LineEnd::No);
    EXPECT_EQ(row(t.con, 2), "[↑] [↓] ☺◘←⌂");
}

TEST(PrintText, BellByteRingsWithoutMovingTheCursor)
{
    FakeConsole t;
    move_cursor(t.con, 4, 4);
    print_text(t.con, "\a", LineEnd::No);
    EXPECT_EQ(t.terminal.bells, 1);
    EXPECT_EQ(cursor(t.con), (Position{4, 4}));
}

// Unlike scrolling, the form feed reaches row 25 too: the last cell is checked for it. Its colour
// is 0x17, background 1 in the high four bits and foreground 7 in the low four.
TEST(PrintText, FormFeedClearsTheWholeScreen)
{
    FakeConsole t;
    set_colors(t.con, 7, 1);
    label_rows(t.con);
    print_text(t.con, "\x0c", LineEnd::No);
    EXPECT_EQ(rows(t.con, 1, 25), std::string(24, '\n'));
    EXPECT_EQ(cursor(t.con), (Position{1, 1}));
    EXPECT_EQ(t.con.cells[24][79], (Cell{' ', 0x17}));
}

TEST(PrintText, CellsTakeTheCurrentColours)
{
    FakeConsole t;
    set_colors(t.con, 7, 1);
    clear_screen(t.con);
    set_colors(t.con, 14, 4);
    print_text(t.con, "x", LineEnd::Yes);
    // 4 * 16 + 14 is 0x4E. The cell beside it keeps the 0x17 of the clearing, since neither the
    // change of colours nor the line end recolours cells that were not written.
    EXPECT_EQ(t.con.cells[0][0], (Cell{'x', 0x4E}));
    EXPECT_EQ(t.con.cells[0][1], (Cell{' ', 0x17}));
}

TEST(NumberForms, SignDigitsAndTrailingSpace)
{
    struct Case {
        std::int16_t number;
        const char *text, *display;
    };
    // A number that is not negative has a space where the minus sign would stand, and the
    // displayed form adds one more space at the end. The cases include both ends of the 16-bit
    // range.
    const Case cases[] = {
        {7, " 7", " 7 "},  {0, " 0", " 0 "},  {-5, "-5", "-5 "},
        {1, " 1", " 1 "}, {32767, " 32767", " 32767 "}, {-32768, "-32768", "-32768 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(number_text(c.number), c.text);
        EXPECT_EQ(number_display(c.number), c.display);
    }
    EXPECT_EQ("PLAYER" + number_text(1), "PLAYER 1");
}

// The two spaces come from different sources: one from the text next to the number, the other from
// the number's sign place in front and its trailing space behind.
TEST(NumberForms, CountBetweenTextsHasTwoSpacesEachSide)
{
    FakeConsole t;
    move_cursor(t.con, 5, 32);
    print_text(t.con, "There Are ", LineEnd::No);
    print_number(t.con, 12, LineEnd::No);
    print_text(t.con, " Puzzles.", LineEnd::Yes);
    EXPECT_EQ(row(t.con, 5), std::string(31, ' ') + "There Are  12  Puzzles.");
}

TEST(NumberForms, FitRuleCountsTheTrailingSpace)
{
    FakeConsole t;
    // Without its trailing space the number would just fit, as " 123" takes columns 77 to 80.
    move_cursor(t.con, 5, 77);
    print_number(t.con, 123, LineEnd::No);  // " 123 " is five characters, four columns are left
    EXPECT_EQ(row(t.con, 6), " 123");
}

TEST(UpperCase, OnlyTheLettersAToZChange)
{
    EXPECT_EQ(upper_case("animals & a fish 9z"), "ANIMALS & A FISH 9Z");
    // The braces are the neighbours of z in ASCII, so they catch a range that is too wide. The
    // accented letters stay as they are.
    EXPECT_EQ(upper_case(cp437("äéñ{}")), cp437("äéñ{}"));
}

TEST(Pause, TicksAreEighteenASecondAndAFifthRounded)
{
    struct Case {
        std::int32_t seconds;
        std::optional<std::int64_t> ticks;
    };
    // The count is 18.2 ticks a second, rounded to the nearest: 3 seconds are 54.6 ticks and give
    // 55, 7 seconds are 127.4 and give 127. Zero, negative numbers and anything from 131072 up in
    // these cases have no tick count.
    const Case cases[] = {
        {1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {7, 127}, {8, 146},
        {131071, 18 * 131071LL + 26214}, {0, std::nullopt}, {131072, std::nullopt}, {-1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(pause_ticks(c.seconds), c.ticks);
    }
}

TEST(Pause, LastsItsTicksWhenNoKeyIsPressed)
{
    FakeConsole t;
    pause_seconds(t.con, 2);
    // 36 ticks of the 18.2 Hz clock.
    EXPECT_NEAR(static_cast<double>(t.terminal.now.count()), 36 * 1000 / 18.2, 1.0);
}

// The pause notices the key but does not take it, so the first poll after it still gets "k" and
// the second gets nothing. It ends at 1000 ms rather than after the full 1978 ms.
TEST(Pause, KeyPressEndsItAndStaysWaiting)
{
    FakeConsole t{keys(after(1000ms, character_press('k')))};
    pause_seconds(t.con, 2);
    EXPECT_EQ(t.terminal.now, 1000ms);
    EXPECT_EQ(poll_key(t.con), "k");
    EXPECT_EQ(poll_key(t.con), "");
}

// A press that gives no text still ends a pause, though a later poll returns nothing for it.
TEST(Pause, ShiftAloneEndsItAndGivesNoKey)
{
    FakeConsole t{keys(after(1000ms, shift_alone_press()))};
    pause_seconds(t.con, 2);
    EXPECT_EQ(t.terminal.now, 1000ms);
    EXPECT_EQ(poll_key(t.con), "");
}

// Only a press made during the pause ends it. A key already waiting leaves the full 18 ticks,
// about 989 ms, and can be read afterwards.
TEST(Pause, KeyTypedBeforeThePauseDoesNotShortenIt)
{
    FakeConsole t{keys("1")};
    pause_seconds(t.con, 1);
    EXPECT_NEAR(static_cast<double>(t.terminal.now.count()), 18 * 1000 / 18.2, 1.0);
    EXPECT_EQ(poll_key(t.con), "1");
}

// Zero has no tick count and means no time limit: the pause is still waiting when the key comes
// after more than 27 hours on the fake clock.
TEST(Pause, ZeroSecondsLastsUntilAKey)
{
    FakeConsole t{keys(after(100000s, character_press('a')))};
    pause_seconds(t.con, 0);
    EXPECT_EQ(t.terminal.now, 100000s);
}

TEST(PollKey, GivesKeysInTheOrderPressedAndNeverWaits)
{
    FakeConsole t{keys("a", key_up, key_esc, key_f1)};
    EXPECT_EQ(poll_key(t.con), "a");
    EXPECT_EQ(poll_key(t.con), std::string(key_up));
    EXPECT_EQ(poll_key(t.con), "\x1b");
    // F1 gives two bytes, a zero and a semicolon. The length is given because the text would
    // otherwise end at the zero.
    EXPECT_EQ(poll_key(t.con), std::string("\0;", 2));
    EXPECT_EQ(poll_key(t.con), "");
    EXPECT_EQ(t.terminal.now, 0ms);
}

// One poll goes past both presses to reach "x". Ctrl-Break is not lost by that: it is kept in
// break_pending, apart from the key texts.
TEST(PollKey, PassesOverKeysWithoutTextAndNotesCtrlBreak)
{
    FakeConsole t{keys(shift_alone_press(), ctrl_break_press(), "x")};
    EXPECT_EQ(poll_key(t.con), "x");
    EXPECT_TRUE(t.con.break_pending);
}

TEST(PollKey, KeypadUpGivesTheSameKeyTextAsTheCursorPad)
{
    const KeyPress keypad_up{KeyPress::Kind::Key, 0, 72, 0, false};
    FakeConsole t{keys(keypad_up, key_up)};
    EXPECT_EQ(poll_key(t.con), std::string(key_up));
    EXPECT_EQ(poll_key(t.con), std::string(key_up));
}

// Printing changes only the console's cells. Polling leaves the terminal untouched, so a loop that
// polls does not redraw each time; a wait shows the screen once, with the cursor just after
// "hello".
TEST(PollKey, ShowsTheScreenBeforeWaitingButNotWhilePolling)
{
    FakeConsole t{keys(after(5s, character_press('q')))};
    print_text(t.con, "hello", LineEnd::No);
    EXPECT_EQ(poll_key(t.con), "");
    EXPECT_EQ(t.terminal.shows, 0);
    EXPECT_EQ(wait_any_key(t.con), "q");
    EXPECT_EQ(t.terminal.shows, 1);
    EXPECT_EQ(t.terminal.shown[0][0].character, 'h');
    EXPECT_EQ(t.terminal.shown_cursor, (Position{1, 6}));
}

// The function ends by throwing ProgramEnded, so the screen can be examined after the catch. From
// row 1 a line end leads to the message on row 2, row 3 stays empty, the prompt is on row 4 and
// the cursor ends on row 5.
TEST(FatalError, ShowsTheMessageAndEndsAfterOneKey)
{
    FakeConsole t{keys(after(10ms, character_press('a')), after(2000ms, character_press('b')),
                       character_press('c'))};
    set_colors(t.con, 7, 1);
    clear_screen(t.con);
    try {
        fatal_error(t.con, "Disk full");
        FAIL() << "fatal_error came back";
    } catch (const ProgramEnded& ended) {
        EXPECT_TRUE(ended.by_program);
    }
    // The key typed before the message could be read is dropped; the next one ends it.
    EXPECT_EQ(t.terminal.presses_left(), 1u);
    EXPECT_EQ(row(t.con, 1), "");
    // A search from the end that may start only at position 0 tests for a prefix. What follows "
    // in " is left open.
    EXPECT_EQ(row(t.con, 2).rfind("Disk full in ", 0), 0u) << row(t.con, 2);
    EXPECT_EQ(row(t.con, 3), "");
    EXPECT_EQ(row(t.con, 4), "Hit any key to return to system");
    EXPECT_EQ(cursor(t.con), (Position{5, 1}));
    EXPECT_EQ(t.terminal.last_words, row(t.con, 2));
    EXPECT_TRUE(t.terminal.lock_states.empty());
}

TEST(FatalError, MessageOnTheLastRowScrollsTheWindow)
{
    FakeConsole t{keys(after(1s, character_press('a')))};
    move_cursor(t.con, 24, 10);
    print_text(t.con, "x", LineEnd::No);
    try {
        fatal_error(t.con, "Bad record number");
    } catch (const ProgramEnded&) {
    }
    // Four line ends from row 24, each scrolling: before the message, after it, the
    // empty row, and the one after the key.
    EXPECT_EQ(row(t.con, 20), "         x");
    EXPECT_EQ(row(t.con, 21).rfind("Bad record number in ", 0), 0u);
    EXPECT_EQ(row(t.con, 22), "");
    EXPECT_EQ(row(t.con, 23), "Hit any key to return to system");
    EXPECT_EQ(row(t.con, 24), "");
    EXPECT_EQ(cursor(t.con), (Position{24, 1}));
}
