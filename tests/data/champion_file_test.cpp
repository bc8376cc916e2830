/*
 * Checks how CHAMP.DAT is opened, written in 26-byte records and closed, by comparing the file's
 * bytes with those expected. The tests that touch the file work in a temporary directory, because
 * the file is found by its plain name. A handler given to the opening turns a failure into an
 * exception, which failure_message_of hands back as text. Failures come from replaced entries in
 * the shared file_calls() table or from real files that cannot take the record.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "data/champion_file.h"
#include "support/file_failure.h"
#include "support/temp_dir.h"

TEST(ChampionFile, DefaultEntriesArePlayerNumbersWithScoreZero)
{
    EXPECT_EQ(default_champion_name(1), "PLAYER 1");
    EXPECT_EQ(default_champion_name(11), "PLAYER 11");
    // The leading blank belongs to the text itself. The byte comparisons below could not show it,
    // since "0" and " 0" both give five blanks and a zero when right justified to six places.
    EXPECT_EQ(default_champion_score(), " 0");
}

// A record is 20 bytes of name, filled or cut on the right, then 6 bytes of score, filled on the
// left. A score that is too long still loses its end and not its front: "1234567" goes down as
// "123456".
TEST(ChampionFile, NameIsLeftAndScoreRightJustified)
{
    struct Case {
        const char* what;
        std::string name, score;
        std::string bytes;  // the 26 bytes of the record
    };
    const Case cases[] = {
        {"default entry", "PLAYER 1", " 0", "PLAYER 1            "
                                            "     0"},
        {"long name is cut", "ABCDEFGHIJKLMNOPQRSTUVWXY", "123", "ABCDEFGHIJKLMNOPQRST"
                                                                 "   123"},
        {"long score keeps its first bytes", "X", "1234567", "X                   "
                                                             "123456"},
        {"empty texts", "", "", "                    "
                                "      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ThrowingFailureHandler on_failure;
        ChampionFile file = open_champion_file(on_failure);
        write_champion_record(file, 1, c.name, c.score);
        close_champion_file(file);
        EXPECT_EQ(file_bytes("CHAMP.DAT"), c.bytes);
    }
}

// Record n starts at byte (n - 1) * 26. Record 2 therefore replaces bytes 26 to 51, and record 4
// starts at 78, which is the old end, so the file grows to 104 bytes. The records of a and c must
// come through unchanged.
TEST(ChampionFile, WritesAtTheRecordsPlaceAndNeverCuts)
{
    TempDir dir;
    const std::string old_records = std::string(26, 'a') + std::string(26, 'b') + std::string(26, 'c');
    write_file("CHAMP.DAT", old_records);
    ThrowingFailureHandler on_failure;
    ChampionFile file = open_champion_file(on_failure);
    write_champion_record(file, 2, "NEW", "7");
    write_champion_record(file, 4, "LAST", "42");
    close_champion_file(file);
    EXPECT_EQ(file_bytes("CHAMP.DAT"), std::string(26, 'a') +
                                           "NEW                      7" +
                                           std::string(26, 'c') +
                                           "LAST                    42");
}

TEST(ChampionFile, OpeningCreatesAnEmptyFileAndLeavesAnOldOneAsItWas)
{
    TempDir dir;
    ThrowingFailureHandler on_failure;
    {
        ChampionFile file = open_champion_file(on_failure);
        close_champion_file(file);
    }
    EXPECT_TRUE(file_exists("CHAMP.DAT"));
    EXPECT_EQ(file_bytes("CHAMP.DAT"), "");

    // These 27 bytes are one more than a record, so an opening that trimmed the file to whole
    // records would show.
    write_file("CHAMP.DAT", "twenty-seven odd bytes here");
    {
        ChampionFile file = open_champion_file(on_failure);
        close_champion_file(file);
    }
    EXPECT_EQ(file_bytes("CHAMP.DAT"), "twenty-seven odd bytes here");
}

// The message depends on the call as well as on the number: ENOSPC gives "Too many files" from the
// open and "Disk full" from the write.
TEST(ChampionFile, EachFailureEndsWithItsMessage)
{
    struct Case {
        const char* call;
        int error_number;
        const char* message;
    };
    const Case cases[] = {
        {"open", ENOSPC, "Too many files"},  // no room in the directory for the new file
        {"open", EMFILE, "Too many files"},
        {"open", ETXTBSY, "Permission denied"},
        {"open", ENOENT, "Path/File access error"},
        {"write", ENOSPC, "Disk full"},
        {"write", EDQUOT, "Disk full"},
        {"write", EAGAIN, "Permission denied"},
        {"write", EBADF, "Path/File access error"},
        {"write", EIO, "Path/File access error"},
    };
    const std::string old_list(3 * 26, 'o');
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " " << c.error_number);
        TempDir dir;
        write_file("CHAMP.DAT", old_list);
        // Replaced calls outlast the round that sets them, so they are put back when it ends.
        // Otherwise the refused open of the first cases would stop the write cases before their
        // write.
        RealFileCallsAfterwards restore;
        const int error_number = c.error_number;
        if (std::string(c.call) == "open")
            file_calls().open = [=](const char*, int, mode_t) { return errno = error_number, -1; };
        else
            file_calls().pwrite = [=](int, const void*, std::size_t, off_t) -> ssize_t {
                return errno = error_number, -1;
            };
        EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                      ChampionFile file = open_champion_file(on_failure);
                      write_champion_record(file, 1, "PLAYER 1", " 0");
                  }),
                  c.message);
        EXPECT_EQ(file_bytes("CHAMP.DAT"), old_list);
    }
}

// A short write must leave no trace. For record 2 the 10 bytes at offset 26 have to be put back,
// for record 4 the file has to shrink from 88 to 78 bytes, and a new file has to end empty.
TEST(ChampionFile, RecordThatGoesDownInPartIsTakenBack)
{
    struct Case {
        const char* what;
        std::string before;
        std::int16_t n;
    };
    const Case cases[] = {
        {"over a stored record", std::string(3 * 26, 'o'), 2},
        {"appended record", std::string(3 * 26, 'o'), 4},
        {"new file", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (!c.before.empty()) write_file("CHAMP.DAT", c.before);
        RealFileCallsAfterwards restore;
        int writes = 0;
        // The disk takes 10 of the 26 bytes; later writes go down whole.
        file_calls().pwrite = [&](int fd, const void* bytes, std::size_t size, off_t offset) {
            // Just the first write is shortened, since putting old bytes back takes a write of its
            // own. The counter is captured by reference so that it lasts from call to call.
            return ::pwrite(fd, bytes, ++writes == 1 ? 10 : size, offset);
        };
        EXPECT_EQ(failure_message_of([&](FailureHandler& on_failure) {
                      ChampionFile file = open_champion_file(on_failure);
                      write_champion_record(file, c.n, "PLAYER 1", " 0");
                  }),
                  "Disk full");
        EXPECT_EQ(file_bytes("CHAMP.DAT"), c.before);
    }
}

TEST(ChampionFile, RealFilesThatCannotBeWritten)
{
    struct Case {
        const char* what;
        const char* message;
    };
    const Case cases[] = {
        {"directory", "Path/File access error"},
        {"link to a full disk", "Disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.message == std::string("Disk full")) {
            // GTEST_SKIP leaves the whole test and not just this round, so the case that may be
            // skipped stands last, after the directory case has run.
            if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
            std::filesystem::create_symlink("/dev/full", "CHAMP.DAT");
        } else {
            std::filesystem::create_directory("CHAMP.DAT");
        }
        EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                      ChampionFile file = open_champion_file(on_failure);
                      write_champion_record(file, 1, "PLAYER 1", " 0");
                  }),
                  c.message);
    }
}
