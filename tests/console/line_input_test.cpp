/*
 * Drives the line editor and the prompted inputs through a fake terminal and compares returned
 * values, screen rows, cursor and beeps. An input shows its prompt with "? ", edits one line until
 * Enter and hands it to the text or number rule; a line that fails is asked for again below a
 * message. Table tests make a new console for each case, so that keys, cells and bells start
 * fresh. Scripts that never finish the line expect ProgramEnded instead of a value.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "console/line_input.h"
#include "keys/pc_keys.h"
#include "support/fake_terminal.h"

using namespace std::chrono_literals;

namespace {

constexpr std::string_view key_f12 = key_text_of<pc_key("F12").plain>;
constexpr std::string_view key_alt_a = key_text_of<pc_key("A").with_alt>;
constexpr std::string_view key_ctrl_2 = key_text_of<pc_key("2").with_ctrl>;
constexpr std::string_view key_ctrl_f1 = key_text_of<pc_key("F1").with_ctrl>;

// A row counts only when its whole text matches, so a message that shares its row with other text
// is not found.
int rows_reading(const Console& con, std::string_view text)
{
    int count = 0;
    for (int r = 1; r <= screen_rows; ++r) count += row(con, r) == text;
    return count;
}

// A key that ends a stop, late enough not to be dropped as typed before the message.
ScriptedPress key_after_stop() { return after(1s, character_press('k')); }

}  // namespace

TEST(InputText, TypedLinesReadByTheTextRule)
{
    struct Case {
        std::string typed;
        std::optional<std::string> value;  // none: "Redo from start"
    };
    // Blanks around a line are dropped, and a comma outside quotes fails it. A quote matters only
    // as the first nonblank character: it then keeps commas and blanks up to the closing quote or
    // the end of the line, and only blanks may follow the closing one. So ab"c" keeps its quotes,
    // while "A"B fails.
    const Case cases[] = {
        {"  abc  ", "abc"},
        {"A,B", std::nullopt},
        {"\"A,B\"", "A,B"},
        {"", ""},
        {"   ", ""},
        {"MiXeD case", "MiXeD case"},
        {"\"  kept, as typed  \"", "  kept, as typed  "},
        {"\"no closing quote, ok", "no closing quote, ok"},
        {"  \"A\"   ", "A"},
        {"\"A\"B", std::nullopt},
        {"\"A\",", std::nullopt},
        {"abc,", std::nullopt},
        {",", std::nullopt},
        {"ab\"c\"", "ab\"c\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed [" + c.typed + "]");
        FakeConsole t{keys(c.typed, key_enter, "again", key_enter)};
        const std::string value = input_text(t.con, "T");
        // After a failed line the second answer is read, so "again" stands for a failure.
        EXPECT_EQ(value, c.value.value_or("again"));
        EXPECT_EQ(rows_reading(t.con, "Redo from start"), c.value ? 0 : 1);
        // A line that reads leaves the second answer untyped.
        EXPECT_EQ(t.con.keys.size() + t.terminal.presses_left(), c.value ? 6u : 0u);
    }
}

TEST(InputNumber, TypedLinesReadByTheNumberRule)
{
    enum class Outcome { Value, Redo, Overflow };
    struct Case {
        std::string typed;
        Outcome outcome;
        std::int16_t value = 0;
    };
    // Blanks are skipped even inside a number: " - 1 2 . 5 E 1 " is -12.5E1, or -125. Rounding
    // comes before the range check, so 32767.5 becomes 32768 and overflows, while -32768.5 becomes
    // -32768 and fits. Rounding must see the digits as typed; a double would turn
    // 2.5000000000000000001 into 2.5 and give 2 instead of 3.
    const Case cases[] = {
        {"", Outcome::Value, 0},
        {"   ", Outcome::Value, 0},
        {"12", Outcome::Value, 12},
        {"1 2", Outcome::Value, 12},
        {" - 1 2 . 5 E 1 ", Outcome::Value, -125},
        {"+7", Outcome::Value, 7},
        {"-0", Outcome::Value, 0},
        {"X", Outcome::Redo},
        {"12,3", Outcome::Redo},
        {"12X", Outcome::Redo},
        {"12-3", Outcome::Redo},
        {"1.2.3", Outcome::Redo},
        {"--1", Outcome::Redo},
        {"&H10", Outcome::Redo},
        {"5%", Outcome::Redo},
        {"40000", Outcome::Overflow},
        {"32767", Outcome::Value, 32767},
        {"32768", Outcome::Overflow},
        {"-32768", Outcome::Value, -32768},
        {"-32769", Outcome::Overflow},
        // Halves go to the even neighbour; anything more than a half goes up.
        {"2.5", Outcome::Value, 2},
        {"3.5", Outcome::Value, 4},
        {"-2.5", Outcome::Value, -2},
        {"-3.5", Outcome::Value, -4},
        {"2.5000000000000000001", Outcome::Value, 3},
        {"3.4999999999999999999", Outcome::Value, 3},
        {"0.5", Outcome::Value, 0},
        {"32767.4", Outcome::Value, 32767},
        {"32767.5", Outcome::Overflow},
        {"-32768.5", Outcome::Value, -32768},
        {"-32768.6", Outcome::Overflow},
        // A point or a sign needs digits beside it.
        {".5", Outcome::Value, 0},
        {".51", Outcome::Value, 1},
        {"1.", Outcome::Value, 1},
        {"-", Outcome::Redo},
        {"+", Outcome::Redo},
        {".", Outcome::Redo},
        {"-.", Outcome::Redo},
        // Exponents: E or D in either case, with digits.
        {"1E3", Outcome::Value, 1000},
        {"1e3", Outcome::Value, 1000},
        {"1D3", Outcome::Value, 1000},
        {"1d+3", Outcome::Value, 1000},
        {"25E-1", Outcome::Value, 2},
        {"35D-1", Outcome::Value, 4},
        {"3.2767E4", Outcome::Value, 32767},
        {".5E1", Outcome::Value, 5},
        {"1E5", Outcome::Overflow},
        {"1E", Outcome::Redo},
        {"1E+", Outcome::Redo},
        {"E5", Outcome::Redo},
        {"1E5.5", Outcome::Redo},
        {"1E999999999", Outcome::Overflow},
        {"1E99999999999999999999999999", Outcome::Overflow},
        {"1E-999999999", Outcome::Value, 0},
        {"0E999999999", Outcome::Value, 0},
        // Long rows of digits.
        {std::string(250, '0') + "17", Outcome::Value, 17},
        {"1" + std::string(200, '0'), Outcome::Overflow},
        {"1" + std::string(200, '0') + "E-200", Outcome::Value, 1},
        {"0." + std::string(200, '0') + "1E201", Outcome::Value, 1},
        {"0." + std::string(240, '9'), Outcome::Value, 1},
    };
    // Digits and exponent have to be judged together: a 1 with 200 zeros and E-200 is 1 again, and
    // 0E999999999 is 0 although 1E999999999 overflows. One exponent is too long even for a 64-bit
    // integer.
    for (const Case& c : cases) {
        SCOPED_TRACE("typed [" + c.typed + "]");
        FakeConsole t{keys(c.typed, key_enter, "99", key_enter)};
        const std::int16_t value = input_number(t.con, "N");
        // No case has 99 as its own value, so 99 shows that the first line failed.
        EXPECT_EQ(value, c.outcome == Outcome::Value ? c.value : 99);
        EXPECT_EQ(rows_reading(t.con, "Overflow"), c.outcome == Outcome::Overflow ? 1 : 0);
        // An overflow prints both messages, so this one is expected there as well.
        EXPECT_EQ(rows_reading(t.con, "Redo from start"), c.outcome == Outcome::Value ? 0 : 1);
    }
}

TEST(LineEditor, KeysEditTheTypedLine)
{
    struct Case {
        const char* name;
        Script typed;
        std::string line;  // as shown after "? ", trailing blanks trimmed
        int bells = 0;
    };
    // The X typed after the tested keys marks the edit position: in "one two3 four" one Ctrl+Left
    // goes to the f and X replaces it. Letters and digits make up words, so Ctrl+Right from inside
    // "a1b.;c" stops at the c. Backspace at the first position works like Del: "abc" becomes "bc",
    // then X replaces the b.
    const Case cases[] = {
        {"overwrite replaces", keys("abc", key_left, key_left, "X"), "aXc"},
        {"insert mode inserts", keys("abc", key_left, key_left, key_ins, "XY"), "aXYbc"},
        {"Ctrl+R is Ins", keys("abc", key_left, key_left, "\x12", "XY"), "aXYbc"},
        {"Ins again is overwrite", keys("abc", key_left, key_left, key_ins, key_ins, "X"), "aXc"},
        {"Backspace deletes left", keys("abcd", key_left, key_backspace, "X"), "abX"},
        {"Backspace at the first position deletes there", keys("abc", key_home, key_backspace, "X"), "Xc"},
        {"Backspace on an empty line", keys(key_backspace, "a"), "a"},
        {"Del deletes at the position", keys("abcd", key_home, key_right, key_del, "X"), "aXd"},
        {"Del at the end", keys("abc", key_del, "X"), "abcX"},
        {"Left at the first position stays", keys("ab", key_home, key_left, "X"), "Xb"},
        {"Right moves", keys("abc", key_home, key_right, "X"), "aXc"},
        {"Right at the end adds a space", keys("ab", key_right, key_right, "c"), "ab  c"},
        {"Home", keys("abc", key_home, "X"), "Xbc"},
        {"Ctrl+K is Home", keys("abc", "\x0b", "X"), "Xbc"},
        {"End", keys("abc", key_home, key_end, "X"), "abcX"},
        {"Ctrl+N is End", keys("abc", key_home, "\x0e", "X"), "abcX"},
        {"Ctrl+Left", keys("one two3 four", key_ctrl_left, "X"), "one two3 Xour"},
        {"Ctrl+Left twice", keys("one two3 four", key_ctrl_left, key_ctrl_left, "X"), "one Xwo3 four"},
        {"Ctrl+Left over other characters", keys("ab--cd", key_ctrl_left, key_ctrl_left, "X"), "Xb--cd"},
        {"Ctrl+Left in the first word", keys("ab", key_ctrl_left, key_ctrl_left, "X"), "Xb"},
        {"Ctrl+B is Ctrl+Left", keys("one two", "\x02", "X"), "one Xwo"},
        {"Ctrl+Right", keys("one two", key_home, key_ctrl_right, "X"), "one Xwo"},
        {"Ctrl+Right from inside a word", keys("a1b.;c", key_home, key_right, key_ctrl_right, "X"), "a1b.;X"},
        {"Ctrl+Right after the last word", keys("one two", key_home, key_ctrl_right, key_ctrl_right, "X"),
         "one twoX"},
        {"Ctrl+F is Ctrl+Right", keys("one two", key_home, "\x06", "X"), "one Xwo"},
        {"Ctrl+End deletes to the end", keys("abcdef", key_left, key_left, key_left, key_ctrl_end, "X"), "abcX"},
        {"Ctrl+E is Ctrl+End", keys("abcdef", key_left, key_left, key_left, "\x05", "X"), "abcX"},
        {"Esc deletes the line", keys("abc", key_left, key_esc, "X"), "X"},
        {"Ctrl+U is Esc", keys("abc", "\x15", "X"), "X"},
        {"Tab to position 8", keys("ab", key_tab, "X"), "ab      X"},
        {"Tab from position 8 to 16", keys("abcdefgh", key_tab, "X"), "abcdefgh        X"},
        {"Tab overwrites", keys("abcdefghij", key_home, key_tab, "X"), "        Xj"},
        {"Tab inserts in insert mode", keys("ab", key_home, key_ins, key_tab, "X"), "        Xab"},
        {"function keys are ignored", keys("ab", key_f1, key_f12, "c"), "abc"},
        {"keys without a character beep",
         keys("ab", key_up, key_down, key_pgup, key_pgdn, key_shift_tab, key_alt_a, key_ctrl_2, key_ctrl_f1, "c"),
         "abc", 8},
        {"other control keys beep", keys("ab", "\x01\x07\x0c\x1a\x1c", "c"), "abc", 5},
        {"characters above 127", keys("\x80\xff"), "Ç\u00a0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole t{c.typed};
        t.terminal.add(keys(key_enter));
        // Starting at column 1 leaves nothing on the row but "? " and the line, so it can be
        // compared whole.
        move_cursor(t.con, 5, 1);
        input_text(t.con, "");
        EXPECT_EQ(row(t.con, 5), "? " + c.line);
        // The screen cannot tell an ignored key from a refused one; the bell count does.
        EXPECT_EQ(t.terminal.bells, c.bells);
    }
}

TEST(LineEditor, MovesSwitchBackToOverwrite)
{
    // "Zabc def" with the edit position after the Z, in insert mode; then the key, then X.
    struct Case {
        const char* name;
        std::string_view key;
        std::string line;
    };
    // X tells the modes apart. After Left it replaces the Z; still inserting, it would give "XZabc
    // def". After Del, which takes out the a, X goes in before the b and replaces nothing.
    const Case cases[] = {
        {"Left", key_left, "Xabc def"},           {"Right", key_right, "ZaXc def"},
        {"Home", key_home, "Xabc def"},           {"Ctrl+K", "\x0b", "Xabc def"},
        {"Ctrl+Left", key_ctrl_left, "Xabc def"}, {"Ctrl+B", "\x02", "Xabc def"},
        {"Ctrl+Right", key_ctrl_right, "Zabc Xef"}, {"Ctrl+F", "\x06", "Zabc Xef"},
        {"Del keeps insert", key_del, "ZXbc def"}, {"Tab keeps insert", key_tab, "Z       Xabc def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole t{keys("abc def", key_home, key_ins, "Z", c.key, "X", key_enter)};
        move_cursor(t.con, 5, 1);
        input_text(t.con, "");
        EXPECT_EQ(row(t.con, 5), "? " + c.line);
    }
}

TEST(LineEditor, ShorterTextBlanksWhatItLeftAndKeepsTheRestOfTheRow)
{
    // There is no Enter: once the keys run out, the wait for another one ends the program.
    FakeConsole t{keys("abcdef", key_home, key_del, key_del, key_right)};
    move_cursor(t.con, 5, 1);
    print_text(t.con, std::string(40, '.'), LineEnd::No);
    move_cursor(t.con, 5, 1);
    EXPECT_THROW(input_text(t.con, "N"), ProgramEnded);
    // Two deletions leave two blank cells behind cdef. Prompt, text and blanks cover nine of the
    // 40 dots, so 31 remain.
    EXPECT_EQ(row(t.con, 5), "N? cdef  " + std::string(31, '.'));
    // The screen was shown with the cursor at the edit position before the wait.
    EXPECT_EQ(t.terminal.shown, t.con.cells);
    // The text starts at column 4, after "N? ", and Right moved one on from there.
    EXPECT_EQ(t.terminal.shown_cursor, (Position{5, 5}));
}

TEST(LineEditor, PromptAndTextWrapAtColumn80)
{
    struct Case {
        const char* name;
        Script typed;
        std::string screen;  // rows 5 and 6
        Position shown_cursor;
    };
    // A prompt too long for its row is not moved to the next one: it wraps.
    const std::string prompt_row = std::string(74, ' ') + "Sort?";
    // From column 75, "Sort? " takes the last six cells of row 5, so the text starts at row 6,
    // column 1. When all of it is deleted, the cursor stays behind the prompt as column 81 of row
    // 5 and does not become row 6, column 1.
    const Case cases[] = {
        {"typed onto the next row", keys("123456789012", key_left), prompt_row + "\n123456789012", {6, 12}},
        {"deleted back", keys("123456789012", std::string(11, '\b')), prompt_row + "\n1", {6, 2}},
        {"deleted to nothing", keys("1", key_backspace), prompt_row + "\n", {5, 81}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole t{c.typed};
        move_cursor(t.con, 5, 75);
        EXPECT_THROW(input_text(t.con, "Sort"), ProgramEnded);
        EXPECT_EQ(rows(t.con, 5, 6), c.screen);
        EXPECT_EQ(t.terminal.shown_cursor, c.shown_cursor);
    }
}

TEST(LineEditor, EnterEndsTheLineBelowTheRowOfTheCursor)
{
    // The prompt fills row 5 up to column 80: the text begins on row 6.
    struct Case {
        const char* name;
        int column;
        Script typed;
        Position after;
    };
    // A cursor behind column 80 still belongs to its row. From column 70, "N? " leaves columns 73
    // to 80 for text: eight characters end on row 5, a ninth takes the cursor to row 6. After Home
    // only the cursor's row counts, so the next line is row 6 although that row holds 9012.
    const Case cases[] = {
        {"empty text after a prompt that ends in column 80", 78, keys(key_enter), {6, 1}},
        {"text ending in column 80", 70, keys("12345678", key_enter), {6, 1}},
        {"text running onto the next row", 70, keys("123456789", key_enter), {7, 1}},
        {"cursor moved back to the first row", 70, keys("123456789012", key_home, key_enter), {6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole t{c.typed};
        move_cursor(t.con, 5, c.column);
        input_text(t.con, "N");
        EXPECT_EQ(cursor(t.con), c.after);
    }
}

TEST(LineEditor, TextRunningOffRow24ScrollsTheWindow)
{
    // Eight of the ten x's fit in columns 73 to 80, and the ninth scrolls the window. Home then
    // has to go to row 23, because the start of the text has moved up with the scroll.
    FakeConsole t{keys(std::string(10, 'x'), key_home, "ab", key_end, key_backspace, "y", key_enter)};
    label_rows(t.con);
    move_cursor(t.con, 24, 70);
    EXPECT_EQ(input_text(t.con, "Q"), "abxxxxxxxy");
    // One scroll when the text ran off row 24, one for the line end; row 25 never moves.
    EXPECT_EQ(row(t.con, 1), "C");
    EXPECT_EQ(rows(t.con, 22, 25), "X" + std::string(68, ' ') + "Q? abxxxxxx\nxy\n\nY");
}

TEST(LineEditor, FullLineRefusesCharactersWithABeep)
{
    FakeConsole t{keys(std::string(255, 'a'), "bb", key_ins, "c", key_end, key_right, key_tab, key_home,
                       "d", key_enter)};
    move_cursor(t.con, 1, 1);
    const std::string value = input_text(t.con, "");
    // The d is accepted on the full line because Home has switched back to overwrite, and
    // replacing a character adds none.
    EXPECT_EQ(value, "d" + std::string(254, 'a'));
    // The beeps come from the two b's, the inserted c, Right at the end and Tab.
    EXPECT_EQ(t.terminal.bells, 5);
    // Two cells of prompt and 255 characters make 257: three full rows and 17 cells.
    EXPECT_EQ(rows(t.con, 1, 5), "? d" + std::string(77, 'a') + "\n" + std::string(80, 'a') + "\n" +
                                     std::string(80, 'a') + "\n" + std::string(17, 'a') + "\n");
}

TEST(LineEditor, TabStopsAtTheFullLine)
{
    // The quote and 250 letters leave room for four characters. Tab would need five to reach
    // position 256, so it adds four blanks and beeps; z beeps again. The opening quote keeps those
    // blanks in the value.
    FakeConsole t{keys("\"", std::string(250, 'a'), key_tab, "z", key_enter)};
    const std::string value = input_text(t.con, "");
    EXPECT_EQ(value, std::string(250, 'a') + "    ");
    EXPECT_EQ(t.terminal.bells, 2);
}

TEST(LineEditor, CapturedKeysNeverReachIt)
{
    FakeConsole t{keys("ab", key_up, "c", key_enter)};
    define_key(t.con, 15, 128, 72);
    capture_key(t.con, 15);
    EXPECT_EQ(input_text(t.con, ""), "abc");
    // An Up that reached the editor would beep.
    EXPECT_EQ(t.terminal.bells, 0);
    EXPECT_EQ(take_captured_key(t.con), 15);
}

TEST(PromptedInput, FailedLineIsAskedForAgainThreeRowsBelow)
{
    FakeConsole t{keys("x", key_enter, "7", key_enter)};
    // Column 2 holds for the first prompt only; the one after the failure starts at column 1.
    move_cursor(t.con, 12, 2);
    EXPECT_EQ(input_number(t.con, "N"), 7);
    EXPECT_EQ(rows(t.con, 11, 16), "\n"
                                   " N? x\n"
                                   "\n"
                                   "Redo from start\n"
                                   "N? 7\n");
    EXPECT_EQ(cursor(t.con), (Position{16, 1}));
}

TEST(PromptedInput, OverflowComesBeforeRedoFromStart)
{
    FakeConsole t{keys("40000", key_enter, "-32768", key_enter)};
    move_cursor(t.con, 12, 2);
    EXPECT_EQ(input_number(t.con, "Start"), -32768);
    // Each message takes a row, so the second prompt is four rows below the first here.
    EXPECT_EQ(rows(t.con, 12, 17), " Start? 40000\n"
                                   "\n"
                                   "Overflow\n"
                                   "Redo from start\n"
                                   "Start? -32768\n");
}

TEST(PromptedInput, FailureOnRow24ScrollsForEveryLineEnd)
{
    FakeConsole t{keys("x", key_enter, "7", key_enter)};
    // The labels show the scrolling: E in row 1 means four lines went up, and the W of row 23
    // stands on row 19. The prompt was written over the X.
    label_rows(t.con);
    move_cursor(t.con, 24, 1);
    EXPECT_EQ(input_number(t.con, "N"), 7);
    // Four line ends from row 24: after the typed line, the empty row, the message and
    // the second line.
    EXPECT_EQ(row(t.con, 1), "E");
    EXPECT_EQ(rows(t.con, 19, 25), "W\n"
                                   "N? x\n"
                                   "\n"
                                   "Redo from start\n"
                                   "N? 7\n"
                                   "\n"
                                   "Y");
    EXPECT_EQ(cursor(t.con), (Position{24, 1}));
}

TEST(BreakStop, EndsTheProgramWithBreakOnTheScreen)
{
    struct Case {
        const char* name;
        Script before;  // pressed while a screen polls keys
        Script typed;
        int column;
        std::string screen;  // rows 12 to 14
        std::string last_words;
    };
    const std::string hit = "Hit any key to return to system";
    // Ctrl+C writes *Break* behind the whole text, Ctrl+Break at the edit position, where *B
    // replaces bc. A break pending from before the input stops it right after the prompt, so y and
    // z never show. From column 66 the prompt and ab end in column 77, which leaves three cells
    // for *Br.
    const Case cases[] = {
        {"Ctrl+C after the text", {}, keys("abc", key_left, key_left, key_ctrl_c), 2,
         " Category? abc*Break*\n" + hit + "\n", " Category? abc*Break*"},
        {"Ctrl+Break at the edit position", {}, keys("abc", key_left, key_left, after(100ms, ctrl_break_press())), 2,
         " Category? a*Break*\n" + hit + "\n", " Category? a*Break*"},
        {"Ctrl+Break pressed before the input", keys(ctrl_break_press(), "x", "yz"), {}, 2,
         " Category? *Break*\n" + hit + "\n", " Category? *Break*"},
        {"wrapped onto the next row", {}, keys("ab", key_ctrl_c), 66,
         std::string(65, ' ') + "Category? ab*Br\neak*\n" + hit, std::string(65, ' ') + "Category? ab*Br\neak*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole t{c.before};
        // The poll reads past the break to the x and leaves the break pending for the input.
        if (!c.before.empty()) {
            EXPECT_EQ(poll_key(t.con), "x");
        }
        t.terminal.add(c.typed);
        t.terminal.add({key_after_stop()});
        move_cursor(t.con, 12, c.column);
        try {
            input_text(t.con, "Category");
            ADD_FAILURE() << "the input came back";
        } catch (const ProgramEnded& ended) {
            EXPECT_TRUE(ended.by_program);
        }
        EXPECT_EQ(rows(t.con, 12, 14), c.screen);
        // The last words leave out the line that asks for a key.
        EXPECT_EQ(t.terminal.last_words, c.last_words);
        // The stop uses everything up: the pending break is cleared, typed-ahead keys such as y
        // and z are gone, and the late k has been read.
        EXPECT_FALSE(t.con.break_pending);
        EXPECT_EQ(t.terminal.presses_left(), 0u);
        EXPECT_TRUE(t.con.keys.empty());
    }
}
