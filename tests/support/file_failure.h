#pragma once
// Making the data files' system calls fail in tests, and a failure handler that reports
// what the data files said: the message, the error number and the place they named.

#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <string_view>

#include "data/failure.h"
#include "data/record_file.h"

// Puts the real file calls back after a test that replaced some of them.
struct RealFileCallsAfterwards {
    RealFileCallsAfterwards() = default;
    ~RealFileCallsAfterwards() { file_calls() = real_file_calls(); }
    RealFileCallsAfterwards(const RealFileCallsAfterwards&) = delete;
    RealFileCallsAfterwards& operator=(const RealFileCallsAfterwards&) = delete;
};

// A failure as the data files reported it, thrown so that the task stops there, as the
// program stops.
struct ReportedFailure {
    std::string message;
    std::source_location where;
    int error_number = 0;
};

struct ThrowingFailureHandler final : FailureHandler {
    int failures = 0;
    [[noreturn]] void fail(std::string_view message, int error_number, std::source_location where) override
    {
        ++failures;
        throw ReportedFailure{std::string(message), where, error_number};
    }
};

// Runs `task` with a handler that stops it at the first failure; gives the failure's
// message, or "(no failure)".
template <typename Task>
std::string failure_message_of(Task task)
{
    ThrowingFailureHandler on_failure;
    try {
        task(on_failure);
    } catch (const ReportedFailure& failure) {
        return failure.message;
    }
    return "(no failure)";
}
