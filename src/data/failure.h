#pragma once
// How the data files report a failure: to a handler that whoever opens a file gives it,
// and that the file keeps for the operations of its task. A handler never returns, so no
// caller of the data files checks for a failure: the editor's handler is the fatal error
// stop, a command-line program's reports the message and exits.
//
// `where` is the place of the task that failed: each data operation takes it as a default
// argument, so that it is the caller's own source line, and hands it on to the operations
// it is made of.

#include <source_location>
#include <string_view>

class FailureHandler {
public:
    virtual ~FailureHandler() = default;
    [[noreturn]] virtual void fail(std::string_view message, std::source_location where) = 0;
};
