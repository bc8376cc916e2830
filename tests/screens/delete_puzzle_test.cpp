/*
 * Tests the deletion of a puzzle from TORNAVEX.DAT at three levels: the file operation, the delete
 * screens, and the whole editor driven by scripted keys. The file is a plain run of 60-byte
 * records, and a delete copies the last record over the deleted one, syncs, then cuts the file by
 * one record. The tests lay down numbered records in a temporary folder, run a delete and compare
 * the resulting bytes. Failures, power cuts and kills are staged by replacing entries of the
 * shared file_calls() table, with RealFileCallsAfterwards declared beside each replacement because
 * that table outlives a single test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "data/puzzle_file.h"
#include "support/fake_terminal.h"
#include "support/file_failure.h"
#include "screens/screens.h"
#include "support/temp_dir.h"

namespace {

// The records with these numbers, in this order.
std::string puzzles(std::initializer_list<int> numbers)
{
    // A number may occur twice: puzzles({3, 2, 3}) is the file left when 1 of 3 was overwritten
    // but the cut did not happen.
    std::string bytes;
    for (const int n : numbers) bytes += numbered_record(n);
    return bytes;
}

// Thrown by a replaced file call: the program stopped dead at that point.
struct Killed {};

using std::chrono::milliseconds;

// A pause of 1 second: 18 ticks of the 18.2 Hz clock, in whole milliseconds.
constexpr milliseconds one_second{990};

// The trailing space belongs to the question, so an expected row is this string with the typed
// answer appended directly.
const std::string question = "Verify Deletion of this Puzzle (Y or N)? ";

// The delete screen's files, keys and state, with a count of the times TORNAVEX.DAT
// was opened.
struct DeleteRun {
    // The members are built before this body runs, so the temporary folder exists by the time the
    // relative name TORNAVEX.DAT is written. The count is passed apart from the file so that a
    // test can make the two disagree, as when another program has changed the file.
    DeleteRun(const std::string& puzzles_file, std::int16_t count, Script script) : t{std::move(script)}
    {
        write_file("TORNAVEX.DAT", puzzles_file);
        state.puzzle_count = count;
        // The replacement keeps a pointer to this object, so a DeleteRun has to stay where it was
        // built for as long as the call is installed. Counting begins after the starting file has
        // been written.
        file_calls().open = [this](const char* name, int flags, mode_t mode) {
            ++opens;
            return ::open(name, flags, mode);
        };
    }

    // The delete screen and, when it asks for it, its confirmation step.
    Screen delete_screen()
    {
        // delete_puzzle_screen does not ask for confirmation itself but names DeleteConfirmation
        // as the next screen. Following that one step here stands in for the editor's screen loop;
        // when the number is refused or backed out of, its result is passed on unchanged.
        const Screen next = delete_puzzle_screen(state, t.con);
        return next == Screen::DeleteConfirmation ? delete_confirmation(state, t.con) : next;
    }

    // Order matters: members are destroyed from the last to the first, so restore goes before the
    // folder does, and opens, which the replaced call counts in, has to live inside the same
    // object.
    TempDir dir;
    RealFileCallsAfterwards restore;
    FakeConsole t;
    EditorState state;
    int opens = 0;
};

}  // namespace

TEST(DeleteRecord, LastRecordTakesTheDeletedNumber)
{
    // Each case gives the file before, the number to delete, and the file and returned count
    // expected afterwards.
    struct Case {
        const char* what;
        std::string before;
        std::int16_t n;
        std::string after;
        std::int16_t count;
    };
    // In "3 of 10" record 10 lands in bytes 120 to 179 and the file is cut from 600 to 540 bytes,
    // so the order of the others stays as it was. With "1 of 1" the cut goes to length 0 and
    // leaves an empty file. The partial tail makes 184 bytes, still counted as 3 records; the cut
    // is made to 2 * 60 = 120 bytes, which drops the four extra bytes along with record 3.
    const Case cases[] = {
        {"1 of 3", numbered_records(1, 3), 1, puzzles({3, 2}), 2},
        {"3 of 10", numbered_records(1, 10), 3, puzzles({1, 2, 10, 4, 5, 6, 7, 8, 9}), 9},
        {"10 of 10", numbered_records(1, 10), 10, numbered_records(1, 9), 9},
        {"1 of 1", numbered_records(1, 1), 1, "", 0},
        {"a partial tail goes with the cut", numbered_records(1, 3) + "tail", 2, puzzles({1, 3}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file("TORNAVEX.DAT", c.before);
        ThrowingFailureHandler on_failure;
        PuzzleFile file = open_puzzle_file(on_failure);
        EXPECT_EQ(delete_record(file, c.n), c.count);
        close_puzzle_file(file);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.after);
    }
}

TEST(DeleteRecord, NumberAboveAShortenedFileLeavesItUntouched)
{
    TempDir dir;
    // The number was checked against 10 puzzles; another program has since cut the
    // file to 4.
    write_file("TORNAVEX.DAT", numbered_records(1, 4));
    ThrowingFailureHandler on_failure;
    PuzzleFile file = open_puzzle_file(on_failure);
    // The result is the count found in the file, 4, and not one less, so a caller can correct its
    // stale count even though nothing was deleted.
    EXPECT_EQ(delete_record(file, 7), 4);
    close_puzzle_file(file);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), numbered_records(1, 4));
}

TEST(DeleteRecord, StopBetweenCopyAndCutLeavesTheLastPuzzleTwice)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", numbered_records(1, 5));
    ThrowingFailureHandler on_failure;
    RealFileCallsAfterwards restore;
    // The program dies right after its first change to the file, whichever that is.
    auto& calls = file_calls();
    // The real write is done before the throw, so the file holds what a program dying at this
    // point would leave. Both replacements throw, which makes the test catch the order: if the cut
    // came first, the file would end as puzzles 1 to 4 and puzzle 5 would be lost.
    calls.pwrite = [](int fd, const void* bytes, std::size_t size, off_t offset) -> ssize_t {
        if (::pwrite(fd, bytes, size, offset) != static_cast<ssize_t>(size)) ADD_FAILURE() << "the change itself failed";
        throw Killed{};
    };
    calls.truncate = [](int fd, off_t length) -> int {
        if (::ftruncate(fd, length) != 0) ADD_FAILURE() << "the cut itself failed";
        throw Killed{};
    };
    {
        // The inner block ends the life of the file object before the bytes are compared.
        PuzzleFile file = open_puzzle_file(on_failure);
        EXPECT_THROW(delete_record(file, 2), Killed);
    }
    // Copy first, cut second: puzzle 5 already stands in place 2 and is still at the end. A
    // duplicate can be deleted again, a lost puzzle cannot be brought back.
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), puzzles({1, 5, 3, 4, 5}));
}

TEST(DeleteRecord, FailingCutStopsTheTaskWithTheLastPuzzleTwice)
{
    // EFBIG is reported as "Disk full", the other two as "Path/File access error". The file must
    // end the same way for all three.
    for (const int error_number : {EIO, EPERM, EFBIG}) {
        SCOPED_TRACE(error_number);
        TempDir dir;
        write_file("TORNAVEX.DAT", numbered_records(1, 3));
        RealFileCallsAfterwards restore;
        // The comma expression sets errno and then yields -1, which is how ftruncate reports a
        // failure. The file itself is not touched.
        file_calls().truncate = [=](int, off_t) { return errno = error_number, -1; };
        EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                      PuzzleFile file = open_puzzle_file(on_failure);
                      delete_record(file, 1);
                  }),
                  error_number == EFBIG ? "Disk full" : "Path/File access error");
        // The copy of puzzle 3 over puzzle 1 has already been made and is not undone when the cut
        // fails.
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), puzzles({3, 2, 3}));
    }
}

// A power cut inside a delete's cut, as the file system can leave it: the end of the
// block the cut falls in is zeroed on the disk while the old length stands. The next
// start-up finishes the delete.
TEST(DeleteRecord, PowerCutDuringTheCutIsFinishedAtTheNextStart)
{
    // The block size is part of the case because it decides how much of the last record is zeroed.
    struct Case {
        const char* what;
        int count, n;
        off_t block;
    };
    // For 100 records the cut falls at byte 5940 and its block ends at 8192, past the old end of
    // 6000, so all 60 bytes are zeroed. For 69 records the cut falls at 4080 and the block ends at
    // 4096, so only 16 bytes become zero and the other 44 keep their old content. For 9 records
    // the last one spans bytes 480 to 539, across 512 but inside a block of 1024, so it is zeroed
    // whole.
    const Case cases[] = {
        {"the last record inside a block", 100, 50, 4096},
        {"the deleted record is the last", 100, 100, 4096},
        {"the last record across a 512-byte boundary", 9, 2, 1024},
        {"the last record across a block boundary", 69, 1, 4096},
        {"one record", 1, 1, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file("TORNAVEX.DAT", numbered_records(1, c.count));
        std::vector<int> expected;
        // Place n holds the last puzzle and the other places keep their own. When n is the last
        // number itself, the loop stops before reaching it and no place changes; for one record
        // the list stays empty.
        for (int k = 1; k < c.count; ++k) expected.push_back(k == c.n ? c.count : k);
        RealFileCallsAfterwards restore;
        std::string synced_before_cut;
        // Takes a picture of the file at the moment of the sync and then does the real one. The
        // comma expression returns the result of fsync, not the string.
        file_calls().sync = [&](int fd) { return synced_before_cut = file_bytes("TORNAVEX.DAT"), ::fsync(fd); };
        file_calls().truncate = [&](int fd, off_t length) -> int {
            // Rounds up to the end of the block that holds byte `length`. A cut exactly on a
            // boundary gives the end of the following block, since the division is raised by one
            // in every case.
            const off_t block_end = (length / c.block + 1) * c.block;
            const off_t old_length = static_cast<off_t>(c.count) * 60;
            // The zeros stop at the old end of the file if the block reaches further, because the
            // old length has to stay as it was.
            const std::string zeros(static_cast<std::size_t>(std::min(block_end, old_length) - length), '\0');
            // A failed write returns -1 like a failed cut. Then no Killed is thrown and the
            // EXPECT_THROW below reports it.
            if (::pwrite(fd, zeros.data(), zeros.size(), length) < 0) return -1;
            throw Killed{};
        };
        {
            ThrowingFailureHandler on_failure;
            PuzzleFile file = open_puzzle_file(on_failure);
            EXPECT_THROW(delete_record(file, static_cast<std::int16_t>(c.n)), Killed);
        }
        // The copy was on the disk before the cut began.
        std::string copied = numbered_records(1, c.count);
        // When the deleted record is the last, this replaces it with itself and the expected bytes
        // are the unchanged file.
        copied.replace(static_cast<std::size_t>(c.n - 1) * 60, 60, numbered_record(c.count));
        EXPECT_EQ(synced_before_cut, copied);
        // Makes sure the zeros really reached the file; without them the start-up below would have
        // no half-done cut to finish.
        ASSERT_NE(file_bytes("TORNAVEX.DAT"), copied);

        // The throwing cut has to go before the next start, which needs a working one to finish
        // the delete.
        file_calls() = real_file_calls();
        FakeConsole t{Script{}};
        EditorState state;
        // The start-up alone has to bring the file and the count in line; no key is scripted and
        // no delete is asked for.
        start_up(state, t.con);
        EXPECT_EQ(state.puzzle_count, c.count - 1);
        std::string bytes;
        for (const int k : expected) bytes += numbered_record(k);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), bytes);
    }
}

TEST(FinishCutShortDelete, CutsOnlyALastRecordZeroedAsACutZeroesIt)
{
    // Sixty zero bytes make one full record; shorter pieces are taken from it with substr.
    const std::string zeros(60, '\0');
    struct Case {
        const char* what;
        std::string before;
        bool finished;
    };
    // Record 9 starts at byte 480: 32 of its bytes lie before the boundary at 512.
    const std::string nine_across = numbered_records(1, 8) + zeros.substr(0, 32) + numbered_record(9).substr(32);
    // The refused cases mark the limits of the rule. Thirty-one zero bytes end at 511, one short
    // of the boundary, so they do not count as a cut's trace. A zeroed puzzle field after an
    // intact category does not either, as zeroing by a cut starts at the first byte of the record.
    // Forty zero bytes after record 5 do not fill a record and are kept.
    const Case cases[] = {
        {"a last record of 0x00 bytes", numbered_records(1, 99) + zeros, true},
        {"a last record zeroed up to a 512-byte boundary", nine_across, true},
        {"a single record of 0x00 bytes", zeros, true},
        {"one byte short of the boundary", numbered_records(1, 8) + zeros.substr(0, 31) + numbered_record(9).substr(31),
         false},
        {"only the puzzle field zeroed", numbered_records(1, 99) + numbered_record(100).substr(0, 20) + zeros.substr(20),
         false},
        {"whole records", numbered_records(1, 100), false},
        {"a partial tail of 0x00 bytes", numbered_records(1, 5) + zeros.substr(0, 40), false},
        {"no records", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file("TORNAVEX.DAT", c.before);
        RealFileCallsAfterwards restore;
        int syncs = 0;
        // Counts the syncs while still doing them.
        file_calls().sync = [&](int fd) { return ++syncs, ::fsync(fd); };
        ThrowingFailureHandler on_failure;
        PuzzleFile file = open_puzzle_file(on_failure);
        EXPECT_EQ(finish_cut_short_delete(file), c.finished);
        close_puzzle_file(file);
        // A finished delete removes exactly the last 60 bytes; nine_across goes from 540 to 480
        // bytes, leaving records 1 to 8.
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.finished ? c.before.substr(0, c.before.size() - 60) : c.before);
        // One sync follows from a cut, and none is spent on a file that needed nothing.
        EXPECT_EQ(syncs, c.finished ? 1 : 0);
    }
}

TEST(FinishCutShortDelete, FileThatMayNotBeCutIsLeftAsItIs)
{
    TempDir dir;
    const std::string before = numbered_records(1, 3) + std::string(60, '\0');
    write_file("TORNAVEX.DAT", before);
    RealFileCallsAfterwards restore;
    // EPERM stands for a file that can be opened and read but whose length may not be changed.
    file_calls().truncate = [](int, off_t) { return errno = EPERM, -1; };
    ThrowingFailureHandler on_failure;
    PuzzleFile file = open_puzzle_file(on_failure);
    EXPECT_FALSE(finish_cut_short_delete(file));
    // The zeroed record still counts as the fourth, because the file kept its length.
    EXPECT_EQ(count_records(file), 4);
    close_puzzle_file(file);
    // Unlike the failing cut in delete_record, this one is not passed to the failure handler: the
    // caller only gets false and can go on.
    EXPECT_EQ(on_failure.failures, 0);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), before);
}

TEST(DeletePuzzleScreen, ShowsThePuzzleAsksAndDeletes)
{
    DeleteRun run{numbered_records(1, 10), 10, keys("3", key_enter, "y", key_enter)};
    EXPECT_EQ(run.delete_screen(), Screen::EditMenu);
    EXPECT_EQ(rows(run.t.con, 1, 25),
              "\n"
              "                               ╔════════════════════╗\n"
              "                               ║    DELETE PUZZLE   ║\n"
              "                               ╚════════════════════╝\n"
              "\n"
              "Puzzle # 3\n"
              "\n"
              "PUZZLE: PUZZLE 3\n"
              "CATEGORY: CAT 3\n"
              "\n\n\n\n\n\n\n\n\n\n"
              "Verify Deletion of this Puzzle (Y or N)? y\n"
              "\n"
              "DELETING PUZZLE # 3\n"
              "\n\n");
    EXPECT_EQ(cursor(run.t.con), (Position{23, 1}));  // the notice's line is ended
    // The fake clock shows just the pause after the notice, so nothing else on this path waits.
    EXPECT_EQ(run.t.terminal.now, one_second);
    EXPECT_EQ(run.t.terminal.bells, 0);
    EXPECT_EQ(run.state.puzzle_count, 9);
    // The state still describes the deleted puzzle, padded to its field widths of 40 and 20,
    // although place 3 of the file now holds puzzle 10.
    EXPECT_EQ(run.state.current_number, 3);
    EXPECT_EQ(run.state.current_puzzle, std::string("PUZZLE 3") + std::string(32, ' '));
    EXPECT_EQ(run.state.current_category, std::string("CAT 3") + std::string(15, ' '));
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), puzzles({1, 2, 10, 4, 5, 6, 7, 8, 9}));
}

TEST(DeletePuzzleScreen, NumberDecidesWhetherAnythingIsRead)
{
    struct Case {
        const char* what;
        std::string before;
        std::int16_t count;
        std::string typed;
        // A delete that goes through opens the file twice, once to read the puzzle for display and
        // once to delete it. Backing out or being refused opens it not at all.
        int bells, opens;
        std::string after;
        std::int16_t count_after;
    };
    // Zero and an empty entry return without a sound, while -1 and 11 ring the bell once. None of
    // the four reaches the question.
    const Case cases[] = {
        {"last of 10", numbered_records(1, 10), 10, "10", 0, 2, numbered_records(1, 9), 9},
        {"only puzzle", numbered_records(1, 1), 1, "1", 0, 2, "", 0},
        {"0 backs out", numbered_records(1, 10), 10, "0", 0, 0, numbered_records(1, 10), 10},
        {"empty entry backs out", numbered_records(1, 10), 10, "", 0, 0, numbered_records(1, 10), 10},
        {"-1 is refused", numbered_records(1, 10), 10, "-1", 1, 0, numbered_records(1, 10), 10},
        {"above the count is refused", numbered_records(1, 10), 10, "11", 1, 0, numbered_records(1, 10), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "y" is scripted for every case. Where the number is turned down it would delete a
        // puzzle if the question were asked after all.
        DeleteRun run{c.before, c.count, keys(c.typed, key_enter, "y", key_enter)};
        EXPECT_EQ(run.delete_screen(), Screen::EditMenu);
        EXPECT_EQ(run.t.terminal.bells, c.bells);
        EXPECT_EQ(run.opens, c.opens);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.after);
        EXPECT_EQ(run.state.puzzle_count, c.count_after);
    }
}

TEST(DeletePuzzleScreen, ReadingThePuzzleRecountsTheFile)
{
    // The menu's count of 10 is stale: another program has added two puzzles.
    DeleteRun run{numbered_records(1, 12), 10, keys("5", key_enter, "n", key_enter)};
    EXPECT_EQ(run.delete_screen(), Screen::EditMenu);
    // The count changes to 12 although the deletion was declined, so it comes from the reading
    // step; the single open confirms that the deletion step left the file alone.
    EXPECT_EQ(run.state.puzzle_count, 12);
    EXPECT_EQ(run.opens, 1);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), numbered_records(1, 12));
}

TEST(DeleteConfirmation, OnlyTheFirstCharacterOfTheAnswerCounts)
{
    struct Case {
        Script answers;
        bool deleted;
        std::string last_answer;  // as row 20 shows it at the end
    };
    // Upper and lower case are equal, and the letters after the first are ignored. The last case
    // goes through two refusals, "1" and an empty answer, before "n" ends the question.
    const Case cases[] = {
        {keys("y", key_enter), true, "y"},
        {keys("Yes", key_enter), true, "Yes"},
        {keys("n", key_enter), false, "n"},
        {keys("No", key_enter), false, "No"},
        {keys(key_enter, "N", key_enter), false, "N"},       // empty: asked again
        {keys("x", key_enter, "Y", key_enter), true, "Y"},   // any other: asked again
        {keys("1", key_enter, key_enter, "n", key_enter), false, "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_answer + (c.deleted ? " deletes" : " keeps"));
        DeleteRun run{numbered_records(1, 4), 4, c.answers};
        // The confirmation takes the number from the state and does not ask for it, so it can be
        // run without the screen before it.
        run.state.current_number = 2;
        EXPECT_EQ(delete_confirmation(run.state, run.t.con), Screen::EditMenu);
        // Every question stands on row 20; nothing below it but the notice.
        EXPECT_EQ(rows(run.t.con, 20, 25),
                  question + c.last_answer + "\n\n" + (c.deleted ? "DELETING PUZZLE # 2" : "") + "\n\n\n");
        // Deleting 2 of 4 moves puzzle 4 into place 2 and leaves three records.
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.deleted ? puzzles({1, 4, 3}) : numbered_records(1, 4));
        EXPECT_EQ(run.state.puzzle_count, c.deleted ? 3 : 4);
        EXPECT_EQ(run.t.terminal.bells, 0);
    }
}

TEST(DeleteConfirmation, OnTheEditScreenLeavesTheRestOfItStanding)
{
    struct Case {
        const char* what;
        std::string before;
        std::int16_t count, number;
        const char* notice;
        int opens;
        std::string after;
        std::int16_t count_after;
    };
    // The notice appears in all three cases, even where no record is removed. Number 11 lies above
    // the count of 10, so the file is not opened. Number 7 passes that test against the stale
    // count, so the file is opened, found to hold 4 records and left alone, and the state's count
    // becomes 4.
    const Case cases[] = {
        {"stored puzzle", numbered_records(1, 10), 10, 3, "DELETING PUZZLE # 3", 1,
         puzzles({1, 2, 10, 4, 5, 6, 7, 8, 9}), 9},
        // A new puzzle from the search, numbered one past the count, was never stored.
        {"new puzzle", numbered_records(1, 10), 10, 11, "DELETING PUZZLE # 11", 0, numbered_records(1, 10), 10},
        // The count of 10 is stale: another program has cut the file to 4 puzzles.
        {"file shortened since", numbered_records(1, 4), 10, 7, "DELETING PUZZLE # 7", 1, numbered_records(1, 4), 4},
    };
    const std::string frame_row = "                               EDIT";
    const std::string menu_row = "                               4.  Return to EDIT Menu";
    // Column 70 is reached by 69 spaces. The text lies to the right on the row under the question,
    // where clearing that whole row would wipe it out.
    const std::string right_of_row_21 = std::string(69, ' ') + "stays";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRun run{c.before, c.count, keys("y", key_enter)};
        run.state.current_number = c.number;
        print_at(run.t.con, 3, 32, "EDIT", LineEnd::Yes);
        print_at(run.t.con, 18, 32, "4.  Return to EDIT Menu", LineEnd::Yes);
        print_at(run.t.con, 21, 70, "stays", LineEnd::No);
        print_at(run.t.con, 25, 1, "row 25", LineEnd::No);
        EXPECT_EQ(delete_confirmation(run.state, run.t.con), Screen::EditMenu);
        EXPECT_EQ(rows(run.t.con, 1, 4), "\n\n" + frame_row + "\n");
        EXPECT_EQ(rows(run.t.con, 5, 17), std::string(12, '\n'));
        EXPECT_EQ(rows(run.t.con, 18, 25), menu_row + "\n"
                                           "\n" +
                                               question + "y\n" +
                                               right_of_row_21 + "\n" +
                                               c.notice + "\n"
                                               "\n"
                                               "\n"
                                               "row 25");
        EXPECT_EQ(run.t.terminal.now, one_second);
        EXPECT_EQ(run.opens, c.opens);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.after);
        EXPECT_EQ(run.state.puzzle_count, c.count_after);
    }
}

TEST(DeletePuzzle, EveryWayInEndsOnTheEditMenuWithTheNewCount)
{
    struct Case {
        const char* what;
        Script script;
        std::string after;
        const char* count_row;
    };
    // The first "2" opens the EDIT menu in each script. In the last one the first "y" answers the
    // search and the second confirms the deletion; the new puzzle was not stored, so the ten
    // records and the count stay.
    const Case cases[] = {
        {"edit menu's delete", keys("2", "4", "3", key_enter, "y", key_enter),
         puzzles({1, 2, 10, 4, 5, 6, 7, 8, 9}), "There Are  9  Puzzles."},
        {"EDIT screen of a stored puzzle", keys("2", "2", "3", key_enter, "3", "y", key_enter),
         puzzles({1, 2, 10, 4, 5, 6, 7, 8, 9}), "There Are  9  Puzzles."},
        {"EDIT screen of a new puzzle from the search",
         keys("2", "1", "NEW ONE", key_enter, "y", "CAT", key_enter, "3", "y", key_enter), numbered_records(1, 10),
         "There Are  10  Puzzles."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file("TORNAVEX.DAT", numbered_records(1, 10));
        FakeConsole t{c.script};
        try {
            // ProgramEnded leaves the editor wherever the keys brought it, and t.con keeps the
            // screen as it stood for the checks below.
            run_editor(t.con);
        } catch (const ProgramEnded&) {
        }
        EXPECT_EQ(row(t.con, 3), "                               ║ TORNAVEX EDIT Menu ║");
        EXPECT_EQ(row(t.con, 5), std::string(31, ' ') + c.count_row);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.after);
    }
}

namespace {

// The file calls of one run, each done for real. The one numbered `kill_at` (from 1) is
// the program's last: it is killed right after it, and nothing after it may change the
// file (the closing of the handle on the way out changes nothing).
struct KilledRun {
    // Steps are counted from 1, so 0 can never match one.
    int kill_at = 0;  // 0: never killed
    int done = 0;
    std::vector<std::string> names;
    // Holds the size each write asked for, noted before the write is done.
    std::vector<std::size_t> write_sizes;
    bool changed_after_kill = false;

    // Stays true from the fatal step onwards, because the replaced calls stop counting once it
    // holds.
    bool killed() const { return kill_at != 0 && done >= kill_at; }

    // The argument is evaluated before the call, so the real file operation is already done when
    // this throws. The throw happens once only: later calls skip step, which matters because the
    // file is closed while the exception is on its way out, and a second exception there could end
    // the test program.
    template <typename Result>
    Result step(const char* name, Result result)
    {
        ++done;
        names.push_back(name);
        if (done == kill_at) throw ProgramEnded{};
        return result;
    }

    // Puts these calls in place of the real ones.
    void watch()
    {
        // The lambdas keep a pointer to this KilledRun, so it must outlive their time in
        // file_calls().
        FileCalls calls;
        calls.open = [this](const char* name, int flags, mode_t mode) {
            const int fd = ::open(name, flags, mode);
            // After the kill an open, like a read, length, sync or close, is still carried out but
            // neither counted nor able to throw.
            return killed() ? fd : step("open", fd);
        };
        calls.pread = [this](int fd, void* bytes, std::size_t size, off_t offset) {
            const ssize_t got = ::pread(fd, bytes, size, offset);
            return killed() ? got : step("read", got);
        };
        calls.pwrite = [this](int fd, const void* bytes, std::size_t size, off_t offset) -> ssize_t {
            // A write after the kill is refused and noted, so the file keeps the state it had at
            // the kill and the test can still tell that a change was tried. The cut below does the
            // same.
            if (killed()) return changed_after_kill = true, -1;
            write_sizes.push_back(size);
            return step("write", ::pwrite(fd, bytes, size, offset));
        };
        calls.length = [this, real_length = real_file_calls().length](int fd, off_t* length) {
            const int result = real_length(fd, length);
            return killed() ? result : step("length", result);
        };
        calls.truncate = [this](int fd, off_t length) {
            if (killed()) return changed_after_kill = true, -1;
            return step("cut", ::ftruncate(fd, length));
        };
        calls.close = [this](int fd) {
            const int result = ::close(fd);
            return killed() ? result : step("close", result);
        };
        calls.sync = [this](int fd) {
            const int result = ::fdatasync(fd);
            return killed() ? result : step("sync", result);
        };
        // The folder sync is left real and does not count as a step.
        calls.sync_folder = real_file_calls().sync_folder;
        file_calls() = calls;
    }
};

}  // namespace

TEST(DeletePuzzle, ProgramKilledAfterAnyFileStepLosesNoOtherPuzzle)
{
    struct Case {
        int count, number;
        std::string after;  // once the deletion has run to its end
    };
    // First, last and middle record. For 3 of 3 the copy goes onto the record itself, and the run
    // still makes its one write of 60 bytes.
    const Case cases[] = {
        {3, 1, puzzles({3, 2})},
        {3, 3, puzzles({1, 2})},
        {5, 2, puzzles({1, 5, 3, 4})},
    };
    // Confirms the deletion with the file calls watched; gives the file afterwards.
    const auto delete_in = [](const Case& c, KilledRun& run) {
        TempDir dir;
        RealFileCallsAfterwards restore;
        write_file("TORNAVEX.DAT", numbered_records(1, c.count));
        FakeConsole t{keys("y", key_enter)};
        EditorState state;
        state.puzzle_count = static_cast<std::int16_t>(c.count);
        state.current_number = static_cast<std::int16_t>(c.number);
        run.watch();
        try {
            delete_confirmation(state, t.con);
        } catch (const ProgramEnded&) {
        }
        // The string is made before the locals are destroyed, so the folder is still there when
        // the file is read. The real calls are back by the time the caller goes on.
        return file_bytes("TORNAVEX.DAT");
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delete " << c.number << " of " << c.count);
        // An undisturbed run comes first: it checks the result and tells how many steps there are,
        // so the loop below covers each of them without a fixed number.
        KilledRun whole;
        ASSERT_EQ(delete_in(c, whole), c.after);
        // The one record written goes down whole, in one write.
        EXPECT_EQ(whole.write_sizes, std::vector<std::size_t>{60});
        for (int kill_at = 1; kill_at <= whole.done; ++kill_at) {
            SCOPED_TRACE(testing::Message() << "killed after step " << kill_at << ", "
                                            << whole.names[static_cast<std::size_t>(kill_at - 1)]);
            KilledRun run;
            run.kill_at = kill_at;
            const std::string after = delete_in(c, run);
            EXPECT_FALSE(run.changed_after_kill);
            // Stops here on a broken length, as the comparison below works in strides of 60 bytes.
            ASSERT_EQ(after.size() % 60, 0u);
            // Whole records of the old file only, and every one but the deleted puzzle
            // still there: at worst the last puzzle stands twice.
            std::vector<int> found;
            for (std::size_t at = 0; at < after.size(); at += 60) {
                // Zero means no match, since the puzzle numbers begin at 1.
                int which = 0;
                for (int n = 1; n <= c.count; ++n)
                    if (after.compare(at, 60, numbered_record(n)) == 0) which = n;
                EXPECT_NE(which, 0) << "record " << at / 60 + 1 << " is no puzzle of the old file";
                found.push_back(which);
            }
            for (int n = 1; n <= c.count; ++n) {
                // The deleted puzzle may be there or not, depending on whether the kill came
                // before its place was overwritten. For 2 of 5, a kill right after the write
                // leaves 1, 5, 3, 4, 5.
                if (n == c.number) continue;
                EXPECT_NE(std::find(found.begin(), found.end(), n), found.end()) << "puzzle " << n << " lost";
            }
        }
    }
}
