/*
 * Drives the puzzle viewer through scripted presses and compares the list it leaves on the screen
 * with the window that should be showing. The fixture takes the program's start-up steps, then
 * runs the viewer until it returns or an exception ends it. A spy in place of the file calls
 * counts the openings, and a hook on the terminal runs at each request for a key, so a test can
 * step in between two lines of a drawing. The window is 20 lines from a first puzzle on, and the
 * tests follow that first number through typing, navigation, recounts and failures.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "data/puzzle_file.h"
#include "data/record_file.h"
#include "support/fake_terminal.h"
#include "support/file_failure.h"
#include "screens/screens.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// These are the separate cursor keys; the same scan codes sent through keypad_press are the keys
// of the numeric pad, which the tests treat as presses of their own.
const KeyPress pad_up = extended_press(72);
const KeyPress pad_down = extended_press(80);
const KeyPress pad_pgup = extended_press(73);
const KeyPress pad_pgdn = extended_press(81);
const KeyPress pad_home = extended_press(71);
const KeyPress pad_end = extended_press(79);
const KeyPress esc = character_press('\x1b');

// A press that comes once the program waits for one: after the drawing it follows.
ScriptedPress later(KeyPress press) { return after(1ms, press); }

// The list line of puzzle n as the screen shows it, trailing blanks trimmed: the number
// between a space and a space, one more space, the category padded to 20, a space and
// the puzzle.
std::string line_of(int n)
{
    // resize pads the category with blanks to its full 20 characters, so that the puzzle starts in
    // the same place whatever the length of the category.
    std::string category = numbered_category(n);
    category.resize(20, ' ');
    return " " + std::to_string(n) + "  " + category + " " + numbered_puzzle(n);
}

// Rows 1 to 21 for a window showing `lines` puzzles from `first` on, blank below them.
std::string window_rows(int first, int lines)
{
    std::string text;
    for (int r = 1; r <= 21; ++r) {
        // The break goes before each row but the first, so 0 lines give 20 line breaks, the text
        // of 21 blank rows.
        if (r > 1) text += '\n';
        // Row r holds puzzle first + r - 1: with 31 as the first, row 20 shows puzzle 50. No more
        // than 20 lines are asked for, so row 21 is expected blank throughout.
        if (r <= lines) text += line_of(first + r - 1);
    }
    return text;
}

// A file of 32,767 records, made long at once; only the first twenty and the last
// twenty-eight hold puzzles, the rest are 0x00 bytes.
void write_full_file()
{
    const int fd = ::open("TORNAVEX.DAT", O_RDWR | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    // Sets the length without writing the records between; the part that was never written reads
    // as 0x00 bytes.
    ASSERT_EQ(::ftruncate(fd, off_t{32767} * 60), 0);
    const auto put = [&](int n) {
        const std::string bytes = numbered_record(n);
        // Record n starts at (n - 1) * 60, so number 1 is at 0 and number 32767 at 1,965,960. The
        // product is worked out in off_t.
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t{n - 1} * 60), 60);
    };
    for (int n = 1; n <= 20; ++n) put(n);
    // Covers the windows near the end, the earliest of which starts at 32748.
    for (int n = 32740; n <= 32767; ++n) put(n);
    ::close(fd);
}

// Watches the openings of the record files: how many, which are open now, and a hook
// that runs right after each one. It can also make the next openings fail.
class FileSpy {
public:
    // Puts its own open and close in the table the record files call through. Both lambdas hold
    // this object's address, so it must stay in place while they are installed.
    FileSpy()
    {
        auto& calls = file_calls();
        calls.open = [this](const char* name, int flags, mode_t mode) {
            // A forced failure looks like a real one to the caller, with -1 and errno set. It
            // never reaches the system and is counted apart from the openings that succeed.
            if (failures_left > 0) {
                --failures_left;
                ++failed_opens;
                errno = failure;
                return -1;
            }
            const int fd = ::open(name, flags, mode);
            if (fd >= 0) {
                open_fds.insert(fd);
                // Counted before the hook runs, so a hook that checks for opens == 5 acts during
                // the fifth opening, with the file already open.
                ++opens;
                if (on_open) on_open();
            }
            return fd;
        };
        calls.close = [this](int fd) {
            open_fds.erase(fd);
            return ::close(fd);
        };
    }
    // A copy would leave the installed lambdas pointing at the first object.
    FileSpy(const FileSpy&) = delete;
    FileSpy& operator=(const FileSpy&) = delete;

    // Fails exactly the next `count` attempts; the one after that goes through to the system
    // again.
    void fail_next_opens(int count, int error_number)
    {
        failures_left = count;
        failure = error_number;
    }

    int opens = 0;
    int failed_opens = 0;
    std::set<int> open_fds;
    std::function<void()> on_open;

private:
    // Declared after open_fds and on_open, so it is destroyed before them: the real calls are back
    // while the things the lambdas use still exist.
    RealFileCallsAfterwards restore_;
    int failures_left = 0;
    int failure = 0;
};

// Holds one directory, one spy and one state for a whole test. Several tests call view many times
// over in a loop, so whatever a visit records has to be reset at the start of the next one.
class PuzzleViewerTest : public ::testing::Test {
protected:
    // Start-up as the program does it (the keys get their codes, the count is taken),
    // then `before`, then the viewer until it leaves, or until the program ends or the
    // script is spent.
    std::optional<Screen> view(FakeConsole& t, const std::function<void()>& before = {})
    {
        // A hook left over from an earlier visit must not run during start-up, since it may refer
        // to variables that are gone.
        spy.on_open = nullptr;
        start_up(state, t.con);
        // Start-up has its own dealings with the file. Clearing the counts after it makes `opens`
        // tell of the viewer alone.
        spy.opens = 0;
        spy.failed_opens = 0;
        key_requests_with_file_open = 0;
        at_first_opening.reset();
        // Keeps a copy of the console at the first opening only, when the entry screen is still
        // complete. A test whose `before` sets its own hook replaces this one, and
        // at_first_opening then stays empty.
        spy.on_open = [this, &t] {
            if (!at_first_opening) at_first_opening.emplace(t.con);
        };
        // Runs after the count was taken and the hook was set, so a test can override either of
        // them here.
        if (before) before();
        t.terminal.on_next_press = [this, &t] {
            // The viewer must have the file closed whenever it asks for a key; each request that
            // finds it open is counted as a breach.
            if (!spy.open_fds.empty()) ++key_requests_with_file_open;
            // A visit asks for a few hundred presses at most; one that keeps asking without
            // waiting is spinning, and would never end against the virtual clock.
            if (t.terminal.next_press_calls > 10000) {
                ADD_FAILURE() << "the viewer keeps polling without waiting";
                throw ProgramEnded{false};
            }
            // Comes after the two checks, so they see the state before a test presses a key or
            // changes something.
            if (on_next_press) on_next_press();
        };
        try {
            return puzzle_viewer(state, t.con);
        } catch (const ProgramEnded&) {
            // Both a spent script and an ended program arrive here; t.terminal.ended tells which
            // it was.
            return std::nullopt;
        }
    }

    // What every visit shows: the viewer left for the edit menu, it never asked for a key
    // with the file open, and nothing beeped.
    void expect_clean_visit(const FakeConsole& t, const std::optional<Screen>& next)
    {
        EXPECT_EQ(next, Screen::EditMenu);
        EXPECT_EQ(key_requests_with_file_open, 0);
        EXPECT_TRUE(spy.open_fds.empty());
        EXPECT_EQ(t.terminal.bells, 0);
    }

    TempDir dir;
    FileSpy spy;
    EditorState state;
    int key_requests_with_file_open = 0;
    std::function<void()> on_next_press;  // more for the terminal to do at each request
    // The screen as the drawing found it, the entry screen with the typed start number.
    std::optional<Console> at_first_opening;
};

}  // namespace

TEST_F(PuzzleViewerTest, WindowFollowsTheStartNumberAndTheNavigationKeys)
{
    struct Case {
        const char* name;
        int count;
        Script script;
        int first, lines;
    };
    // The first number is kept from 1 to the count. Past the count, the window falls back to the
    // last 20 puzzles, or to 1 if there are fewer: with 50, Down from 50 gives 51 and so 31, while
    // with 5, a start of 10 gives 1. A window may still begin late and run short, as PgDn from 21
    // gives 41 with 10 lines. The long case goes 1, 21, 41, 42, 41, 40.
    const Case cases[] = {
        {"empty file", 0, keys("5", key_enter, later(esc)), 1, 0},
        {"empty file, keys", 0, keys("1", key_enter, later(pad_down), later(pad_end), later(pad_pgdn), later(esc)), 1, 0},
        {"5, start 3", 5, keys("3", key_enter, later(esc)), 3, 3},
        {"5, start 10", 5, keys("10", key_enter, later(esc)), 1, 5},
        {"5, start 10, End", 5, keys("10", key_enter, later(pad_end), later(esc)), 1, 5},
        {"50, start 60", 50, keys("60", key_enter, later(esc)), 31, 20},
        {"50, 31, Down", 50, keys("31", key_enter, later(pad_down), later(esc)), 32, 19},
        {"50, 50, Down", 50, keys("50", key_enter, later(pad_down), later(esc)), 31, 20},
        {"50, 31, PgDn", 50, keys("31", key_enter, later(pad_pgdn), later(esc)), 31, 20},
        {"50, 21, PgDn", 50, keys("21", key_enter, later(pad_pgdn), later(esc)), 41, 10},
        {"50, 1, Up", 50, keys("1", key_enter, later(pad_up), later(esc)), 1, 20},
        {"50, 15, PgUp", 50, keys("15", key_enter, later(pad_pgup), later(esc)), 1, 20},
        {"50, 40, Home", 50, keys("40", key_enter, later(pad_home), later(esc)), 1, 20},
        {"50, 5, End", 50, keys("5", key_enter, later(pad_end), later(esc)), 31, 20},
        {"50, 1, PgDn PgDn Down Up Up", 50,
         keys("1", key_enter, later(pad_pgdn), later(pad_pgdn), later(pad_down), later(pad_up), later(pad_up),
              later(esc)),
         40, 11},
        {"start 0", 50, keys("0", key_enter, later(esc)), 1, 20},
        {"empty entry", 50, keys(key_enter, later(esc)), 1, 20},
        {"negative start", 50, keys("-7", key_enter, later(esc)), 1, 20},
        {"keypad Down", 50, keys("31", key_enter, later(keypad_press(80)), later(esc)), 32, 19},
        {"keypad Up", 50, keys("31", key_enter, later(keypad_press(72)), later(esc)), 30, 20},
        {"keypad PgDn", 50, keys("21", key_enter, later(keypad_press(81)), later(esc)), 41, 10},
        {"keypad PgUp", 50, keys("41", key_enter, later(keypad_press(73)), later(esc)), 21, 20},
        {"keypad Home", 50, keys("41", key_enter, later(keypad_press(71)), later(esc)), 1, 20},
        {"keypad End", 50, keys("2", key_enter, later(keypad_press(79)), later(esc)), 31, 20},
        {"keypad 2, Num Lock", 50, keys("31", key_enter, later(keypad_press(80, '2', state_num_lock)), later(esc)), 32, 19},
        {"keypad 8, Num Lock", 50, keys("31", key_enter, later(keypad_press(72, '8', state_num_lock)), later(esc)), 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("TORNAVEX.DAT", numbered_records(1, c.count));
        FakeConsole t{c.script};
        const auto next = view(t);
        expect_clean_visit(t, next);
        EXPECT_EQ(rows(t.con, 1, 21), window_rows(c.first, c.lines));
        EXPECT_EQ(state.puzzle_count, c.count);
    }
}

TEST_F(PuzzleViewerTest, OtherKeysAtTheKeyWaitChangeNothing)
{
    write_file("TORNAVEX.DAT", numbered_records(1, 50));
    // None of these moves the window. A cursor key held with Ctrl or Shift does not count, and
    // with Num Lock on the pad's 9, 3, 7 and 1 do not either, though its 2 and 8 do in the table
    // above.
    FakeConsole t{keys("21", key_enter, later(extended_press(75)), later(extended_press(77)), later(character_press('x')),
                       later(character_press('\r')), later(extended_press(59)), later(extended_press(72, state_ctrl)),
                       later(extended_press(81, state_left_shift)), later(keypad_press(73, '9', state_num_lock)),
                       later(keypad_press(81, '3', state_num_lock)), later(keypad_press(71, '7', state_num_lock)),
                       later(keypad_press(79, '1', state_num_lock)), later(esc))};
    const auto next = view(t);
    expect_clean_visit(t, next);
    EXPECT_EQ(rows(t.con, 1, 21), window_rows(21, 20));
    // One drawing opens the file once for each of its 20 lines, so a second drawing would show
    // here as 40.
    EXPECT_EQ(spy.opens, 20);  // one drawing only: nothing was drawn again
}

TEST_F(PuzzleViewerTest, LinesHoldTheNumberTheCategoryAndThePuzzleAsStored)
{
    const std::string category(20, 'C');
    // Fills all 40 characters, with a different letter at each end, so that a lost first or last
    // character shows.
    const std::string puzzle = "P" + std::string(38, '-') + "Z";
    {
        const int fd = ::open("TORNAVEX.DAT", O_RDWR | O_CREAT | O_TRUNC, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 1000 * 60), 0);
        const std::string full = category + puzzle;
        const std::string padded = record("SHORT", "A FISH");
        // Offset 6 * 60 is puzzle 7, 7 * 60 is puzzle 8 and 999 * 60 is puzzle 1000, the last one.
        ASSERT_EQ(::pwrite(fd, full.data(), 60, 6 * 60), 60);
        ASSERT_EQ(::pwrite(fd, padded.data(), 60, 7 * 60), 60);
        ASSERT_EQ(::pwrite(fd, full.data(), 60, 999 * 60), 60);
        ::close(fd);
    }
    struct Case {
        const char* start;
        std::string row1, row2;
        std::size_t length;
    };
    // A full line is a blank, the number, two blanks, 20 characters, a blank and 40 characters: 65
    // with a number of one digit, 68 with four. Nothing follows puzzle 1000, so its second row is
    // blank.
    const Case cases[] = {
        {"7", " 7  " + category + " " + puzzle, " 8  SHORT" + std::string(15, ' ') + " A FISH", 65},
        {"1000", " 1000  " + category + " " + puzzle, "", 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        FakeConsole t{keys(c.start, key_enter, later(esc))};
        const auto next = view(t);
        expect_clean_visit(t, next);
        EXPECT_EQ(row(t.con, 1), c.row1);
        EXPECT_EQ(row(t.con, 2), c.row2);
        EXPECT_EQ(row(t.con, 1).size(), c.length);
    }
}

TEST_F(PuzzleViewerTest, FooterShowsTheKeysWithTheirArrowGlyphs)
{
    write_file("TORNAVEX.DAT", numbered_records(1, 3));
    FakeConsole t{keys("1", key_enter, later(esc))};
    const auto next = view(t);
    expect_clean_visit(t, next);
    EXPECT_EQ(rows(t.con, 22, 25),
              "Press   Up Arrow [↑] or PgUp to move back.\n"
              "Press Down Arrow [↓] or PgDn to move forward.\n"
              "Press [Esc] to return to EDIT Menu.\n");
    // The cells hold the codes 24 and 25, which rows turns into arrows. Indexes start at 0, so
    // this is row 22, column 19, right after the bracket.
    EXPECT_EQ(t.con.cells[21][18].character, 24);
    EXPECT_EQ(t.con.cells[22][18].character, 25);
    // The last footer line is 35 characters long and the cursor stays just behind it.
    EXPECT_EQ(cursor(t.con), (Position{24, 36}));
}

TEST_F(PuzzleViewerTest, EntryScreenShowsTheCountItHoldsAndTheDrawingRecounts)
{
    write_file("TORNAVEX.DAT", numbered_records(1, 50));
    FakeConsole t{keys("10", key_enter, later(esc))};
    // Replaces the 50 that start-up counted. A start of 10 lies beyond 3, so the window goes to 1;
    // had the rules used 50, it would begin at 10.
    const auto next = view(t, [&] { state.puzzle_count = 3; });
    expect_clean_visit(t, next);
    ASSERT_TRUE(at_first_opening);
    EXPECT_EQ(rows(*at_first_opening, 1, 12),
              "\n"
              "                               ╔════════════════════╗\n"
              "                               ║   TORNAVEX VIEW    ║\n"
              "                               ╚════════════════════╝\n"
              "                               There Are  3  Puzzles.\n"
              "\n\n\n\n\n\n"
              " Enter Puzzle # to start view: ? 10");
    // The window rules ran with the count of 3, the lines with the recounted 50.
    EXPECT_EQ(rows(t.con, 1, 21), window_rows(1, 20));
    EXPECT_EQ(state.puzzle_count, 50);
}

TEST_F(PuzzleViewerTest, BlankingCoversThePlacesBeyondTheLastPuzzleAndRow21)
{
    struct Case {
        int count;
        const char* start;
        int first, lines;
    };
    // The three cases leave the window partly filled, full and empty, so leftovers of the prompts
    // have to be cleared both between and below the lines.
    const Case cases[] = {{5, "3", 3, 3}, {50, "31", 31, 20}, {0, "1", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        write_file("TORNAVEX.DAT", numbered_records(1, c.count));
        // Three unreadable entries bring the prompt down to row 21.
        FakeConsole t{keys("x", key_enter, "x", key_enter, "x", key_enter, c.start, key_enter, later(esc))};
        const auto next = view(t);
        expect_clean_visit(t, next);
        ASSERT_TRUE(at_first_opening);
        // The prompt begins on row 12 and each bad entry moves it three rows down: 12 + 3 * 3 =
        // 21. This check makes sure that there really was something on row 21 to blank.
        EXPECT_EQ(row(*at_first_opening, 21), std::string("Enter Puzzle # to start view: ? ") + c.start);
        EXPECT_EQ(rows(t.con, 1, 21), window_rows(c.first, c.lines));
    }
}

TEST_F(PuzzleViewerTest, NavigationKeyDuringTheDrawingStartsItAgainAtOnce)
{
    // Five puzzles from 1: the lines fill rows 1 to 5, the prompt on row 12 stays until
    // the blanking, and the footer comes last, so each check point can be told apart.
    struct Stage {
        std::string name;
        std::function<bool(const FakeConsole&, int opens)> reached;
    };
    std::vector<Stage> stages;
    // Even with five puzzles a drawing makes 20 openings, so the count of openings marks a point
    // after each line, including the places past the last puzzle.
    for (int lines = 1; lines < 20; ++lines)
        stages.push_back({"after line " + std::to_string(lines), [lines](const FakeConsole&, int opens) {
                              return opens == lines;
                          }});
    // After the 20th opening the count no longer changes. From here on the screen tells the stages
    // apart: row 12 is cleared by the blanking and row 22 is filled by the footer.
    stages.push_back({"before the blanking", [](const FakeConsole& t, int opens) {
                          return opens == 20 && !row(t.con, 12).empty();
                      }});
    stages.push_back({"before the footer", [](const FakeConsole& t, int opens) {
                          return opens == 20 && row(t.con, 12).empty() && row(t.con, 22).empty();
                      }});
    stages.push_back({"key wait", [](const FakeConsole& t, int) { return !row(t.con, 22).empty(); }});

    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        write_file("TORNAVEX.DAT", numbered_records(1, 5));
        FakeConsole t{keys("1", key_enter, later(esc))};
        std::optional<int> opens_at_press;
        Cells cells_at_press{};
        std::optional<Cells> cells_at_restart;
        on_next_press = [&] {
            // Presses Down once only, at the first request where the stage is reached; otherwise
            // the restarted drawing would meet the same condition again.
            if (!opens_at_press && stage.reached(t, spy.opens)) {
                opens_at_press = spy.opens;
                cells_at_press = t.con.cells;
                t.terminal.press_now(pad_down);
            }
        };
        const auto next = view(t, [&] {
            // Catches the screen at the first opening after the press, which is the start of the
            // new drawing.
            spy.on_open = [&] {
                if (opens_at_press && !cells_at_restart) cells_at_restart = t.con.cells;
            };
        });
        // The hook refers to variables of this pass of the loop, so it is taken away before they
        // go.
        on_next_press = nullptr;
        expect_clean_visit(t, next);
        ASSERT_TRUE(opens_at_press);
        // Nothing more of the old window was drawn, and the new one was drawn whole.
        ASSERT_TRUE(cells_at_restart);
        // Equal cells mean that nothing was put on the screen between the press and the restart,
        // neither a further line nor the blanking nor the footer.
        EXPECT_TRUE(*cells_at_restart == cells_at_press);
        EXPECT_EQ(spy.opens, *opens_at_press + 20);
        EXPECT_EQ(rows(t.con, 1, 21), window_rows(2, 4));
        EXPECT_FALSE(row(t.con, 22).empty());
    }
}

TEST_F(PuzzleViewerTest, NavigationKeysDuringTheStartPromptActAfterTheInput)
{
    struct Case {
        const char* name;
        Script script;
        const char* typed;
        int first, lines;
    };
    // The cursor keys never show up in the typed number, and neither does the pad's 8 with Num
    // Lock on: "2", 8, "0" reads as 20, and its Up then gives 19. The pad's 3 and 1 are plain
    // digits there and make 31. Of Home and End, both held, the window ends up where End puts it.
    const Case cases[] = {
        // One press is held per key: three Downs move the window by one.
        {"Down three times", keys("1", pad_down, "2", pad_down, pad_down, key_enter, later(esc)), "12", 13, 20},
        // The press acts on the number as typed, before the window rules bring it in range.
        {"Down with a start above the count", keys("6", pad_down, "0", key_enter, later(esc)), "60", 31, 20},
        {"Home and End", keys("1", "2", pad_home, "3", pad_end, key_enter, later(esc)), "123", 31, 20},
        {"keypad 8, Num Lock", keys("2", keypad_press(72, '8', state_num_lock), "0", key_enter, later(esc)), "20", 19, 20},
        {"keypad 3 and 1, Num Lock",
         keys(keypad_press(81, '3', state_num_lock), keypad_press(79, '1', state_num_lock), key_enter, later(esc)), "31",
         31, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("TORNAVEX.DAT", numbered_records(1, 50));
        FakeConsole t{c.script};
        const auto next = view(t);
        expect_clean_visit(t, next);
        ASSERT_TRUE(at_first_opening);
        // Shows that the presses left no trace in the entry: the prompt holds just the digits that
        // were meant as typing.
        EXPECT_EQ(row(*at_first_opening, 12), std::string(" Enter Puzzle # to start view: ? ") + c.typed);
        EXPECT_EQ(rows(t.con, 1, 21), window_rows(c.first, c.lines));
    }
}

TEST_F(PuzzleViewerTest, ArrowKeysAreOrdinaryKeysAgainAfterEsc)
{
    write_file("TORNAVEX.DAT", numbered_records(1, 50));
    FakeConsole t{keys("1", key_enter, later(esc))};
    const auto next = view(t);
    expect_clean_visit(t, next);
    // Sends the same kinds of presses that moved the window during the visit. Now each has to come
    // out of poll_key, and the pad's 2 with Num Lock on is the digit again.
    t.terminal.add(keys(pad_up, keypad_press(72), pad_pgdn, keypad_press(79), keypad_press(80, '2', state_num_lock)));
    EXPECT_EQ(poll_key(t.con), key_up);
    EXPECT_EQ(poll_key(t.con), key_up);
    EXPECT_EQ(poll_key(t.con), key_pgdn);
    EXPECT_EQ(poll_key(t.con), key_end);
    EXPECT_EQ(poll_key(t.con), "2");
    // Nothing may be left held from the visit, or a later screen would find a press that was not
    // meant for it.
    EXPECT_EQ(take_captured_key(t.con), std::nullopt);
}

TEST_F(PuzzleViewerTest, WindowStaysInRangeNearTheLargestCount)
{
    write_full_file();
    struct Case {
        const char* name;
        Script script;
        int first, lines;
    };
    // The steps pass the ends of a 16-bit number: Down from 32767 would be 32768 and PgDn 32787,
    // and both must give the last window, 32767 - 19 = 32748. Below, Up from -32768 would be
    // -32769 and must give 1, not a large number wrapped round to the other end.
    const Case cases[] = {
        {"start 32767", keys("32767", key_enter, later(esc)), 32767, 1},
        {"32767, Down", keys("32767", key_enter, later(pad_down), later(esc)), 32748, 20},
        {"32767, PgDn", keys("32767", key_enter, later(pad_pgdn), later(esc)), 32748, 20},
        {"32760, PgDn", keys("32760", key_enter, later(pad_pgdn), later(esc)), 32748, 20},
        {"32748, Down", keys("32748", key_enter, later(pad_down), later(esc)), 32749, 19},
        {"End", keys("1", key_enter, later(pad_end), later(esc)), 32748, 20},
        {"Down during 32767", keys("32767", pad_down, key_enter, later(esc)), 32748, 20},
        {"Up during -32768", keys("-32768", pad_up, key_enter, later(esc)), 1, 20},
        {"PgUp during -32768", keys("-32768", pad_pgup, key_enter, later(esc)), 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole t{c.script};
        const auto next = view(t);
        expect_clean_visit(t, next);
        EXPECT_EQ(rows(t.con, 1, 21), window_rows(c.first, c.lines));
        EXPECT_EQ(state.puzzle_count, 32767);
    }
}

TEST_F(PuzzleViewerTest, FailingOpeningIsTriedAgainThreeTimesThenEndsTheProgram)
{
    write_file("TORNAVEX.DAT", numbered_records(1, 5));
    {
        SCOPED_TRACE("three failures");
        FakeConsole t{keys("1", key_enter, later(esc))};
        // Set after start-up, so the failures strike the first line of the drawing. The fourth
        // attempt succeeds and the visit goes on as if nothing had happened.
        const auto next = view(t, [&] { spy.fail_next_opens(3, EMFILE); });
        expect_clean_visit(t, next);
        EXPECT_EQ(spy.failed_opens, 3);
        EXPECT_EQ(rows(t.con, 1, 21), window_rows(1, 5));
    }
    {
        SCOPED_TRACE("four failures");
        // The press comes a second later, when the message is up and waits for a key; it is not
        // meant for the viewer.
        FakeConsole t{keys("1", key_enter, after(1s, character_press('x')))};
        const auto next = view(t, [&] { spy.fail_next_opens(4, EMFILE); });
        EXPECT_EQ(next, std::nullopt);
        EXPECT_TRUE(t.terminal.ended);
        EXPECT_EQ(spy.failed_opens, 4);
        // The text belongs to EMFILE, the error number the spy was told to report.
        EXPECT_NE(t.terminal.last_words.find("Too many files"), std::string::npos);
        EXPECT_NE(rows(t.con, 1, 25).find("Hit any key to return to system"), std::string::npos);
        EXPECT_TRUE(spy.open_fds.empty());
    }
}

TEST_F(PuzzleViewerTest, FileShortenedDuringTheDrawingIsBlankedFromRowOne)
{
    write_file("TORNAVEX.DAT", numbered_records(1, 50));
    FakeConsole t{keys("31", key_enter, later(esc))};
    const auto next = view(t, [&] {
        spy.on_open = [&] {
            // Runs within the fifth opening, when the lines for puzzles 31 to 34 are already on
            // the screen. The file is cut to two records, 120 bytes, and the equality makes it
            // happen once.
            if (spy.opens == 5) std::filesystem::resize_file("TORNAVEX.DAT", 2 * 60);
        };
    });
    expect_clean_visit(t, next);
    EXPECT_EQ(state.puzzle_count, 2);
    // The four lines already drawn must go as well. With 0 lines the first number makes no
    // difference to the expected text.
    EXPECT_EQ(rows(t.con, 1, 21), window_rows(1, 0));
    EXPECT_FALSE(row(t.con, 22).empty());
}

TEST_F(PuzzleViewerTest, EditMenuLeadsHereAndEscLeadsBack)
{
    write_file("TORNAVEX.DAT", numbered_records(1, 50));
    // After Esc the Down arrow is an ordinary key again, which the edit menu passes over.
    FakeConsole t{keys("2", "3", "31", key_enter, later(esc), later(pad_down))};
    try {
        run_editor(t.con);
    } catch (const ProgramEnded&) {
    }
    EXPECT_EQ(row(t.con, 3), "                               ║ TORNAVEX EDIT Menu ║");
    EXPECT_EQ(row(t.con, 13), "                               3.  View Puzzles");
    EXPECT_EQ(t.terminal.presses_left(), 0u);
    // The Down has left both the terminal and the console's own queue, so the edit menu did take
    // it and then ignored it.
    EXPECT_TRUE(t.con.keys.empty());
    EXPECT_EQ(take_captured_key(t.con), std::nullopt);
}
