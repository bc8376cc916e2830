#pragma once
// Making the data files' system calls fail in tests, and reading the message that the
// fatal error stop then shows.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "data/record_file.h"
#include "fake_terminal.h"

// Puts the real file calls back after a test that made one of them fail.
struct FailingCalls {
    FailingCalls() = default;
    ~FailingCalls() { file_calls() = real_file_calls(); }
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;
};

// Runs `task` on a console whose next key ends the fatal stop; gives the message the
// stop showed, without the place it names, or "(no fatal stop)".
template <typename Task>
std::string fatal_message_of(Task task)
{
    FakeConsole t{keys(after(std::chrono::seconds{1}, character_press('k')))};
    try {
        task(t.con);
    } catch (const ProgramEnded&) {
        EXPECT_TRUE(t.terminal.ended);
        const std::string& words = t.terminal.last_words;
        return words.substr(0, words.find(" in "));
    }
    return "(no fatal stop)";
}
