/*
 * Tests the EDIT menu, the LOCATE PUZZLE screen and the EDIT screen by feeding scripted keys and
 * comparing screen rows, cursor, bells, state and file bytes. Some tests run the whole editor from
 * its main menu, so their scripts start with "2"; others run one screen on a prepared state and
 * check which screen it names next. The state carries the chosen number and both texts from LOCATE
 * PUZZLE to EDIT, and the file is written when EDIT is left by 4 or Esc. A run_screen result of
 * nullopt means the keys ran out while the screen was still waiting.
 */
#include <gtest/gtest.h>

#include "data/text.h"
#include "support/screen_helpers.h"

namespace {

// The title has to bring its own side borders and inner padding, since only the top and bottom
// edges are added here. The last line has no line break, so callers add the breaks that follow.
std::string frame(std::string_view title)
{
    return at(32, "╔════════════════════╗") + "\n" + at(32, title) + "\n" + at(32, "╚════════════════════╝");
}

// Fills the puzzle field exactly, so a text cut one character short or a stray pad would show.
const std::string fox = "THE QUICK BROWN FOX JUMPS OVER LAZY DOGS";  // 40 characters
// Fills the category field exactly, for the same reason.
const std::string seas = "ANIMALS OF THE SEAS!";                        // 20 characters
// Has to stand below fox and seas: constants in one source file are set up in the order they are
// written. Record 2, the one being edited, has neighbours on both sides that show a write at a
// wrong offset.
const std::string three_records = record("SEA", "A FISH") + record(seas, fox) + record("LAKE", "A DUCK");

// The state as LOCATE PUZZLE leaves it for record 2 of three_records.
EditorState on_record_2()
{
    // Both texts fill their fields, so they match what reading bytes 60 to 119 would give without
    // adding spaces.
    EditorState state;
    state.puzzle_count = 3;
    state.current_number = 2;
    state.current_category = seas;
    state.current_puzzle = fox;
    return state;
}

}  // namespace

TEST(EditMenu, ShowsTheCountAndTheFiveChoices)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", three_records);
    FakeConsole t{keys("2")};
    run_editor_on(t);
    EXPECT_EQ(rows(t.con, 1, 25), "\n" + frame("║ TORNAVEX EDIT Menu ║") + "\n" +
                                      at(32, "There Are  3  Puzzles.") + "\n\n\n\n" +
                                      at(32, "1.  Find The # Of A Puzzle To Edit") + "\n\n" +
                                      at(32, "2.  Edit Puzzle & Category") + "\n\n" +
                                      at(32, "3.  View Puzzles") + "\n\n" +
                                      at(32, "4.  Delete a puzzle.") + "\n\n" +
                                      at(32, "5.  Return to Main Editor Menu") + std::string(7, '\n') +
                                      at(30, "[Select a MENU Option Number]") + "\n");
    // The prompt starts in column 30 and is 29 characters long, so the cursor waits right behind
    // it in column 59.
    EXPECT_EQ(cursor(t.con), (Position{24, 59}));
}

TEST(EditMenu, EachChoiceNamesItsScreen)
{
    struct Case {
        std::string_view key;
        Screen next;
    };
    const Case cases[] = {
        {"1", Screen::PuzzleSearchScreen}, {"2", Screen::LocatePuzzleScreen},
        {"3", Screen::PuzzleViewer},       {"4", Screen::DeletePuzzleScreen},
        {"5", Screen::MainMenu},           {key_esc, Screen::MainMenu},
    };
    for (const Case& c : cases) {
        // Traced as a number because Esc has no printable form.
        SCOPED_TRACE(static_cast<int>(c.key[0]));
        TempDir dir;
        EditorState state;
        // Two keys without a meaning come first, so each case also shows that they do not end the
        // menu.
        FakeConsole t{keys("x", key_up, c.key)};
        EXPECT_EQ(run_screen(edit_menu, state, t), c.next);
        EXPECT_FALSE(file_exists("TORNAVEX.DAT"));  // the menu never looks at the file
    }
}

TEST(EditMenu, OtherKeysChangeNothingAndMakeNoSound)
{
    TempDir dir;
    FakeConsole t{keys("2", "6", "0", "a", key_enter, " ", key_up, key_down, key_pgup, key_pgdn,
                       key_home, key_end, key_f1, key_ctrl_c)};
    run_editor_on(t);
    // A second editor gets only the key that opens the menu; its screen is the measure for the
    // first one.
    FakeConsole untouched{keys("2")};
    run_editor_on(untouched);
    EXPECT_EQ(t.con.cells, untouched.con.cells);
    EXPECT_EQ(cursor(t.con), (Position{24, 59}));
    EXPECT_EQ(t.terminal.bells, 0);
    // Shows that the menu read every key, so the equal screens do not come from the editor
    // stopping early.
    EXPECT_EQ(keys_left(t), 0u);
}

TEST(LocatePuzzle, OpensOnlyNumbersFromOneToTheCount)
{
    struct Case {
        const char* typed;
        std::string file;
        std::int16_t opened;  // 0: refused
    };
    // The accepted range is 1 to the count, here 3. Zero and an empty entry are refused with a
    // bell, whereas the delete screen takes both as a silent way back. With an empty file even 1
    // is out of range.
    const Case cases[] = {
        {"2", three_records, 2},
        {"3", three_records, 3},
        {"1", three_records, 1},
        {"4", three_records, 0},
        {"0", three_records, 0},
        {"", three_records, 0},
        {"-1", three_records, 0},
        {"1", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " of " + std::to_string(c.file.size() / 60));
        TempDir dir;
        write_file("TORNAVEX.DAT", c.file);
        EditorState state;
        state.puzzle_count = static_cast<std::int16_t>(c.file.size() / 60);
        FakeConsole t{keys(c.typed, key_enter)};
        const auto next = run_screen(locate_puzzle_screen, state, t);
        // An empty answer leaves the bare prompt, without the space that otherwise parts it from
        // the number.
        const std::string answer = *c.typed == '\0' ? "" : std::string(" ") + c.typed;
        EXPECT_EQ(rows(t.con, 1, 12), "\n" + frame("║    LOCATE PUZZLE   ║") + std::string(8, '\n') +
                                          "What Puzzle # Do You Want To Edit ?" + answer);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.file);
        if (c.opened == 0) {
            EXPECT_EQ(next, Screen::EditMenu);
            EXPECT_EQ(t.terminal.bells, 1);
            // A refused number does not get into the state, which keeps its starting value of 0.
            EXPECT_EQ(state.current_number, 0);
            continue;
        }
        EXPECT_EQ(next, Screen::EditPuzzleScreen);
        EXPECT_EQ(t.terminal.bells, 0);
        EXPECT_EQ(state.current_number, c.opened);
        // Numbers start at 1 and offsets at 0, so number 3 is read from byte 120. The category
        // takes the first 20 bytes and the puzzle the other 40, both kept with their padding.
        const std::string stored = c.file.substr((c.opened - 1) * 60, 60);
        EXPECT_EQ(state.current_category, stored.substr(0, 20));
        EXPECT_EQ(state.current_puzzle, stored.substr(20));
        EXPECT_EQ(state.puzzle_count, 3);
    }
}

TEST(LocatePuzzle, ARefusedNumberBeepsAndDrawsTheEditMenuAgain)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", three_records);
    FakeConsole t{keys("2", "2", "9", key_enter)};
    run_editor_on(t);
    EXPECT_EQ(t.terminal.bells, 1);
    EXPECT_EQ(row(t.con, 3), at(32, "║ TORNAVEX EDIT Menu ║"));
    // The row that held the question is empty again, so the menu was drawn on a cleared screen.
    EXPECT_EQ(row(t.con, 12), "");
}

TEST(EditPuzzle, ShowsTheNumberAndBothTextsFromColumn40)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", three_records);
    FakeConsole t{keys("2", "2", "2", key_enter)};
    run_editor_on(t);
    // "PUZZLE: " has 8 characters from column 32 and "CATEGORY: " has 10 from column 30, so both
    // texts begin in column 40. In the same way "Select:" with its spaces takes 12 columns from 20
    // and puts choice 1 above the others in column 32.
    EXPECT_EQ(rows(t.con, 1, 25), "\n" + frame("║        EDIT        ║") + "\n\n" +
                                      at(32, "Puzzle # 2") + "\n\n" +
                                      at(32, "PUZZLE: " + fox) + "\n" +
                                      at(30, "CATEGORY: " + seas) + "\n\n\n" +
                                      at(20, "Select:     1.  Edit PUZZLE") + "\n\n" +
                                      at(32, "2.  Edit CATEGORY") + "\n\n" +
                                      at(32, "3.  Delete this puzzle") + "\n\n" +
                                      at(32, "4.  Return to EDIT Menu") + std::string(7, '\n'));
    // The cells are indexed from 0, the rows and columns of the screen from 1.
    EXPECT_EQ(t.con.cells[7][38].character, ' ');  // row 8, column 39
    EXPECT_EQ(t.con.cells[7][39].character, 'T');  // row 8, column 40
    EXPECT_EQ(t.con.cells[8][39].character, 'A');  // row 9, column 40
    EXPECT_EQ(cursor(t.con), (Position{19, 1}));
}

TEST(EditPuzzle, ReplacementsAreShownUpperCasedAndSavedCutToTheirFields)
{
    const std::string a41 = "abcdefghijklmnopqrstuvwxyz abcdefghijklmn";  // 41 characters
    struct Case {
        const char* name;
        std::string_view key;
        std::string typed;
        std::string row_8, row_9, saved;
    };
    // The screen shows the whole upper-cased text while the file gets only what fits: 41 letters
    // lose their last one, and "CREATURES OF THE DEEP SEA" is stored as its first 20 characters.
    // An empty entry replaces the old puzzle with 40 spaces and does not keep it.
    const Case cases[] = {
        {"puzzle", "1", "a whale", at(32, "PUZZLE: A WHALE"), at(30, "CATEGORY: " + seas),
         record(seas, "A WHALE")},
        {"puzzle of 41", "1", a41, at(32, "PUZZLE: " + upper_case(a41)), at(30, "CATEGORY: " + seas),
         record(seas, upper_case(a41).substr(0, 40))},
        {"empty puzzle", "1", "", at(32, "PUZZLE:"), at(30, "CATEGORY: " + seas),
         seas + std::string(40, ' ')},
        {"category", "2", "deep sea", at(32, "PUZZLE: " + fox), at(30, "CATEGORY: DEEP SEA"),
         record("DEEP SEA", fox)},
        {"category of 25", "2", "creatures of the deep sea", at(32, "PUZZLE: " + fox),
         at(30, "CATEGORY: CREATURES OF THE DEEP SEA"), record("CREATURES OF THE DEE", fox)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file("TORNAVEX.DAT", three_records);
        EditorState state = on_record_2();
        // The closing "4" is what saves; typing a replacement alone changes only the screen and
        // the state.
        FakeConsole t{keys(c.key, c.typed, key_enter, "4")};
        EXPECT_EQ(run_screen(edit_puzzle_screen, state, t), Screen::EditMenu);
        EXPECT_EQ(row(t.con, 8), c.row_8);
        EXPECT_EQ(row(t.con, 9), c.row_9);
        EXPECT_EQ(rows(t.con, 20, 23), "\n\n\n");
        // Only the 60 bytes of record 2 may differ, and the count stays at 3 because a record is
        // overwritten, not added.
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("SEA", "A FISH") + c.saved + record("LAKE", "A DUCK"));
        EXPECT_EQ(state.puzzle_count, 3);
    }
}

TEST(EditPuzzle, APuzzleOver41CharactersCoversTheCategoryRowUntilItIsShownAgain)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", three_records);
    EditorState state = on_record_2();
    // Long enough to cover the whole category line below it.
    const std::string long_text = "a much longer puzzle text that can never fit after its label here";
    FakeConsole t{keys("1", long_text, key_enter)};
    EXPECT_EQ(run_screen(edit_puzzle_screen, state, t), std::nullopt);
    EXPECT_EQ(rows(t.con, 8, 10), at(32, "PUZZLE:") + "\n" + upper_case(long_text) + "\n");

    // The screen is run again on the same state, which brings the long puzzle along. Changing the
    // category draws row 9 anew, and Esc saves both fields, the puzzle cut to 40 characters.
    t.terminal.add(keys("2", "lake", key_enter, key_esc));
    EXPECT_EQ(run_screen(edit_puzzle_screen, state, t), Screen::EditMenu);
    EXPECT_EQ(row(t.con, 9), at(30, "CATEGORY: LAKE"));
    EXPECT_EQ(record_bytes(2), record("LAKE", upper_case(long_text).substr(0, 40)));
}

TEST(EditPuzzle, SavingWithoutAChangeWritesTheRecordAsItWasRead)
{
    // Esc has to save and return just as 4 does.
    for (const std::string_view key : {std::string_view{"4"}, key_esc}) {
        SCOPED_TRACE(static_cast<int>(key[0]));
        TempDir dir;
        write_file("TORNAVEX.DAT", three_records);
        FakeConsole t{keys("2", "2", "2", key_enter, key)};
        run_editor_on(t);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), three_records);
        EXPECT_EQ(row(t.con, 5), at(32, "There Are  3  Puzzles."));
    }
}

TEST(EditPuzzle, SavingARecordReadPastTheEndOfAShortFileWritesItsZeroBytes)
{
    TempDir dir;
    // Record 2 has only 40 of its 60 bytes: the full category and the first 20 characters of the
    // puzzle. The 20 missing bytes are taken as zeros on reading and written back as zeros, not
    // spaces, so the file grows from 100 to 120 bytes.
    const std::string short_file = record("A", "ONE") + std::string("SHORT") + std::string(35, ' ');
    write_file("TORNAVEX.DAT", short_file);  // 100 bytes: counted as 2 records
    FakeConsole t{keys("2", "2", "2", key_enter, "4")};
    run_editor_on(t);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), short_file + std::string(20, '\0'));
}

TEST(EditPuzzle, DeleteHandsOverWithTheScreenStandingAndNothingWritten)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", three_records);
    EditorState state = on_record_2();
    // A replacement is typed before the deletion is chosen, to show that leaving by 3 does not
    // save it.
    FakeConsole t{keys("1", "a whale", key_enter, "3")};
    EXPECT_EQ(run_screen(edit_puzzle_screen, state, t), Screen::DeleteConfirmation);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), three_records);
    EXPECT_EQ(state.current_number, 2);
    // The screen must not be cleared here, as the confirmation asks its question on row 20 beneath
    // it. It also relies on current_number still being 2.
    EXPECT_EQ(row(t.con, 3), at(32, "║        EDIT        ║"));
    EXPECT_EQ(row(t.con, 8), at(32, "PUZZLE: A WHALE"));
}

TEST(EditPuzzle, OtherKeysChangeNothingAndMakeNoSound)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", three_records);
    EditorState state = on_record_2();
    FakeConsole t{keys("5", "0", "a", key_enter, key_up, key_down, key_left, key_right, key_pgup, key_pgdn,
                       key_home, key_end, key_f1)};
    EXPECT_EQ(run_screen(edit_puzzle_screen, state, t), std::nullopt);
    EditorState same = on_record_2();
    // Without any keys this run gives the freshly drawn screen to compare with.
    FakeConsole untouched;
    EXPECT_EQ(run_screen(edit_puzzle_screen, same, untouched), std::nullopt);
    EXPECT_EQ(t.con.cells, untouched.con.cells);
    EXPECT_EQ(cursor(t.con), cursor(untouched.con));
    EXPECT_EQ(t.terminal.bells, 0);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), three_records);
}
