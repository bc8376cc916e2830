/*
 * Runs the editor in a fresh temporary directory on a fake console with no script, and compares
 * the data file and the screen it leaves with those of a first start.
 */
#include <gtest/gtest.h>

#include "fake_terminal.h"
#include "screens/screens.h"
#include "temp_dir.h"

namespace {

// Runs the editor until the script is spent or the program ends.
void run(FakeConsole& t)
{
    // ProgramEnded is the expected way out here, so it is swallowed; an exception of another type
    // still escapes and fails the test.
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
    EXPECT_EQ(cursor(t.con), (Position{24, 59}));
    // 0x17 is foreground 7 on background 1. The ASSERT leaves the test at the first wrong cell
    // instead of reporting up to 2000.
    for (const auto& line : t.con.cells)
        for (const Cell& cell : line) ASSERT_EQ(cell.color, 0x17);
}
