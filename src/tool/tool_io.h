#pragma once
// What every command of tornavex-puzzles shares: the program's name, the exit statuses,
// where the text goes, and the handler that ends a command on a failure of a data file.
// Data goes to `out`, messages to `err`.

#include <cstdint>
#include <ostream>
#include <source_location>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "data/failure.h"

inline constexpr std::string_view program_name = "tornavex-puzzles";

inline constexpr int exit_done = 0;
// find matched nothing, check found a fault, import refused a line.
inline constexpr int exit_found_wanting = 1;
// A usage error, or a file that could not be read or written.
inline constexpr int exit_trouble = 2;

// Where a command's text goes, and how the program ends when a failure stops a command.
class ToolIo {
public:
    ToolIo(std::ostream& out_stream, std::ostream& err_stream) : out(out_stream), err(err_stream) {}
    virtual ~ToolIo() = default;
    ToolIo(const ToolIo&) = delete;
    ToolIo& operator=(const ToolIo&) = delete;

    // Flushes both streams and exits with `status`.
    [[noreturn]] virtual void end_program(int status);

    std::ostream& out;
    std::ostream& err;
};

// The tool's handler of the data layer's failures on one file: it puts back what the
// command changed, says which file, the editor's message and the system's reason when the
// system gave one ("TORNAVEX.DAT: Disk full (No space left on device)"), and ends the
// program with status 2. A file that cannot be put back is named on a line of its own.
class ToolFailure final : public FailureHandler {
public:
    ToolFailure(ToolIo& io, std::string file_name) : io_(io), file_name_(std::move(file_name)) {}

    // From here on a failure cuts the file back to `length`, or removes it when the command
    // created it.
    void restore_on_failure(off_t length, bool created);

    [[noreturn]] void fail(std::string_view message, int error_number, std::source_location where) override;

private:
    // Gives the error number of a putting back that failed, or 0.
    int put_back();

    ToolIo& io_;
    std::string file_name_;
    bool restore_ = false;
    bool created_ = false;
    off_t length_ = 0;
};

// "tornavex-puzzles: NAME: the system's reason"; gives exit_trouble.
int report_system_error(ToolIo& io, std::string_view name, int error_number);

// Only an import creates the puzzle file: the other commands ask first, and report a
// missing file as the system would.
bool data_file_exists(const char* name);
int report_missing(ToolIo& io, std::string_view name);

// "1 puzzle", "3 lines".
std::string counted(std::int64_t n, std::string_view thing);
