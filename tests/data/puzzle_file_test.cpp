/*
 * Checks how TORNAVEX.DAT is opened, counted, read, written and cut in records of 60 bytes, 20 of
 * category and 40 of puzzle. The tests run a task on a PuzzleFile that was opened with a failure
 * handler, then compare the bytes left behind or the failure reported. Errors are staged by
 * replacing entries in the shared file_calls() table, whose real entries have to come back
 * afterwards. Some tests use real obstacles instead: a directory, a full device, and a user
 * without write permission, for which a child process gives up root.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/puzzle_file.h"
#include "support/file_failure.h"
#include "support/temp_dir.h"

namespace {

const std::string zeros_20(20, '\0');
const std::string zeros_40(40, '\0');

}  // namespace

TEST(PuzzleFile, MissingFileIsCreatedEmptyAndCountsZero)
{
    TempDir dir;
    ThrowingFailureHandler on_failure;
    PuzzleFile file = open_puzzle_file(on_failure);
    EXPECT_EQ(count_records(file), 0);
    close_puzzle_file(file);
    EXPECT_TRUE(file_exists("TORNAVEX.DAT"));
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), "");
}

// The length is divided by 60 and a half goes to the even neighbour: 30 bytes are 0.5 and count 0,
// 90 are 1.5 and count 2, 150 are 2.5 and also count 2, 210 are 3.5 and count 4. A partial record
// thus counts once more than half of it is there. The last case, 32767 * 60 bytes, is the largest
// whole number of records a std::int16_t can count.
TEST(PuzzleFile, CountIsTheLengthOverSixtyRoundedHalfToEven)
{
    struct Case {
        std::size_t length;
        std::int16_t count;
    };
    const Case cases[] = {{0, 0},   {29, 0},  {30, 0},  {31, 1},   {89, 1},  {90, 2},
                          {100, 2}, {150, 2}, {210, 4}, {120, 2},  {1966020, 32767}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        write_file("TORNAVEX.DAT", std::string(c.length, 'x'));
        ThrowingFailureHandler on_failure;
        PuzzleFile file = open_puzzle_file(on_failure);
        EXPECT_EQ(count_records(file), c.count);
    }
}

TEST(PuzzleFile, OpeningAndClosingLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string bytes = record("ANIMALS", "A FISH") + "tail";
    write_file("TORNAVEX.DAT", bytes);
    ThrowingFailureHandler on_failure;
    {
        PuzzleFile file = open_puzzle_file(on_failure);
        EXPECT_EQ(count_records(file), 1);
        read_record(file, 1);
        close_puzzle_file(file);
    }
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), bytes);
}

TEST(PuzzleFile, ReadsBeyondTheEndAreZeroFilled)
{
    TempDir dir;
    const std::string first = record("ANIMALS", "A FISH");
    write_file("TORNAVEX.DAT", first + std::string(40, 'p'));  // 100 bytes
    ThrowingFailureHandler on_failure;
    PuzzleFile file = open_puzzle_file(on_failure);
    const PuzzleRecord one = read_record(file, 1);
    EXPECT_EQ(one.category, "ANIMALS             ");
    EXPECT_EQ(one.puzzle, "A FISH                                  ");
    // Record 2 starts at byte 60 of 100, so the file holds its category and the first 20 bytes of
    // its puzzle, and the other 20 come back as zeros. Record 3 would start at 120, past the end,
    // and is zeros throughout. Neither read is a failure.
    const PuzzleRecord two = read_record(file, 2);
    EXPECT_EQ(two.category, std::string(20, 'p'));
    EXPECT_EQ(two.puzzle, std::string(20, 'p') + zeros_20);
    const PuzzleRecord three = read_record(file, 3);
    EXPECT_EQ(three.category, zeros_20);
    EXPECT_EQ(three.puzzle, zeros_40);
}

// Texts are cut on the right at 20 and 40 bytes and filled with blanks, so an empty text becomes a
// field of blanks and not of zeros.
TEST(PuzzleFile, WritesJustifyTheFieldsAndAppendOneRecord)
{
    TempDir dir;
    ThrowingFailureHandler on_failure;
    {
        PuzzleFile file = open_puzzle_file(on_failure);
        write_record(file, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY", "");
        write_record(file, 2, "", std::string(45, 'z'));
        EXPECT_EQ(count_records(file), 2);
    }
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), "ABCDEFGHIJKLMNOPQRST" + std::string(40, ' ') +
                                              std::string(20, ' ') + std::string(40, 'z'));
}

TEST(PuzzleFile, WriteOverARecordKeepsTheOthers)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE") + record("B", "TWO") + record("C", "THREE"));
    ThrowingFailureHandler on_failure;
    {
        PuzzleFile file = open_puzzle_file(on_failure);
        write_record(file, 2, "X", "CHANGED");
    }
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("A", "ONE") + record("X", "CHANGED") + record("C", "THREE"));
}

// Cutting at record 2 sets the length to (2 - 1) * 60 = 60 bytes, so the 40 stray bytes that stand
// where record 2 begins go as well.
TEST(PuzzleFile, CutRemovesTheRecordAndAPartialTail)
{
    TempDir dir;
    const std::string first = record("A", "ONE");
    write_file("TORNAVEX.DAT", first + std::string(40, 'p'));
    ThrowingFailureHandler on_failure;
    {
        PuzzleFile file = open_puzzle_file(on_failure);
        cut_at_record(file, 2);
        EXPECT_EQ(count_records(file), 1);
    }
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), first);
}

// Numbers start at 1: record 0 would lie at byte -60 and record -1 at -120. The number has to be
// refused before anything is written, as the file must still be empty at the end.
TEST(PuzzleFile, RecordNumbersBelowOneEndTheProgram)
{
    TempDir dir;
    for (const std::int16_t n : {0, -1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(failure_message_of([n](FailureHandler& on_failure) {
                      PuzzleFile file = open_puzzle_file(on_failure);
                      read_record(file, n);
                  }),
                  "Bad record number");
        EXPECT_EQ(failure_message_of([n](FailureHandler& on_failure) {
                      PuzzleFile file = open_puzzle_file(on_failure);
                      write_record(file, n, "A", "B");
                  }),
                  "Bad record number");
    }
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), "");
}

// The failure carries the source line of the call made in the task. That is why __LINE__ and the
// lambda of a case share one line: wrapped onto two, the numbers would differ.
TEST(PuzzleFile, FailureNamesThePlaceOfTheCallersTask)
{
    struct Case {
        unsigned line;
        std::function<void(PuzzleFile&)> task;
    };
    // The record read inside the deletion fails, and names the deletion's caller.
    const Case cases[] = {
        {__LINE__, [](PuzzleFile& file) { delete_record(file, 1); }},
        {__LINE__, [](PuzzleFile& file) { read_record(file, 2); }},
    };
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE") + record("B", "TWO"));
    RealFileCallsAfterwards restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ThrowingFailureHandler on_failure;
        PuzzleFile file = open_puzzle_file(on_failure);
        file_calls().pread = [](int, void*, std::size_t, off_t) -> ssize_t { return errno = EIO, -1; };
        try {
            c.task(file);
            ADD_FAILURE() << "no failure";
        } catch (const ReportedFailure& failure) {
            EXPECT_EQ(failure.where.line(), c.line);
            EXPECT_TRUE(std::string_view(failure.where.file_name()).ends_with("/puzzle_file_test.cpp"))
                << failure.where.file_name();
        }
        // The guard above restores the calls at the end of the test and not of the round, so
        // without this the next round would open its file with the broken read still in place.
        file_calls() = real_file_calls();
    }
}

// 1966050 / 60 is 32767.5, and the half goes to the even 32768, one more than a std::int16_t
// holds. With one byte less the file would still count 32767.
TEST(PuzzleFile, FileTooLongForTheCountEndsTheProgramAndKeepsTheFile)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", "");
    ASSERT_EQ(::truncate("TORNAVEX.DAT", 1966050), 0);  // rounds to 32768 records
    EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                  PuzzleFile file = open_puzzle_file(on_failure);
                  count_records(file);
              }),
              "Too many puzzles (more than 32767)");
    EXPECT_EQ(std::filesystem::file_size("TORNAVEX.DAT"), 1966050u);
}

// The opening tries reading and writing first, then writing alone, then reading alone, and goes on
// after EACCES. A file opened in the last mode can be counted and read; the missing permission
// becomes a failure at the first write.
TEST(PuzzleFile, FileThatMayNotBeWrittenOpensReadOnlyAndFailsAtTheFirstWrite)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE"));
    RealFileCallsAfterwards restore;
    const auto real_open = real_file_calls().open;
    std::vector<int> modes;
    file_calls().open = [&](const char* name, int flags, mode_t mode) {
        modes.push_back(flags & O_ACCMODE);
        if ((flags & O_ACCMODE) != O_RDONLY) {
            errno = EACCES;
            return -1;
        }
        return real_open(name, flags, mode);
    };
    EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                  PuzzleFile file = open_puzzle_file(on_failure);
                  EXPECT_EQ(count_records(file), 1);
                  EXPECT_EQ(read_record(file, 1).puzzle.substr(0, 3), "ONE");
                  write_record(file, 1, "B", "TWO");
              }),
              "Path/File access error");
    EXPECT_EQ(modes, (std::vector<int>{O_RDWR, O_WRONLY, O_RDONLY}));
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("A", "ONE"));
}

// With O_RDWR refused the opening falls to O_WRONLY, where a read would fail. Counting still
// works, as it needs just the length, and writing over record 1 has to succeed although its old
// bytes cannot be read.
TEST(PuzzleFile, FileThatMayOnlyBeWrittenTakesItsRecords)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE") + record("B", "TWO"));
    RealFileCallsAfterwards restore;
    const auto real_open = real_file_calls().open;
    file_calls().open = [&](const char* name, int flags, mode_t mode) {
        if ((flags & O_ACCMODE) == O_RDWR) return errno = EACCES, -1;
        return real_open(name, flags, mode);
    };
    ThrowingFailureHandler on_failure;
    {
        PuzzleFile file = open_puzzle_file(on_failure);
        EXPECT_EQ(count_records(file), 2);
        write_record(file, 1, "X", "CHANGED");
        write_record(file, 3, "C", "THREE");
    }
    EXPECT_EQ(on_failure.failures, 0);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("X", "CHANGED") + record("B", "TWO") + record("C", "THREE"));
}

// One task runs through open, length, read and write in that order, and a case breaks one of the
// four, so the message shows how that step treats the number. ENOSPC differs by step: "Too many
// files" at the open, "Disk full" at the write. The stored record must be unchanged in each case,
// the refused write included.
TEST(PuzzleFile, EachFailureEndsWithItsMessage)
{
    struct Case {
        const char* call;
        int error_number;
        const char* message;
    };
    const Case cases[] = {
        {"open", ENOSPC, "Too many files"},
        {"open", EMFILE, "Too many files"},
        {"open", ENOENT, "Path/File access error"},
        {"open", EISDIR, "Path/File access error"},
        {"open", ETXTBSY, "Permission denied"},
        {"length", EIO, "Path/File access error"},
        {"read", EIO, "Path/File access error"},
        {"read", EAGAIN, "Permission denied"},
        {"write", ENOSPC, "Disk full"},
        {"write", EBADF, "Path/File access error"},
        {"write", EAGAIN, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " " << c.error_number);
        TempDir dir;
        write_file("TORNAVEX.DAT", record("A", "ONE"));
        RealFileCallsAfterwards restore;
        auto& calls = file_calls();
        const int error_number = c.error_number;
        const std::string call = c.call;
        if (call == "open") calls.open = [=](const char*, int, mode_t) { return errno = error_number, -1; };
        if (call == "length") calls.length = [=](int, off_t*) { return errno = error_number, -1; };
        if (call == "read")
            calls.pread = [=](int, void*, std::size_t, off_t) -> ssize_t { return errno = error_number, -1; };
        if (call == "write")
            calls.pwrite = [=](int, const void*, std::size_t, off_t) -> ssize_t { return errno = error_number, -1; };
        EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                      PuzzleFile file = open_puzzle_file(on_failure);
                      count_records(file);
                      read_record(file, 1);
                      write_record(file, 2, "B", "TWO");
                  }),
                  c.message);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("A", "ONE"));
    }
}

TEST(PuzzleFile, AFailureCarriesTheSystemsErrorNumberOrNoneForTheLayersOwnFindings)
{
    struct Case {
        const char* name;
        std::function<void(FileCalls&)> break_calls;
        std::function<void(PuzzleFile&)> task;
        const char* message;
        int error_number;
    };
    // Each broken call leaves a different error number behind it, so that a number read
    // from errno after the fact, and not taken from the refused call, shows.
    const Case cases[] = {
        {"refused open", [](FileCalls& c) { c.open = [](const char*, int, mode_t) { return errno = EMFILE, -1; }; },
         [](PuzzleFile&) {}, "Too many files", EMFILE},
        {"refused read",
         [](FileCalls& c) { c.pread = [](int, void*, std::size_t, off_t) -> ssize_t { return errno = EIO, -1; }; },
         [](PuzzleFile& f) { read_record(f, 1); }, "Path/File access error", EIO},
        {"refused sync", [](FileCalls& c) { c.sync = [](int) { return errno = EROFS, -1; }; },
         [](PuzzleFile& f) { write_record(f, 2, "B", "TWO"); }, "Path/File access error", EROFS},
        {"write taken in part",
         [](FileCalls& c) {
             c.pwrite = [](int fd, const void* bytes, std::size_t size, off_t at) -> ssize_t {
                 // A record of 60 bytes goes down as 10, while anything larger would pass whole.
                 // The call itself succeeds, so the failure must report 0 and not the EACCES left
                 // in errno.
                 const ssize_t put = ::pwrite(fd, bytes, size > 60 ? size : 10, at);
                 errno = EACCES;  // left over, not the write's reason
                 return put;
             };
         },
         [](PuzzleFile& f) { write_record(f, 2, "B", "TWO"); }, "Disk full", 0},
        {"bad record number", [](FileCalls&) { errno = EIO; }, [](PuzzleFile& f) { read_record(f, 0); },
         "Bad record number", 0},
        {"file too long to count",
         [](FileCalls& c) { c.length = [](int, off_t* length) { return *length = 1966050, errno = EIO, 0; }; },
         [](PuzzleFile& f) { count_records(f); }, "Too many puzzles (more than 32767)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file("TORNAVEX.DAT", record("A", "ONE"));
        RealFileCallsAfterwards restore;
        c.break_calls(file_calls());
        ThrowingFailureHandler on_failure;
        try {
            PuzzleFile file = open_puzzle_file(on_failure);
            c.task(file);
            close_puzzle_file(file);
            ADD_FAILURE() << "no failure";
        } catch (const ReportedFailure& failure) {
            EXPECT_EQ(failure.message, c.message);
            EXPECT_EQ(failure.error_number, c.error_number);
        }
    }
}

// The file must return to its earlier bytes and its earlier length. The partial tail needs both:
// record 2 covers bytes 60 to 119 of a 100-byte file and 50 bytes go down, so the 40 p's must be
// put back and the file cut from 110 to 100. Past the gap, record 4 starts at 180 and 25 bytes
// make the file 205 long, with zeros from 60 to 179; it must be cut back to 60.
TEST(PuzzleFile, RecordThatGoesDownInPartIsTakenBack)
{
    struct Case {
        const char* what;
        std::string before;
        std::int16_t n;
        std::size_t taken;  // of the record's 60 bytes
    };
    const std::string three = record("A", "ONE") + record("B", "TWO") + record("C", "THREE");
    const Case cases[] = {
        {"appended record", record("A", "ONE"), 2, 25},
        {"over a stored record", three, 2, 25},
        {"over the last stored record", three, 3, 59},
        {"over a partial tail", record("A", "ONE") + std::string(40, 'p'), 2, 50},
        {"past a gap", record("A", "ONE"), 4, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file("TORNAVEX.DAT", c.before);
        RealFileCallsAfterwards restore;
        const auto real_write = real_file_calls().pwrite;
        int writes = 0;
        // The disk takes only part of the record; later writes go down whole.
        file_calls().pwrite = [&](int fd, const void* bytes, std::size_t size, off_t offset) {
            return real_write(fd, bytes, ++writes == 1 ? c.taken : size, offset);
        };
        EXPECT_EQ(failure_message_of([&](FailureHandler& on_failure) {
                      PuzzleFile file = open_puzzle_file(on_failure);
                      write_record(file, c.n, "NEW", "RECORD");
                  }),
                  "Disk full");
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.before);
    }
}

// Without the refusal the cut would leave 60 of the 180 bytes. EINVAL counts as a failure here,
// although the same number from a sync is passed over.
TEST(PuzzleFile, RefusedCutIsReportedAndKeepsTheRecords)
{
    TempDir dir;
    const std::string bytes = record("A", "ONE") + record("B", "TWO") + record("C", "THREE");
    write_file("TORNAVEX.DAT", bytes);
    RealFileCallsAfterwards restore;
    for (const int error_number : {EPERM, EIO, EINVAL}) {
        SCOPED_TRACE(error_number);
        file_calls().truncate = [=](int, off_t) { return errno = error_number, -1; };
        EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                      PuzzleFile file = open_puzzle_file(on_failure);
                      cut_at_record(file, 2);
                  }),
                  "Path/File access error");
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), bytes);
    }
}

// A directory can be opened for reading, so falling back to that mode must not let it through as a
// data file. The opening itself has to report it, as the task does nothing more.
TEST(PuzzleFile, RealDirectoryInThePlaceOfTheFileIsAnAccessError)
{
    TempDir dir;
    std::filesystem::create_directory("TORNAVEX.DAT");
    EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) { open_puzzle_file(on_failure); }), "Path/File access error");
}

// /dev/full can be opened for writing and refuses the write with ENOSPC, so the message comes from
// the system's own error and not from a replaced call.
TEST(PuzzleFile, RealFullDiskGivesDiskFull)
{
    TempDir dir;
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::filesystem::create_symlink("/dev/full", "TORNAVEX.DAT");
    EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                  PuzzleFile file = open_puzzle_file(on_failure);
                  write_record(file, 1, "A", "ONE");
              }),
              "Disk full");
}

namespace {

// Runs `task` as a user who may not write a file that only its owner may: the test's own
// user when that is not root, else nobody, in a child process that gives up root for
// good. Gives what the task said, or nothing when no such user can be had.
std::optional<std::string> as_user_who_may_not_write(const std::function<std::string()>& task)
{
    // Without root the file's mode binds this process already, so the task can run right here.
    if (::geteuid() != 0) return task();
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    // A forked child works on its own copy of memory, so what the task said has to travel back
    // through a pipe.
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    // The child leaves by _exit, which runs no destructors, so its copies of the test's objects,
    // the temporary directory among them, do not clean up while the parent still needs the files.
    if (child == 0) {
        ::close(channel[0]);
        std::string said;
        // The order matters: the groups and the group id go first, because the system refuses to
        // change them once the user id is no longer root. Setting the real, effective and saved
        // ids together leaves none to return to, and access() judges by the real ones.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0 ||
            ::access("TORNAVEX.DAT", W_OK) == 0) {
            said = "\x01";  // still allowed to write: no use
        } else {
            said = task();
        }
        for (std::size_t sent = 0; sent < said.size();) {
            const ssize_t n = ::write(channel[1], said.data() + sent, said.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[256];
    // Reading ends when the last write end is closed, which is why the parent closed its own just
    // above; with it open the loop would wait forever. It also comes before waitpid, since a child
    // with more to say than the pipe holds cannot end until someone reads.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives a text that does not match the expected one, so the test
    // fails instead of being skipped.
    if (!WIFEXITED(status)) return "the child process died";
    if (said == "\x01") return std::nullopt;
    return said;
}

}  // namespace

TEST(PuzzleFile, RealReadOnlyFileOpensForReadingAndFailsAtTheFirstWrite)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE") + record("B", "TWO"));
    std::filesystem::permissions("TORNAVEX.DAT", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    // The other user must reach the file through the test's directory.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    const std::optional<std::string> said = as_user_who_may_not_write([] {
        // What the task sees is gathered as text, because a failed EXPECT in the child process
        // would be lost to the parent. The string stands outside the inner lambda so that it
        // outlasts the exception of the refused write.
        std::string seen;
        const std::string message = failure_message_of([&](FailureHandler& on_failure) {
            PuzzleFile file = open_puzzle_file(on_failure);
            seen = "count " + std::to_string(count_records(file));
            seen += ", record 2 " + read_record(file, 2).puzzle.substr(0, 3);
            write_record(file, 1, "X", "CHANGED");
        });
        return seen + ", then " + message;
    });
    if (!said) GTEST_SKIP() << "no user here who may not write the file";
    EXPECT_EQ(*said, "count 2, record 2 TWO, then Path/File access error");
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("A", "ONE") + record("B", "TWO"));
}
