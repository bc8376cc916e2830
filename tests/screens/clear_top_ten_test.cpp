/*
 * Checks that the reset of CHAMP.DAT writes eleven default records of 26 bytes, shows two
 * announcements with a pause after each, and returns to the main menu. The fake terminal supplies
 * both keys and clock, so pauses are compared to the exact millisecond. File errors are produced
 * by replacing entries of file_calls(), which is shared state and has to be put back before other
 * code uses it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "data/record_file.h"
#include "support/fake_terminal.h"
#include "support/file_failure.h"
#include "screens/screens.h"
#include "support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

// A pause of 2 seconds: 36 ticks of the 18.2 Hz clock, in whole milliseconds.
constexpr milliseconds two_seconds{1979};

// The eleven default entries as CHAMP.DAT holds them, 26 bytes each.
const std::string default_records[] = {
    "PLAYER 1                 0", "PLAYER 2                 0", "PLAYER 3                 0",
    "PLAYER 4                 0", "PLAYER 5                 0", "PLAYER 6                 0",
    "PLAYER 7                 0", "PLAYER 8                 0", "PLAYER 9                 0",
    "PLAYER 10                0", "PLAYER 11                0",
};

std::string all_default_records()
{
    std::string bytes;
    for (const std::string& r : default_records) bytes += r;
    return bytes;
}

// Keeps the screen of every show, as the operator saw it while the program waited.
class ShowRecorder : public FakeTerminal {
public:
    using FakeTerminal::FakeTerminal;
    // The cells are put into a second Console because screen_rows_text reads from one. The text is
    // saved at once, since the next announcement replaces the screen.
    void show(const Cells& cells, Position at) override
    {
        FakeTerminal::show(cells, at);
        Console seen{*this};
        seen.cells = cells;
        screens.push_back(screen_rows_text(seen, 1, 25));
    }
    std::vector<std::string> screens;
};

Screen clear(FakeConsole& t)
{
    EditorState state;
    return clear_top_ten(state, t.con);
}

}  // namespace

TEST(ClearTopTen, WritesTheElevenDefaultEntriesAndReturnsToTheMainMenu)
{
    TempDir dir;
    FakeConsole t;
    EXPECT_EQ(clear(t), Screen::MainMenu);
    const std::string bytes = file_bytes("CHAMP.DAT");
    // 11 records of 26 bytes make 286. This has to be an ASSERT: on a file shorter than 260 bytes,
    // the substr for record 11 below would throw std::out_of_range.
    ASSERT_EQ(bytes.size(), 286u);
    // Record 1: 50 4C 41 59 45 52 20 31, seventeen 20, 30; record 11: "PLAYER 11",
    // sixteen 20, 30.
    EXPECT_EQ(bytes.substr(0, 26), "PLAYER 1\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20"
                                   "0");
    // Record 11 starts at 10 * 26 = 260. The final "0" is a separate literal because a hex escape
    // takes in all hex digits that follow, so joining it to the last \x20 would change that
    // character.
    EXPECT_EQ(bytes.substr(260, 26), "PLAYER 11\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20"
                                     "0");
    EXPECT_EQ(bytes, all_default_records());
}

TEST(ClearTopTen, AFolderThatCannotBeSyncedStillGivesTheNewList)
{
    // A new CHAMP.DAT is synced with its folder; a file system that cannot sync a folder
    // says EINVAL, as for a file, and the list is complete and synced by then.
    TempDir dir;
    FakeConsole t;
    {
        RealFileCallsAfterwards restore;
        // The comma operator sets errno first and then yields -1, the way a failing system call
        // reports its error.
        file_calls().sync_folder = [] { return errno = EINVAL, -1; };
        EXPECT_EQ(clear(t), Screen::MainMenu);
    }
    EXPECT_FALSE(t.terminal.ended);
    EXPECT_EQ(row(t.con, 1), "New CHAMP.DAT Created.");
    EXPECT_EQ(file_bytes("CHAMP.DAT"), all_default_records());
}

TEST(ClearTopTen, OverwritesTheFirstElevenRecordsOfAnOldList)
{
    struct Case {
        const char* what;
        int old_records;
        std::string after;
    };
    std::string twenty;
    for (int n = 1; n <= 20; ++n) twenty += std::string(26, static_cast<char>('a' + n - 1));
    // Old record n is 26 copies of the nth letter. Ten records grow from 260 to 286 bytes; of
    // twenty, records 12 to 20 ("l" to "t") survive and the file keeps its 520 bytes.
    const Case cases[] = {
        {"ten records grow by one", 10, all_default_records()},
        {"records past the eleventh stay", 20, all_default_records() + twenty.substr(11 * 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file("CHAMP.DAT", twenty.substr(0, c.old_records * 26));
        FakeConsole t;
        clear(t);
        EXPECT_EQ(file_bytes("CHAMP.DAT"), c.after);
    }
}

TEST(ClearTopTen, ResettingTwiceGivesTheSameBytesAsOnce)
{
    TempDir dir;
    write_file("CHAMP.DAT", std::string(15 * 26, 'q'));
    FakeConsole t;
    clear(t);
    const std::string once = file_bytes("CHAMP.DAT");
    clear(t);
    EXPECT_EQ(file_bytes("CHAMP.DAT"), once);
    EXPECT_EQ(once.size(), 15u * 26u);
}

TEST(ClearTopTen, EachAnnouncementStandsAloneOnRowOneForItsPause)
{
    TempDir dir;
    ShowRecorder terminal;
    Console con{terminal};
    print_at(con, 12, 5, "left over from the menu", LineEnd::No);
    EditorState state;
    clear_top_ten(state, con);
    // The screen is shown only while the program waits: once for each pause.
    ASSERT_EQ(terminal.screens.size(), 2u);
    EXPECT_EQ(terminal.screens[0], "Creating New CHAMP.DAT..." + std::string(24, '\n'));
    EXPECT_EQ(terminal.screens[1], "New CHAMP.DAT Created." + std::string(24, '\n'));
    // The extra parentheses are needed: the preprocessor would otherwise split the macro argument
    // at the comma inside the braces.
    EXPECT_EQ(cursor(con), (Position{2, 1}));
}

TEST(ClearTopTen, AKeyEndsItsPauseAndStaysQueued)
{
    struct Case {
        const char* what;
        Script script;
        milliseconds ends_at;
        std::string queued;
    };
    // A full pause is 36 / 18.2 s, or 1978.02 ms, rounded up to 1979, so two take 3958. A key at
    // 500 ends the first pause, but the second still runs in full to 2479 with "x" already queued:
    // a waiting key does not end a pause, a new press does. A key at 3000 falls into the second
    // pause, which began at 1979.
    const Case cases[] = {
        {"no key: two full pauses", {}, 2 * two_seconds, ""},
        {"a key in the first pause does not shorten the second",
         {after(milliseconds{500}, character_press('x'))}, milliseconds{500} + two_seconds, "x"},
        {"shift alone ends the pause and leaves nothing",
         {after(milliseconds{500}, shift_alone_press())}, milliseconds{500} + two_seconds, ""},
        {"a key in the last pause is left for the menu",
         {after(milliseconds{3000}, character_press('1'))}, milliseconds{3000}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FakeConsole t{c.script};
        clear(t);
        EXPECT_EQ(t.terminal.now, c.ends_at);
        EXPECT_EQ(poll_key(t.con), c.queued);
        EXPECT_EQ(file_bytes("CHAMP.DAT"), all_default_records());
    }
}

TEST(ClearTopTen, MainMenuTakesTheKeyPressedDuringTheLastPause)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", std::string(3 * 60, 'p'));
    // "3" on the menu, then "3" again during the reset's last pause: the menu, drawn
    // afresh, takes it and runs the reset a second time before it waits again.
    FakeConsole t{keys("3", after(milliseconds{3000}, character_press('3')))};
    try {
        run_editor(t.con);
    } catch (const ProgramEnded&) {
    }
    // The key at 3000 ends the first reset. The second has no key to shorten it and runs both
    // pauses: 3000 + 3958 = 6958.
    EXPECT_EQ(t.terminal.now, milliseconds{3000} + 2 * two_seconds);
    EXPECT_EQ(row(t.con, 5), "                               There Are  3  Puzzles.");
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), std::string(3 * 60, 'p'));
    EXPECT_EQ(file_bytes("CHAMP.DAT"), all_default_records());
}

TEST(ClearTopTen, FileFailureEndsTheProgramWithItsMessage)
{
    struct Case {
        const char* what;
        FileCalls calls;
        std::string old_bytes, message_row_1, message_start, bytes_after;
    };
    FileCalls read_only = real_file_calls();
    // The access mode is masked out with O_ACCMODE because it is a small number within the flags,
    // not a bit of its own. Opens for writing fail, while a read-only open goes through to the
    // real call.
    read_only.open = [](const char* name, int flags, mode_t mode) {
        if ((flags & O_ACCMODE) != O_RDONLY) {
            errno = EACCES;
            return -1;
        }
        return ::open(name, flags, mode);
    };
    FileCalls full_after_five = real_file_calls();
    // Record 6 starts at 5 * 26 = 130. Only the starting offset is tested, so this relies on the
    // records being written one by one: a single write of the whole list at offset 0 would pass.
    // The return type is spelled out because -1 and the result of ::pwrite differ in type.
    full_after_five.pwrite = [](int fd, const void* bytes, std::size_t size, off_t offset) -> ssize_t {
        if (offset >= 5 * 26) {
            errno = ENOSPC;
            return -1;
        }
        return ::pwrite(fd, bytes, size, offset);
    };
    FileCalls locked = real_file_calls();
    locked.open = [](const char*, int, mode_t) {
        errno = EAGAIN;
        return -1;
    };
    const std::string old_list(12 * 26, 'o');
    const Case cases[] = {
        // A file that may only be read is still opened; its first write fails, on the
        // screen cleared for the writes.
        {"read-only file", read_only, old_list, "", "Path/File access error in ", old_list},
        // The records written before the failure stay written.
        {"disk full at record 6", full_after_five, "", "", "Disk full in ",
         all_default_records().substr(0, 5 * 26)},
        // A failing open is reported below the first announcement.
        {"held by another program", locked, old_list, "Creating New CHAMP.DAT...",
         "Permission denied in ", old_list},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (!c.old_bytes.empty()) write_file("CHAMP.DAT", c.old_bytes);
        // The key comes at 10000, well after both pauses could have ended at 3958, so it cannot
        // shorten one and is there to answer the error message.
        FakeConsole t{keys(after(milliseconds{10000}, character_press(' ')))};
        {
            RealFileCallsAfterwards restore;
            file_calls() = c.calls;
            EXPECT_THROW(clear(t), ProgramEnded);
        }
        EXPECT_TRUE(t.terminal.ended);
        EXPECT_EQ(row(t.con, 1), c.message_row_1);
        const int message_row = c.message_row_1.empty() ? 2 : 3;
        // rfind with position 0 can match only at the start of the row, so this is a prefix test;
        // the text after "in " is left open.
        EXPECT_EQ(row(t.con, message_row).rfind(c.message_start, 0), 0u) << row(t.con, message_row);
        EXPECT_EQ(row(t.con, message_row + 2), "Hit any key to return to system");
        EXPECT_EQ(file_bytes("CHAMP.DAT"), c.bytes_after);
    }
}
