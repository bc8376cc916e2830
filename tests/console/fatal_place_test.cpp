// The place that the fatal error stop names is the screen's own source line that did the
// failing task, never a line of the data files.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "support/file_failure.h"
#include "support/screen_helpers.h"

namespace {

using std::chrono::milliseconds;

struct Task {
    const char* what;
    std::function<void(FileCalls&)> fail;
    Screen (*run)(EditorState&, Console&);
    Script keys;
    std::string message, file;
};

void fail_length(FileCalls& calls) { calls.length = [](int, off_t*) { return errno = EIO, -1; }; }
void fail_read(FileCalls& calls)
{
    calls.pread = [](int, void*, std::size_t, off_t) -> ssize_t { return errno = EIO, -1; };
}
void fail_write(FileCalls& calls)
{
    calls.pwrite = [](int, const void*, std::size_t, off_t) -> ssize_t { return errno = ENOSPC, -1; };
}

// Runs the task on a console whose script ends with the key that ends the stop; gives
// the stop's message line as it stayed readable after the program ended.
std::string last_words_of(const Task& task)
{
    Script script = task.keys;
    TempDir dir;
    write_file("TORNAVEX.DAT", record("A", "ONE"));
    script.push_back(after(milliseconds{1000}, character_press('k')));
    FakeConsole t{script};
    EditorState state;
    state.puzzle_count = 1;
    state.current_number = 1;
    RealFileCallsAfterwards restore;
    task.fail(file_calls());
    run_screen(task.run, state, t);
    EXPECT_TRUE(t.terminal.ended);
    return t.terminal.last_words;
}

// Start-up as a screen, so that it runs like the others.
Screen start_up_screen(EditorState& state, Console& con)
{
    start_up(state, con);
    return Screen::MainMenu;
}

}  // namespace

TEST(FatalPlace, EachTaskNamesItsOwnScreenAndLine)
{
    const std::string one = record("A", "ONE");
    const Task tasks[] = {
        {"start-up's count", fail_length, start_up_screen, {}, "Path/File access error", "main_menu.cpp"},
        {"the add screen's append", fail_write, add_puzzle_screen, keys("b", key_enter, "two", key_enter),
         "Disk full", "add_puzzle.cpp"},
        {"locating a puzzle", fail_read, locate_puzzle_screen, keys("1", key_enter), "Path/File access error",
         "edit_menu.cpp"},
        {"saving the EDIT screen", fail_write, edit_puzzle_screen, keys("4"), "Disk full", "edit_menu.cpp"},
    };
    const std::regex stop_line{R"((.*) in ([a-z_]+\.cpp) line ([0-9]+))"};
    std::set<std::pair<std::string, int>> places;
    for (const Task& task : tasks) {
        SCOPED_TRACE(task.what);
        const std::string words = last_words_of(task);
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(words, parts, stop_line)) << words;
        EXPECT_EQ(parts[1], task.message);
        EXPECT_EQ(parts[2], task.file);
        places.emplace(parts[2], std::stoi(parts[3]));
    }
    // Two tasks of one screen file name two lines of it.
    EXPECT_EQ(places.size(), std::size(tasks));
}
