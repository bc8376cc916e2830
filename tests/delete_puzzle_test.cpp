#include <gtest/gtest.h>

#include <unistd.h>

#include "data/puzzle_file.h"
#include "fake_terminal.h"
#include "temp_dir.h"

namespace {

// Record n of a test file: category "CAT n", puzzle "PUZZLE n".
std::string puzzle(int n) { return record("CAT " + std::to_string(n), "PUZZLE " + std::to_string(n)); }

// The records with these numbers, in this order.
std::string puzzles(std::initializer_list<int> numbers)
{
    std::string bytes;
    for (const int n : numbers) bytes += puzzle(n);
    return bytes;
}

std::string puzzles_1_to(int last)
{
    std::string bytes;
    for (int n = 1; n <= last; ++n) bytes += puzzle(n);
    return bytes;
}

// Puts the real file calls back after a test that replaced them.
struct RealFileCallsAfterwards {
    ~RealFileCallsAfterwards() { file_calls() = real_file_calls(); }
};

// Thrown by a replaced file call: the program stopped dead at that point.
struct Killed {};

}  // namespace

TEST(DeleteRecord, LastRecordTakesTheDeletedNumber)
{
    struct Case {
        const char* what;
        std::string before;
        std::int16_t n;
        std::string after;
        std::int16_t count;
    };
    const Case cases[] = {
        {"1 of 3", puzzles_1_to(3), 1, puzzles({3, 2}), 2},
        {"3 of 10", puzzles_1_to(10), 3, puzzles({1, 2, 10, 4, 5, 6, 7, 8, 9}), 9},
        {"10 of 10", puzzles_1_to(10), 10, puzzles_1_to(9), 9},
        {"1 of 1", puzzles_1_to(1), 1, "", 0},
        {"a partial tail goes with the cut", puzzles_1_to(3) + "tail", 2, puzzles({1, 3}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file("TORNAVEX.DAT", c.before);
        FakeConsole t;
        PuzzleFile file = open_puzzle_file(t.con);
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
    write_file("TORNAVEX.DAT", puzzles_1_to(4));
    FakeConsole t;
    PuzzleFile file = open_puzzle_file(t.con);
    EXPECT_EQ(delete_record(file, 7), 4);
    close_puzzle_file(file);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), puzzles_1_to(4));
}

TEST(DeleteRecord, StopBetweenCopyAndCutLeavesTheLastPuzzleTwice)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", puzzles_1_to(5));
    FakeConsole t;
    RealFileCallsAfterwards restore;
    // The program dies right after its first change to the file, whichever that is.
    auto& calls = file_calls();
    calls.pwrite = [](int fd, const void* bytes, std::size_t size, off_t offset) -> ssize_t {
        ::pwrite(fd, bytes, size, offset);
        throw Killed{};
    };
    calls.truncate = [](int fd, off_t length) -> int {
        ::ftruncate(fd, length);
        throw Killed{};
    };
    {
        PuzzleFile file = open_puzzle_file(t.con);
        EXPECT_THROW(delete_record(file, 2), Killed);
    }
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), puzzles({1, 5, 3, 4, 5}));
}
