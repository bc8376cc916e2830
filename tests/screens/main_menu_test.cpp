/*
 * Runs the whole editor against a scripted console and checks what its main menu draws, which keys
 * it obeys and what it does on starting and quitting. Each test sets up its temporary directory
 * first, since the data files are named by relative paths, and then builds a FakeConsole from the
 * presses to feed in. A quit and a spent script both come back as the same exception, so the tests
 * read the cells, the cursor and the terminal's records afterwards to tell them apart.
 */
#include <gtest/gtest.h>

#include "support/fake_terminal.h"
#include "screens/screens.h"
#include "support/temp_dir.h"

namespace {

// Runs the editor until the script is spent or the program ends.
void run(FakeConsole& t)
{
    try {
        run_editor(t.con);
    } catch (const ProgramEnded&) {
    }
}

}  // namespace

TEST(MainMenu, IsDrawnWithTheCountOfANewEmptyFile)
{
    TempDir dir;
    FakeConsole t;
    run(t);
    EXPECT_TRUE(file_exists("TORNAVEX.DAT"));
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), "");
    EXPECT_EQ(rows(t.con, 1, 25),
              "\n"
              "                        ╔══════════════════════════════════╗\n"
              "                        ║ TORNAVEX Editor Main Menu V.1.40 ║\n"
              "                        ╚══════════════════════════════════╝\n"
              "                               There Are  0  Puzzles.\n"
              "\n\n\n"
              "                                  1.  Add Puzzle\n"
              "\n"
              "                                  2.  Edit Puzzle\n"
              "\n"
              "                                  3.  Clear Top Ten Tornavexers\n"
              "\n"
              "                                  4.  Quit\n"
              "\n\n\n\n\n\n\n\n"
              "                             [Select a MENU Option Number]\n");
    // The prompt is 29 blanks and 29 characters long, so the cursor rests in column 59, right
    // behind it.
    EXPECT_EQ(cursor(t.con), (Position{24, 59}));
    for (const auto& line : t.con.cells)
        for (const Cell& cell : line) ASSERT_EQ(cell.color, 0x17);
}

TEST(MainMenu, ShowsTheCountOfTheRecordsInTheFile)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE") + record("B", "TWO") + record("C", "THREE"));
    FakeConsole t;
    run(t);
    EXPECT_EQ(row(t.con, 5), "                               There Are  3  Puzzles.");
}

TEST(MainMenu, OtherKeysChangeNothingAndMakeNoSound)
{
    TempDir dir;
    FakeConsole t{keys("5", "a", key_esc, key_enter, key_up, key_down, key_left, key_right, key_f1,
                       key_ctrl_c, " ")};
    run(t);
    // This second run finds the file the first one left behind. It still holds no records, so both
    // menus show 0 and the cells can be compared whole.
    FakeConsole untouched;
    run(untouched);
    EXPECT_EQ(t.con.cells, untouched.con.cells);
    EXPECT_EQ(cursor(t.con), (Position{24, 59}));
    EXPECT_EQ(t.terminal.bells, 0);
    EXPECT_FALSE(t.terminal.ended);
    EXPECT_EQ(t.terminal.presses_left(), 0u);
}

TEST(MainMenu, StartUpDefinesTheViewerKeysAndSwitchesTheLocksOff)
{
    TempDir dir;
    FakeConsole t;
    run(t);
    EXPECT_EQ(t.terminal.lock_states, (std::vector<std::uint8_t>{0}));
    // Scan codes 73, 81, 71 and 79 are defined twice, with flags 128 and with flags 0; 72 and 80
    // appear with 128 alone.
    const std::pair<int, UserKeyCode> expected[] = {
        {15, {128, 72}}, {16, {128, 80}}, {17, {128, 73}}, {18, {128, 81}}, {19, {0, 73}},
        {20, {0, 81}},   {21, {128, 71}}, {22, {0, 71}},   {23, {128, 79}}, {24, {0, 79}},
    };
    for (const auto& [number, code] : expected) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(t.con.user_keys[number].has_value());
        EXPECT_EQ(t.con.user_keys[number]->flags, code.flags);
        EXPECT_EQ(t.con.user_keys[number]->scan_code, code.scan_code);
        // The keys have their codes by now, but at the main menu none of them is captured yet.
        EXPECT_FALSE(t.con.captured[number]);
    }
}

TEST(MainMenu, QuitClearsTheBlueScreenAndTurnsInsertOn)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE"));
    FakeConsole t{keys("x", "4", "1")};
    run(t);
    EXPECT_TRUE(t.terminal.ended);
    EXPECT_EQ(t.terminal.last_words, "");
    // The 0 is set at the start and the 128 at the quit, in that order.
    EXPECT_EQ(t.terminal.lock_states, (std::vector<std::uint8_t>{0, 128}));
    // Twenty-five blank rows joined by 24 line breaks.
    EXPECT_EQ(rows(t.con, 1, 25), std::string(24, '\n'));
    EXPECT_EQ(t.terminal.shown, t.con.cells);
    EXPECT_EQ(t.con.cells[12][40], (Cell{' ', 0x17}));
    EXPECT_EQ(t.terminal.shown_cursor, (Position{1, 1}));
    ASSERT_EQ(t.con.keys.size(), 1u);  // the "1" after the quit was never taken
    EXPECT_EQ(t.con.keys.front().character, '1');
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("A", "ONE"));
    EXPECT_FALSE(file_exists("CHAMP.DAT"));
}

TEST(MainMenu, FileThatCannotBeOpenedEndsWithItsMessageOnRow2)
{
    TempDir dir;
    // A directory that already bears the file's name makes the opening fail.
    std::filesystem::create_directory("TORNAVEX.DAT");
    FakeConsole t{keys(after(std::chrono::seconds{1}, character_press('k')))};
    run(t);
    EXPECT_TRUE(t.terminal.ended);
    EXPECT_EQ(row(t.con, 1), "");
    EXPECT_EQ(row(t.con, 2).rfind("Path/File access error in ", 0), 0u) << row(t.con, 2);
    EXPECT_EQ(row(t.con, 4), "Hit any key to return to system");
    // This way out leaves the locks as the start set them: no 128 follows, unlike after option 4.
    EXPECT_EQ(t.terminal.lock_states, (std::vector<std::uint8_t>{0}));
}
