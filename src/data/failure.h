#pragma once
// How the data files report a failure: to a handler that whoever opens a file gives it,
// and that the file keeps for the operations of its task. A handler never returns, so no
// caller of the data files checks for a failure: the editor's handler is the fatal error
// stop, a command-line program's reports the message and exits.
//
// `where` is the place of the task that failed: each data operation takes it as a default
// argument, so that it is the caller's own source line, and hands it on to the operations
// it is made of. `error_number` is the system's reason, the error number of the call that
// was refused, so that a handler can show it without reading the message; it is 0 for the
// layer's own findings (a bad record number, a file too long to count, a write that the
// system took only in part), which have no reason of the system's.

#include <source_location>
#include <string_view>

class FailureHandler {
public:
    virtual ~FailureHandler() = default;
    [[noreturn]] virtual void fail(std::string_view message, int error_number, std::source_location where) = 0;
};
