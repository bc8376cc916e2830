/*
 * Checks the search for a puzzle by its text: the scan through the record file, the screens for a
 * hit and for a miss, and the offer to add what was not found. Typically a test writes the file,
 * sets the count in an EditorState to match and runs the search screen alone with scripted keys.
 * The search hands its number, category and puzzle on in that state, and the edit screen, run
 * afterwards on the same state, stores them. A result of std::nullopt means that the script ran
 * out while the screen still waited for a key.
 */
#include <gtest/gtest.h>

#include "data/record_file.h"
#include "support/file_failure.h"
#include "support/screen_helpers.h"

namespace {

const std::string fox = "THE QUICK BROWN FOX JUMPS OVER LAZY DOGS";  // 40 characters

// Puzzle 3 is the first stored "A FISH": puzzle 1 holds it in lower case and puzzle 2
// as its category.
const std::string six_records = record("SEA", "a fish") + record("A FISH", "SHARK") + record("SEA", "A FISH") +
                                record("LAKE", "A FISH") + record("BIRDS", fox) + record("EMPTY", "");

// Stands in for the count that start-up would take from the file, because run_screen enters a
// screen directly. The scan goes by this number, so it has to agree with the records written.
EditorState counted(std::int16_t count)
{
    EditorState state;
    state.puzzle_count = count;
    return state;
}

}  // namespace

TEST(PuzzleSearch, AMatchShowsItsNumberAndCategoryAndOpensTheEditScreen)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", six_records);
    EditorState state = counted(6);
    // The last press only answers "Press any key to EDIT."; it is not part of the search.
    FakeConsole t{keys("a fish", key_enter, key_up)};
    EXPECT_EQ(run_screen(puzzle_search_screen, state, t), Screen::EditPuzzleScreen);
    // at(n, text) puts the text in column n, so at(2, ...) has one blank before it. The prompt
    // falls on row 10, the result on rows 12 and 13 and the last message on row 24.
    EXPECT_EQ(rows(t.con, 1, 25), "\n" + at(32, "╔════════════════════╗") + "\n" +
                                      at(32, "║    PUZZLE SEARCH   ║") + "\n" +
                                      at(32, "╚════════════════════╝") + std::string(6, '\n') +
                                      at(2, "Input The Puzzle To Find: ? a fish") + "\n\n" +
                                      at(2, "This is puzzle # 3") + "\n"
                                      "It is in CATEGORY: SEA" + std::string(11, '\n') +
                                      at(30, "Press any key to EDIT.") + "\n");
    EXPECT_EQ(t.terminal.bells, 1);
    EXPECT_EQ(state.current_number, 3);
    // After a hit the fields are held as stored, with their padding: 20 characters of category,
    // then 40 of puzzle.
    EXPECT_EQ(state.current_category, record("SEA", "A FISH").substr(0, 20));
    EXPECT_EQ(state.current_puzzle, record("SEA", "A FISH").substr(20));
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), six_records);
}

TEST(PuzzleSearch, FindsTheFirstPuzzleFieldEqualToTheTypedTextIn40Characters)
{
    struct Case {
        std::string typed;
        std::int16_t found;  // 0: not in the file
    };
    // The typed text is put in capitals, the stored text is not, so "a fish" passes over puzzle 1
    // and finds puzzle 3. "sea" is only a category and "a fis" only a beginning, so neither is
    // found. The long text is cut to 40 characters and then equals puzzle 5.
    const Case cases[] = {
        {"a fish", 3},
        {"A FISH", 3},
        {"shark", 2},
        {"sea", 0},
        {"a fis", 0},
        {"the quick brown fox jumps over lazy dogs and cats", 5},
        {"", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TempDir dir;
        write_file("TORNAVEX.DAT", six_records);
        EditorState state = counted(6);
        // After a hit the "k" is the key that goes on to the edit screen. After a miss it is
        // neither yes nor no, so the offer stays and the script runs out.
        FakeConsole t{keys(c.typed, key_enter, "k")};
        const auto next = run_screen(puzzle_search_screen, state, t);
        if (c.found == 0) {
            EXPECT_EQ(next, std::nullopt);  // still offering to add it
            EXPECT_EQ(row(t.con, 12), at(20, "THIS PUZZLE IS NOT IN THE DATA FILE"));
            EXPECT_EQ(t.terminal.bells, 0);
            continue;
        }
        EXPECT_EQ(next, Screen::EditPuzzleScreen);
        EXPECT_EQ(state.current_number, c.found);
        EXPECT_EQ(row(t.con, 12), at(2, "This is puzzle # " + std::to_string(c.found)));
    }
}

TEST(PuzzleSearch, ADeclinedOfferWritesNothingAndLeadsBackToTheEditMenu)
{
    for (const char* no : {"N", "n"}) {
        SCOPED_TRACE(no);
        TempDir dir;
        write_file("TORNAVEX.DAT", six_records);
        EditorState state = counted(6);
        // The four presses between the entry and the answer are passed over without a beep; only
        // the last one declines.
        FakeConsole t{keys("zebra", key_enter, key_up, key_f1, "x", key_enter, no)};
        EXPECT_EQ(run_screen(puzzle_search_screen, state, t), Screen::EditMenu);
        EXPECT_EQ(rows(t.con, 12, 25), at(20, "THIS PUZZLE IS NOT IN THE DATA FILE") + "\n\n" +
                                           at(20, "Do You Wish To Add This As A New Puzzle?") +
                                           std::string(11, '\n'));
        // The question begins in column 20 and is 40 characters long, so it ends in column 59; one
        // blank follows and the cursor waits in column 61.
        EXPECT_EQ(cursor(t.con), (Position{14, 61}));
        EXPECT_EQ(t.terminal.bells, 0);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), six_records);
        EXPECT_EQ(state.puzzle_count, 6);
    }
}

TEST(PuzzleSearch, AnAcceptedOfferIsStoredAsANewLastPuzzleByTheEditScreen)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", six_records);
    // "2" and "1" lead through the two menus to the search, "y" accepts the offer, "animals" is
    // the category, and "4" leaves the edit screen, by which time the record is in the file.
    FakeConsole t{keys("2", "1", "zebra", key_enter, "y", "animals", key_enter, "4")};
    run_editor_on(t);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), six_records + record("ANIMALS", "ZEBRA"));
    EXPECT_EQ(row(t.con, 3), at(32, "║ TORNAVEX EDIT Menu ║"));
    EXPECT_EQ(row(t.con, 5), at(32, "There Are  7  Puzzles."));
}

TEST(PuzzleSearch, WithNoPuzzlesNothingIsReadAndNumberOneIsOffered)
{
    TempDir dir;
    EditorState state = counted(0);
    FakeConsole t{keys("zebra", key_enter, "Y", "sea", key_enter)};
    EXPECT_EQ(run_screen(puzzle_search_screen, state, t), Screen::EditPuzzleScreen);
    // Accepting the offer only fills the state. The search must not create the file, even as a
    // side effect of looking.
    EXPECT_FALSE(file_exists("TORNAVEX.DAT"));
    EXPECT_EQ(row(t.con, 22), at(20, "What Category? sea"));
    EXPECT_EQ(state.current_number, 1);
    EXPECT_EQ(state.current_puzzle, "ZEBRA" + std::string(35, ' '));
    // A category just typed is in capitals but not padded, unlike one read from the file. The
    // padding to 20 is there once the record is written.
    EXPECT_EQ(state.current_category, "SEA");

    // No press is left, so the edit screen draws itself and stops at its key wait, where its rows
    // can be read. The "4" added below lets a second run finish.
    EXPECT_EQ(run_screen(edit_puzzle_screen, state, t), std::nullopt);
    EXPECT_EQ(rows(t.con, 6, 9), at(32, "Puzzle # 1") + "\n\n" + at(32, "PUZZLE: ZEBRA") + "\n" +
                                     at(30, "CATEGORY: SEA"));
    t.terminal.add(keys("4"));
    EXPECT_EQ(run_screen(edit_puzzle_screen, state, t), Screen::EditMenu);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("SEA", "ZEBRA"));
    EXPECT_EQ(state.puzzle_count, 1);
}

TEST(PuzzleSearch, ScansThePuzzlesCountedAtTheStartOpeningTheFileForEachOne)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("SEA", "A FISH") + record("LAKE", "A DUCK"));
    // Declared before the replacement is installed, so that the real calls come back when the test
    // ends and nothing keeps the lambda, which refers to locals of this test.
    RealFileCallsAfterwards restore;
    int opens = 0;
    const auto real_open = real_file_calls().open;
    file_calls().open = [&](const char* name, int flags, mode_t mode) {
        // Another program adds the searched puzzle while the scan runs.
        if (++opens == 2) {
            // The stream closes at the end of this block, so the new record is in the file before
            // the second real opening.
            std::ofstream out("TORNAVEX.DAT", std::ios::binary | std::ios::app);
            out << record("NEW", "ZEBRA");
        }
        return real_open(name, flags, mode);
    };
    EditorState state = counted(2);
    FakeConsole t{keys("zebra", key_enter, "y", "cat", key_enter)};
    EXPECT_EQ(run_screen(puzzle_search_screen, state, t), Screen::EditPuzzleScreen);
    // Two openings for the two puzzles counted at the start: the third record, though in the file
    // by now, is not looked at.
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(row(t.con, 12), at(20, "THIS PUZZLE IS NOT IN THE DATA FILE"));
    // The count as the last step of the scan found it.
    EXPECT_EQ(state.puzzle_count, 3);
    EXPECT_EQ(state.current_number, 4);
}

TEST(PuzzleSearch, TheLastFreeNumberIsOfferedAndAFullFileOffersNone)
{
    struct Case {
        std::int16_t records;
        bool offered;
    };
    // Numbers are 16-bit and end at 32767. With 32766 records the next number is exactly that;
    // with 32767 there is none left to offer.
    const Case cases[] = {{32766, true}, {32767, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        TempDir dir;
        write_empty_records(c.records);
        EditorState state = counted(c.records);
        FakeConsole t{keys("zebra", key_enter, "y", "cat", key_enter)};
        const auto next = run_screen(puzzle_search_screen, state, t);
        if (c.offered) {
            ASSERT_EQ(next, Screen::EditPuzzleScreen);
            EXPECT_EQ(state.current_number, 32767);
            t.terminal.add(keys("4"));
            EXPECT_EQ(run_screen(edit_puzzle_screen, state, t), Screen::EditMenu);
            EXPECT_EQ(state.puzzle_count, 32767);
            EXPECT_EQ(puzzle_file_size(), 32767u * 60);
            EXPECT_EQ(record_bytes(32767), record("CAT", "ZEBRA"));
            continue;
        }
        EXPECT_EQ(next, Screen::EditMenu);
        EXPECT_EQ(rows(t.con, 12, 24), at(20, "THIS PUZZLE IS NOT IN THE DATA FILE") + "\n\n" +
                                           at(20, "Sorry, the puzzle file is full.") + "\n" +
                                           at(20, "Maximum number of puzzles is 32767.") + std::string(9, '\n') +
                                           at(30, "Press any key to continue."));
        // The three letters of "cat" and Enter are still waiting.
        EXPECT_EQ(keys_left(t), 4u);  // "y" was taken as the key to go on
        EXPECT_EQ(state.puzzle_count, 32767);
        EXPECT_EQ(puzzle_file_size(), 32767u * 60);
    }
}
