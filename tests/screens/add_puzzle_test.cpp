/*
 * Drives the add-puzzle screen with scripted keys and checks the text on screen, the bytes of
 * TORNAVEX.DAT and the puzzle count in EditorState. The count in memory and the records on disk
 * are set separately, which shows which of the two a step relies on: the header uses memory, the
 * duplicate check and the store use the file. A run yields the next screen, or std::nullopt if the
 * keys run out while the screen still waits.
 */
#include <gtest/gtest.h>

#include "data/text.h"
#include "support/screen_helpers.h"

namespace {

// Fills rows 2 to 4, so an expectation starts with a newline for the blank row 1. It has no final
// newline; whatever follows has to add it.
const std::string add_frame = at(30, "╔════════════════════════╗") + "\n" +
                              at(30, "║ TORNAVEX Editor V.1.40 ║") + "\n" +
                              at(30, "╚════════════════════════╝");

const std::string press_any_key = at(30, "Press any key to continue.");

}  // namespace

TEST(AddPuzzle, AsksForCategoryThenPuzzleUnderTheNextNumber)
{
    TempDir dir;
    EditorState state;
    state.puzzle_count = 5;
    // No Enter follows "a fish", so the keys run out while the screen is still reading the line.
    // That gives std::nullopt and leaves the unfinished dialogue on screen to compare.
    FakeConsole t{keys("animals", key_enter, "a fish")};
    EXPECT_EQ(run_screen(add_puzzle_screen, state, t), std::nullopt);
    EXPECT_EQ(rows(t.con, 1, 17), "\n" + add_frame + "\n" +
                                      at(32, "* ADD  PUZZLE # 6  *") + "\n"
                                      "\n\n\n\n\n\n" +
                                      at(2, "What is the puzzle CATEGORY? animals") + "\n"
                                      "\n" +
                                      at(2, "Type in the puzzle:") + "\n"
                                      "\n"
                                      "? a fish\n");
    // The count is taken from memory for the header; the file is not opened yet.
    EXPECT_FALSE(file_exists("TORNAVEX.DAT"));
}

TEST(AddPuzzle, StoresBothTextsUpperCasedAndPaddedAsTheNewLastRecord)
{
    const std::string two_records = record("A", "ONE") + record("B", "TWO");
    struct Case {
        const char* name;
        std::string file;  // empty: no TORNAVEX.DAT
        std::string category, puzzle, added;
        const char* count_shown;
    };
    // A record is 20 bytes of category and 40 of puzzle, with no separator or line end. "animals"
    // has 7 letters and gets 13 spaces, "a fish" has 6 characters and gets 34. The last case fills
    // both fields exactly: the limits themselves are accepted and nothing is padded.
    const Case cases[] = {
        {"no file", "", "animals", "a fish",
         "ANIMALS             A FISH                                  ", "1"},
        {"two records", two_records, "animals", "a fish",
         "ANIMALS             A FISH                                  ", "3"},
        {"texts of 20 and 40", two_records, std::string(20, 'c'), std::string(40, 'p'),
         std::string(20, 'C') + std::string(40, 'P'), "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.file.empty()) write_file("TORNAVEX.DAT", c.file);
        // The leading "1" chooses this screen on the main menu. After the store the menu is drawn
        // again with the new count on row 5: 2 old records and the new one give 3.
        FakeConsole t{keys("1", c.category, key_enter, c.puzzle, key_enter)};
        run_editor_on(t);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.file + c.added);
        EXPECT_EQ(row(t.con, 5), at(32, std::string("There Are  ") + c.count_shown + "  Puzzles."));
        EXPECT_EQ(t.terminal.bells, 0);
    }
}

TEST(AddPuzzle, RefusesATextOverItsWidthWithItsLengthAndWritesNothing)
{
    struct Case {
        const char* name;
        Script script;
        std::string refusal;  // rows 13 to 23
    };
    // The category cases do not reach the puzzle prompt; their refusal stands on rows 14 and 15,
    // where that prompt would begin. The long puzzle is refused on rows 18 and 19, below the text
    // typed on row 16. The key prompt is on row 23 in both layouts.
    const Case cases[] = {
        {"category of 21", keys(std::string(21, 'c'), key_enter, "k"),
         "\n"
         "Sorry, this category has 21  characters.\n"
         "Maximum category length is 20 characters.\n"
         "\n\n\n\n\n\n\n" +
             press_any_key},
        {"category of 25", keys(std::string(25, 'c'), key_enter, "k"),
         "\n"
         "Sorry, this category has 25  characters.\n"
         "Maximum category length is 20 characters.\n"
         "\n\n\n\n\n\n\n" +
             press_any_key},
        {"puzzle of 41", keys("sea", key_enter, std::string(41, 'p'), key_enter, "k"),
         "\n" + at(2, "Type in the puzzle:") + "\n"
         "\n"
         "? " + std::string(41, 'p') + "\n"
         "\n"
         "Sorry, this puzzle has 41  characters.\n"
         "Maximum puzzle length is 40 characters.\n"
         "\n\n\n" +
             press_any_key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file("TORNAVEX.DAT", record("A", "ONE"));
        EditorState state;
        state.puzzle_count = 1;
        FakeConsole t{c.script};
        EXPECT_EQ(run_screen(add_puzzle_screen, state, t), Screen::MainMenu);
        EXPECT_EQ(rows(t.con, 13, 23), c.refusal);
        EXPECT_EQ(keys_left(t), 0u);  // the key after the refusal was taken
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("A", "ONE"));
        EXPECT_EQ(state.puzzle_count, 1);
    }
}

TEST(AddPuzzle, EmptyInputCancelsWithoutOpeningTheFile)
{
    const Script scripts[] = {
        keys(key_enter),
        keys("   ", key_enter),
        keys("sea", key_enter, key_enter),
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.size());
        TempDir dir;
        EditorState state;
        state.puzzle_count = 7;
        FakeConsole t{script};
        EXPECT_EQ(run_screen(add_puzzle_screen, state, t), Screen::MainMenu);
        EXPECT_FALSE(file_exists("TORNAVEX.DAT"));
        // The count stays 7 although the folder holds no records, so cancelling does not recount
        // from disk.
        EXPECT_EQ(state.puzzle_count, 7);
    }
}

TEST(AddPuzzle, StoredPuzzleTextIsRefusedWithItsLowestNumberAndABell)
{
    // Only puzzle fields that hold exactly the upper-cased, padded text match: not a
    // category, not lower case, not a text padded with 0x00.
    const std::string stored = record("A FISH", "SOMETHING") + record("SEA", "a fish") +
                               std::string("POND") + std::string(16, ' ') + "A FISH" + std::string(34, '\0') +
                               record("SEA", "A FISH") + record("LAKE", "A FISH");
    struct Case {
        std::string typed;
        std::int16_t duplicate;  // 0: stored as record 6
    };
    // "a fish" matches the puzzle field of records 4 and 5, and the lower number is reported.
    // "pond" occurs just as the category of record 3, and "a fis" is only the start of a stored
    // text, so both are accepted as new.
    const Case cases[] = {
        {"a fish", 4},
        {"A Fish", 4},
        {"something", 1},
        {"pond", 0},
        {"a fis", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TempDir dir;
        write_file("TORNAVEX.DAT", stored);
        EditorState state;
        state.puzzle_count = 3;  // the file changed since the last count
        FakeConsole t{keys("other", key_enter, c.typed, key_enter, "k")};
        EXPECT_EQ(run_screen(add_puzzle_screen, state, t), Screen::MainMenu);
        if (c.duplicate == 0) {
            EXPECT_EQ(file_bytes("TORNAVEX.DAT"), stored + record("OTHER", upper_case(c.typed)));
            EXPECT_EQ(state.puzzle_count, 6);
            EXPECT_EQ(t.terminal.bells, 0);
            continue;
        }
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), stored);
        // A refusal also corrects the count from 3 to the 5 records in the file. A search limited
        // by the old count would stop before the duplicate in record 4.
        EXPECT_EQ(state.puzzle_count, 5);
        EXPECT_EQ(t.terminal.bells, 1);
        EXPECT_EQ(rows(t.con, 1, 25), std::string(11, '\n') +
                                          at(20, "THIS PUZZLE ALREADY EXISTS AS PUZZLE # ") +
                                          std::to_string(c.duplicate) + std::string(11, '\n') +
                                          press_any_key + "\n\n");
        EXPECT_EQ(keys_left(t), 0u);
    }
}

TEST(AddPuzzle, FullFileIsRefusedAndKeepsItsRecords)
{
    TempDir dir;
    write_empty_records(32767);
    EditorState state;
    state.puzzle_count = 32767;
    // One key is enough: the refusal comes before the category prompt, and row 5 stays blank
    // instead of announcing a number 32768.
    FakeConsole t{keys("k")};
    EXPECT_EQ(run_screen(add_puzzle_screen, state, t), Screen::MainMenu);
    EXPECT_EQ(rows(t.con, 1, 25), "\n" + add_frame + std::string(10, '\n') +
                                  "Sorry, the puzzle file is full.\n"
                                  "Maximum number of puzzles is 32767.\n"
                                  "\n\n\n\n\n\n\n" +
                                      press_any_key + "\n\n");
    EXPECT_EQ(keys_left(t), 0u);
    EXPECT_EQ(state.puzzle_count, 32767);
    EXPECT_EQ(puzzle_file_size(), 32767u * 60);
}

TEST(AddPuzzle, LastFreeNumberIsTakenAndAFileFilledMeanwhileIsRefused)
{
    struct Case {
        std::int64_t records;
        bool stored;
    };
    // Memory says 32766 in both cases, so the header offers 32767. The first file has that place
    // free. The second already holds 32767 records, which is reported only after both texts are
    // typed and the duplicate check has been announced.
    const Case cases[] = {{32766, true}, {32767, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        TempDir dir;
        write_empty_records(c.records);
        EditorState state;
        state.puzzle_count = 32766;
        FakeConsole t{keys("sea", key_enter, "a fish", key_enter, "k")};
        EXPECT_EQ(run_screen(add_puzzle_screen, state, t), Screen::MainMenu);
        EXPECT_EQ(row(t.con, 5), at(32, "* ADD  PUZZLE # 32767  *"));
        EXPECT_EQ(state.puzzle_count, 32767);
        EXPECT_EQ(puzzle_file_size(), 32767u * 60);
        if (c.stored) {
            EXPECT_EQ(record_bytes(32767), record("SEA", "A FISH"));
            // A successful store returns to the menu without waiting for a key, so the "k" is
            // still queued.
            EXPECT_EQ(keys_left(t), 1u);
            continue;
        }
        EXPECT_EQ(record_bytes(32767), std::string(60, '\0'));
        EXPECT_EQ(rows(t.con, 18, 23), at(2, "Checking for duplication...") + "\n"
                                       "\n"
                                       "Sorry, the puzzle file is full.\n"
                                       "Maximum number of puzzles is 32767.\n"
                                       "\n" +
                                           press_any_key);
        EXPECT_EQ(keys_left(t), 0u);
    }
}
