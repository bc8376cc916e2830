// Another program may change TORNAVEX.DAT between two tasks of the editor. Nothing is
// cached, so each task sees the file as it is then: at its recount and at its reads.

#include <gtest/gtest.h>

#include "support/screen_helpers.h"

namespace {

// The stream is closed on return, so the bytes are in the file before the next screen runs.
void append_to_file(const std::string& bytes)
{
    std::ofstream out("TORNAVEX.DAT", std::ios::binary | std::ios::app);
    out << bytes;
}

}  // namespace

// The count is 1 at start-up, but the file holds 2 records by the time of the add, so the new one
// must go to place 3. Numbering from the old count would put it at place 2, over C / THREE.
TEST(OutsideChange, AddRecountsAndAppendsAfterRecordsAddedMeanwhile)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE"));
    FakeConsole t{keys("b", key_enter, "two", key_enter)};
    EditorState state;
    start_up(state, t.con);
    ASSERT_EQ(state.puzzle_count, 1);
    append_to_file(record("C", "THREE"));
    EXPECT_EQ(run_screen(add_puzzle_screen, state, t), Screen::MainMenu);
    EXPECT_EQ(state.puzzle_count, 3);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("A", "ONE") + record("C", "THREE") + record("B", "TWO"));
}

// The puzzle text alone decides: B / TWO is refused because of C / TWO, with one bell and nothing
// written.
TEST(OutsideChange, DuplicateAddedMeanwhileIsFound)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE"));
    FakeConsole t{keys("b", key_enter, "two", key_enter, "k")};
    EditorState state;
    start_up(state, t.con);
    append_to_file(record("C", "TWO"));
    EXPECT_EQ(run_screen(add_puzzle_screen, state, t), Screen::MainMenu);
    EXPECT_EQ(t.terminal.bells, 1);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("A", "ONE") + record("C", "TWO"));
}

TEST(OutsideChange, RecordRewrittenMeanwhileIsReadAsItIsNow)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE"));
    FakeConsole t{keys("1", key_enter)};
    EditorState state;
    start_up(state, t.con);
    write_file("TORNAVEX.DAT", record("NEW", "CHANGED"));
    EXPECT_EQ(run_screen(locate_puzzle_screen, state, t), Screen::EditPuzzleScreen);
    // The fields come back with their filling, 40 bytes of puzzle and 20 of category.
    EXPECT_EQ(state.current_puzzle, "CHANGED" + std::string(33, ' '));
    EXPECT_EQ(state.current_category, "NEW" + std::string(17, ' '));
}

// Record 2 is gone, and a read past the end gives zeros that match nothing, so the message alone
// would not prove a recount. The count of 1 does.
TEST(OutsideChange, SearchSeesRecordsRemovedMeanwhile)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE") + record("B", "TWO"));
    FakeConsole t{keys("two", key_enter, "n")};
    EditorState state;
    start_up(state, t.con);
    write_file("TORNAVEX.DAT", record("A", "ONE"));
    EXPECT_EQ(run_screen(puzzle_search_screen, state, t), Screen::EditMenu);
    EXPECT_EQ(state.puzzle_count, 1);
    EXPECT_EQ(row(t.con, 12), at(20, "THIS PUZZLE IS NOT IN THE DATA FILE"));
}
