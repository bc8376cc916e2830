#include "tool/tool_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/record_file.h"

void ToolIo::end_program(int status)
{
    out.flush();
    err.flush();
    std::exit(status);
}

void ToolFailure::restore_on_failure(off_t length, bool created)
{
    restore_ = true;
    length_ = length;
    created_ = created;
}

int ToolFailure::put_back()
{
    // The data layer closed the file before it reported the failure. A file that is gone
    // already is as the command found it.
    if (created_) return ::unlink(file_name_.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    // Through the data layer's own file calls, so that a test can make the cut fail.
    FileCalls& calls = file_calls();
    const int fd = calls.open(file_name_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) return errno;
    int result = 0;
    do {
        result = calls.truncate(fd, length_);
    } while (result != 0 && errno == EINTR);
    // EINVAL: no file that can be cut, such as /dev/full, which keeps nothing written.
    const int error_number = result == 0 || errno == EINVAL ? 0 : errno;
    calls.close(fd);
    return error_number;
}

void ToolFailure::fail(std::string_view message, int error_number, std::source_location)
{
    const int unrestored = restore_ ? put_back() : 0;
    io_.err << program_name << ": " << file_name_ << ": " << message;
    if (error_number != 0) io_.err << " (" << std::strerror(error_number) << ")";
    io_.err << '\n';
    // The promise that a failure leaves the file as it was is broken then: the user is told
    // what the file holds instead. Each record in it is whole.
    if (unrestored != 0 && created_) {
        io_.err << program_name << ": " << file_name_ << ": the file that the command created could not be removed ("
                << std::strerror(unrestored) << ")\n";
    } else if (unrestored != 0) {
        io_.err << program_name << ": " << file_name_ << ": could not be cut back to the " << length_
                << " bytes it had before the command (" << std::strerror(unrestored)
                << "): the records written before the failure are still in it\n";
    }
    io_.end_program(exit_trouble);
    std::abort();  // end_program never comes back; the call is virtual, so say so here too
}

int report_system_error(ToolIo& io, std::string_view name, int error_number)
{
    io.err << program_name << ": " << name << ": " << std::strerror(error_number) << '\n';
    return exit_trouble;
}

bool data_file_exists(const char* name)
{
    struct stat status {};
    return ::stat(name, &status) == 0;
}

int report_missing(ToolIo& io, std::string_view name) { return report_system_error(io, name, ENOENT); }

std::string counted(std::int64_t n, std::string_view thing)
{
    return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}
