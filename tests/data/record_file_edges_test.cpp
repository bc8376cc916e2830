// The data files at the edges of the file system: a FIFO or a socket where a data file
// should be, the character devices, and the sync that puts a changing task's writes on
// the disk before the screen reports the task as done.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "data/champion_file.h"
#include "data/puzzle_file.h"
#include "support/file_failure.h"
#include "support/screen_helpers.h"

namespace {

void make_fifo(const char* name) { ASSERT_EQ(::mkfifo(name, 0666), 0); }

// A bound socket of the file's name; closed at once, the name stays.
void make_socket(const char* name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts out zeroed and one byte is held back, so the name stays terminated even
    // at full length.
    std::strncpy(address.sun_path, name, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// Opens the other end of the FIFO `name` if the task has not ended within a few seconds,
// so that an open waiting for a partner comes back; says whether it had to.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string name)
        : thread_([this, name = std::move(name)](std::stop_token stop) {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{3};
              while (!stop.stop_requested()) {
                  if (std::chrono::steady_clock::now() >= deadline) {
                      fired_ = true;
                      // Both ends at once, for an open waiting for a reader or a writer.
                      partner_ = ::open(name.c_str(), O_RDWR | O_NONBLOCK);
                      return;
                  }
                  // The wait is cut into short sleeps so that a stop is noticed within
                  // milliseconds, and a round that goes well does not last the three seconds.
                  std::this_thread::sleep_for(std::chrono::milliseconds{5});
              }
          })
    {
    }
    ~FifoWatchdog()
    {
        // The join inside stop() comes first: partner_ is a plain int written by the thread, and
        // may be read here only once the thread has ended.
        stop();
        if (partner_ >= 0) ::close(partner_);
    }
    // Called by the test and again by the destructor, so a thread already joined is passed over.
    // The answer is final because it is read after the join.
    bool stop()
    {
        thread_.request_stop();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    std::atomic<bool> fired_{false};
    int partner_ = -1;
    // Declared last so that fired_ and partner_, which the thread uses, have their values before
    // it starts.
    std::jthread thread_;
};

// Every access mode in `refused` is refused with EACCES before it reaches the file, as
// for a user without that permission (the tests may run as root, who has every one).
void refuse_access_modes(std::vector<int> refused)
{
    // The real open is held by value in the lambda, since going through file_calls() would lead
    // back to this function. An empty list lets every mode through.
    file_calls().open = [refused, real_open = real_file_calls().open](const char* name, int flags, mode_t mode) {
        for (const int access : refused)
            if ((flags & O_ACCMODE) == access) return errno = EACCES, -1;
        return real_open(name, flags, mode);
    };
}

// The data file calls of a task, in order, by name.
struct CallLog {
    std::vector<std::string> calls;

    // Puts a recording step in front of six real calls. The lambdas keep the address of this log,
    // so it must stay in place while data files are in use, and copying is ruled out below. Reads
    // and length queries are not recorded, so the sequences show just what opens, changes, syncs
    // or closes a file.
    CallLog()
    {
        FileCalls& c = file_calls();
        const FileCalls real = real_file_calls();
        c.open = [this, real](const char* name, int flags, mode_t mode) {
            const int fd = real.open(name, flags, mode);
            // An open that is refused leaves no entry, so a fallback to another access mode still
            // appears as a single open.
            if (fd >= 0) calls.push_back("open");
            return fd;
        };
        c.pwrite = [this, real](int fd, const void* bytes, std::size_t size, off_t offset) {
            calls.push_back("write");
            return real.pwrite(fd, bytes, size, offset);
        };
        c.truncate = [this, real](int fd, off_t length) {
            calls.push_back("cut");
            return real.truncate(fd, length);
        };
        c.sync = [this, real](int fd) {
            calls.push_back("sync");
            return real.sync(fd);
        };
        c.sync_folder = [this, real] {
            calls.push_back("sync folder");
            return real.sync_folder();
        };
        c.close = [this, real](int fd) {
            calls.push_back("close");
            return real.close(fd);
        };
    }
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    std::string joined() const
    {
        std::string text;
        for (const std::string& call : calls) text += (text.empty() ? "" : ", ") + call;
        return text;
    }
    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
};

}  // namespace

// Opening a FIFO for reading alone or for writing alone normally waits until someone opens the
// other end, which would hang the program; the refused modes steer the opening into each of these
// cases. On Linux, opening it for both does not wait, so there the FIFO has to be told apart by
// its kind. The message is the same either way.
TEST(RecordFileEdges, AFifoOrASocketIsRefusedWithoutWaiting)
{
    struct Case {
        const char* what;
        const char* name;
        void (*make)(const char*);
        std::vector<int> refused;
    };
    const Case cases[] = {
        {"FIFO open for reading and writing", puzzle_file_name, make_fifo, {}},
        {"FIFO open for writing only", puzzle_file_name, make_fifo, {O_RDWR}},
        {"FIFO open for reading only", puzzle_file_name, make_fifo, {O_RDWR, O_WRONLY}},
        {"CHAMP.DAT a FIFO open for writing only", champion_file_name, make_fifo, {O_RDWR}},
        {"CHAMP.DAT a FIFO open for reading only", champion_file_name, make_fifo, {O_RDWR, O_WRONLY}},
        {"socket", puzzle_file_name, make_socket, {}},
        {"socket, reading only", puzzle_file_name, make_socket, {O_RDWR, O_WRONLY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(c.name);
        RealFileCallsAfterwards restore;
        refuse_access_modes(c.refused);
        FifoWatchdog watchdog{c.name};
        const std::string message = failure_message_of([&](FailureHandler& on_failure) {
            if (std::string_view{c.name} == puzzle_file_name) {
                PuzzleFile file = open_puzzle_file(on_failure);
                count_records(file);
                close_puzzle_file(file);
            } else {
                ChampionFile file = open_champion_file(on_failure);
                write_champion_record(file, 1, "PLAYER 1", " 0");
                close_champion_file(file);
            }
        });
        // Asked separately from the message, since an opening that had to be freed by the watchdog
        // could still end with the right text.
        EXPECT_FALSE(watchdog.stop()) << "the opening waited for the FIFO's other end";
        EXPECT_EQ(message, "Path/File access error");
    }
}

// These devices are not refused as a FIFO is. They have no length, so the count is 0 and the
// record goes to place 1. /dev/null takes it and the close reports nothing, while /dev/full
// refuses the write.
TEST(RecordFileEdges, CharacterDevicesAreWrittenAsBefore)
{
    struct Case {
        const char* device;
        const char* message;
    };
    const Case cases[] = {{"/dev/null", "(no failure)"}, {"/dev/full", "Disk full"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        TempDir dir;
        std::filesystem::create_symlink(c.device, puzzle_file_name);
        EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                      PuzzleFile file = open_puzzle_file(on_failure);
                      write_record(file, static_cast<std::int16_t>(count_records(file) + 1), "A", "ONE");
                      close_puzzle_file(file);
                  }),
                  c.message);
    }
}

// The folder is synced once for a file the task created, because a new name is kept in the folder
// and not in the file. In a delete, the sync between the write and the cut puts the copied record
// on the disk before the file is shortened. The two champion writes share one sync ahead of the
// close.
TEST(RecordFileEdges, AChangingTaskSyncsItsFileBeforeClosingIt)
{
    struct Case {
        const char* what;
        bool file_there;
        std::function<void(FailureHandler&)> task;
        const char* calls;
    };
    const auto add = [](FailureHandler& on_failure) {
        PuzzleFile file = open_puzzle_file(on_failure);
        write_record(file, static_cast<std::int16_t>(count_records(file) + 1), "B", "TWO");
        close_puzzle_file(file);
    };
    const Case cases[] = {
        {"a record added", true, add, "open, write, sync, close"},
        {"the first record of a new file: the folder too", false, add, "open, write, sync, sync folder, close"},
        {"a delete: a copy and a cut", true,
         [](FailureHandler& on_failure) {
             PuzzleFile file = open_puzzle_file(on_failure);
             delete_record(file, 1);
             close_puzzle_file(file);
         },
         "open, write, sync, cut, sync, close"},
        {"a read", true,
         [](FailureHandler& on_failure) {
             PuzzleFile file = open_puzzle_file(on_failure);
             count_records(file);
             read_record(file, 1);
             close_puzzle_file(file);
         },
         "open, close"},
        // Its name goes to the disk at once, since the task that adds to it later knows
        // nothing of its being new.
        {"a new file counted and left empty", false,
         [](FailureHandler& on_failure) {
             PuzzleFile file = open_puzzle_file(on_failure);
             count_records(file);
             close_puzzle_file(file);
         },
         "open, sync, sync folder, close"},
        {"a new file counted, then a record added", false,
         [add](FailureHandler& on_failure) {
             PuzzleFile file = open_puzzle_file(on_failure);
             count_records(file);
             close_puzzle_file(file);
             // This second opening finds the file already there, so the add syncs the file but not
             // the folder.
             add(on_failure);
         },
         "open, sync, sync folder, close, open, write, sync, close"},
        {"the champions of a new file", false,
         [](FailureHandler& on_failure) {
             ChampionFile file = open_champion_file(on_failure);
             write_champion_record(file, 1, "PLAYER 1", " 0");
             write_champion_record(file, 2, "PLAYER 2", " 0");
             close_champion_file(file);
         },
         "open, write, write, sync, sync folder, close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Written before the log is set up, so that this preparation does not appear in it.
        if (c.file_there) write_file(puzzle_file_name, record("A", "ONE"));
        RealFileCallsAfterwards restore;
        CallLog log;
        ThrowingFailureHandler on_failure;
        c.task(on_failure);
        EXPECT_EQ(log.joined(), c.calls);
    }
}

// A sync's error number is read as a write's is: ENOSPC and EDQUOT mean a full disk, EIO an access
// error. Each round starts without a data file, which the folder cases need, as the folder is
// synced just for a new file.
TEST(RecordFileEdges, AFailingSyncIsReportedAsItsErrorSays)
{
    struct Case {
        bool folder;
        int error_number;
        const char* message;
    };
    const Case cases[] = {
        {false, ENOSPC, "Disk full"},
        {false, EDQUOT, "Disk full"},
        {false, EIO, "Path/File access error"},
        {true, EIO, "Path/File access error"},
        {true, ENOSPC, "Disk full"},
        // A file or a folder that cannot be synced: nothing to report.
        {false, EINVAL, "(no failure)"},
        {true, EINVAL, "(no failure)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.folder ? "folder " : "file ") << c.error_number);
        TempDir dir;
        RealFileCallsAfterwards restore;
        const int error_number = c.error_number;
        if (c.folder)
            file_calls().sync_folder = [=] { return errno = error_number, -1; };
        else
            file_calls().sync = [=](int) { return errno = error_number, -1; };
        // Opens that succeed add one and closes take one away, so 0 at the end shows that the file
        // is closed even when the failing sync cuts the task short.
        int open_files = 0;
        file_calls().open = [&](const char* name, int flags, mode_t mode) {
            const int fd = ::open(name, flags, mode);
            if (fd >= 0) ++open_files;
            return fd;
        };
        file_calls().close = [&](int fd) {
            --open_files;
            return ::close(fd);
        };
        EXPECT_EQ(failure_message_of([](FailureHandler& on_failure) {
                      PuzzleFile file = open_puzzle_file(on_failure);
                      write_record(file, 1, "A", "ONE");
                      close_puzzle_file(file);
                  }),
                  c.message);
        EXPECT_EQ(open_files, 0) << "the file was left open";
    }
}

TEST(RecordFileEdges, APuzzleFileTheRunCreatedHasItsFolderSyncedBeforeTheFirstAddIsReported)
{
    // The main menu creates TORNAVEX.DAT to count it; the add that follows opens a file
    // that is already there.
    TempDir dir;
    RealFileCallsAfterwards restore;
    CallLog log;
    FakeConsole t{keys("1", "animals", key_enter, "a fish", key_enter)};
    run_editor_on(t);
    EXPECT_EQ(log.count("sync folder"), 1) << log.joined();
    const auto folder = std::find(log.calls.begin(), log.calls.end(), "sync folder");
    const auto write = std::find(log.calls.begin(), log.calls.end(), "write");
    // Positions in the log stand for times: the folder sync must come before the first write, so
    // the new name is on the disk before the added record is. A missing write would leave its
    // search at the end of the log and pass here, but the file's bytes below would show it.
    EXPECT_LT(folder, write) << log.joined();
    EXPECT_EQ(file_bytes(puzzle_file_name), record("ANIMALS", "A FISH"));
}

// The puzzle file is there with 30 records, so counting it at start-up creates nothing and needs
// no sync. Clearing the top ten creates CHAMP.DAT, which is why that case alone expects a folder
// sync.
TEST(RecordFileEdges, OnlyTheTasksThatChangeAFileSyncIt)
{
    struct Case {
        const char* task;
        Script script;
        bool syncs;
    };
    const Case cases[] = {
        {"start-up", keys(), false},
        {"add", keys("1", "animals", key_enter, "a fish", key_enter), true},
        {"save on the EDIT screen", keys("2", "2", "1", key_enter, "\x1b"), true},
        {"delete", keys("2", "4", "1", key_enter, "y", key_enter), true},
        {"clear top ten", keys("3"), true},
        {"search", keys("2", "1", "PUZZLE 2", key_enter), false},
        {"viewer", keys("2", "3", "1", key_enter, "\x1b"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        TempDir dir;
        write_file(puzzle_file_name, numbered_records(1, 30));
        RealFileCallsAfterwards restore;
        CallLog log;
        FakeConsole t{c.script};
        run_editor_on(t);
        // A task may sync more than once, as a delete does, so the check asks whether there was a
        // sync and not how many.
        EXPECT_EQ(log.count("sync") > 0, c.syncs) << log.joined();
        EXPECT_EQ(log.count("sync folder"), c.task == std::string("clear top ten") ? 1 : 0) << log.joined();
    }
}
