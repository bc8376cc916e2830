#pragma once
// The commands of tornavex-puzzles, on TORNAVEX.DAT and CHAMP.DAT of the current
// directory. Each opens, counts, reads or writes and closes a file as the editor does, so
// the editor may run on the same files; nothing is kept between commands. Data goes to
// `out`, messages to `err`. A command gives its exit status; a file failure ends the
// program from inside the data layer's failure handler, with status 2, after the file is
// put back as it was before the command.

#include <cstdint>
#include <optional>
#include <ostream>
#include <source_location>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "data/failure.h"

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
// command changed, says which file, the editor's message and the system's reason
// ("TORNAVEX.DAT: Disk full (No space left on device)"), and ends the program with status 2.
class ToolFailure final : public FailureHandler {
public:
    ToolFailure(ToolIo& io, std::string file_name) : io_(io), file_name_(std::move(file_name)) {}

    // From here on a failure cuts the file back to `length`, or removes it when the command
    // created it.
    void restore_on_failure(off_t length, bool created);

    [[noreturn]] void fail(std::string_view message, std::source_location where) override;

private:
    ToolIo& io_;
    std::string file_name_;
    bool restore_ = false;
    bool created_ = false;
    off_t length_ = 0;
};

int list_puzzles(ToolIo& io, std::optional<std::int32_t> first, std::optional<std::int32_t> last);
int find_puzzles(ToolIo& io, std::string_view text);
// To standard output when `file` is empty or "-".
int export_puzzles(ToolIo& io, const std::string& file);
// From standard input when `file` is "-".
int import_puzzles(ToolIo& io, const std::string& file, bool dry_run);
int check_files(ToolIo& io);
int show_champions(ToolIo& io);

// The bytes of a puzzle and a field matched in any case: a to z, and the accented letters
// of code page 437 that have a capital there too, are taken as their capitals.
std::string folded_case(std::string_view bytes);
