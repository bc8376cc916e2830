#include "data/record_file.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Calls interrupted by a signal are repeated; any other outcome is the call's own.
template <typename Call>
auto retry(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

bool refused_access(int error_number)
{
    return error_number == EACCES || error_number == EPERM || error_number == EROFS;
}

}  // namespace

FileCalls real_file_calls()
{
    return FileCalls{
        [](const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); },
        [](int fd, void* bytes, std::size_t size, off_t offset) { return ::pread(fd, bytes, size, offset); },
        [](int fd, const void* bytes, std::size_t size, off_t offset) {
            return ::pwrite(fd, bytes, size, offset);
        },
        [](int fd, off_t* length) {
            struct stat status {};
            const int result = ::fstat(fd, &status);
            if (result != 0) return result;
            // A FIFO or a socket has no place to read or write a record at.
            if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return errno = ESPIPE, -1;
            *length = status.st_size;
            return 0;
        },
        [](int fd, off_t length) { return ::ftruncate(fd, length); },
        [](int fd) { return ::close(fd); },
        [](int fd) { return ::fsync(fd); },
        [] {
            const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) return -1;
            const int result = ::fsync(folder);
            const int error_number = errno;
            ::close(folder);
            errno = error_number;
            return result;
        },
    };
}

FileCalls& file_calls()
{
    static FileCalls calls = real_file_calls();
    return calls;
}

std::string_view file_error_message(int error_number, bool creating)
{
    switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        // A directory without room for the new file's entry, or a disk without room for
        // the record.
        return creating ? "Too many files" : "Disk full";
    case EMFILE:
    case ENFILE:
        return "Too many files";
    case EAGAIN:
    case ETXTBSY:
    case EBUSY:
        return "Permission denied";
    default:
        return "Path/File access error";
    }
}

RecordFile::RecordFile(FailureHandler& on_failure, const char* name, std::size_t record_size, bool may_fail,
                       std::source_location where)
    : on_failure_(on_failure), record_size_(record_size)
{
    auto& calls = file_calls();
    // Never waiting: a FIFO opened for writing only or for reading only would wait for a
    // partner. On a plain file and on a device such as /dev/null the flag changes nothing.
    const auto try_open = [&](int flags) {
        return retry([&] { return calls.open(name, flags | O_CLOEXEC | O_NONBLOCK, 0666); });
    };
    fd_ = try_open(O_RDWR);
    // A missing file is created, and known to be new, so that its folder entry is synced
    // with its first record. One made by another program meanwhile is simply opened.
    if (fd_ < 0 && errno == ENOENT) {
        fd_ = try_open(O_RDWR | O_CREAT | O_EXCL);
        created_ = fd_ >= 0;
        if (fd_ < 0 && errno == EEXIST) fd_ = try_open(O_RDWR | O_CREAT);
    }
    // A file that may not be written is still opened, for writing only or else for reading
    // only; its first write then fails.
    if (fd_ < 0 && refused_access(errno)) fd_ = try_open(O_WRONLY);
    if (fd_ < 0 && refused_access(errno)) fd_ = try_open(O_RDONLY);
    if (fd_ < 0) {
        if (may_fail) return;
        // Only a missing file is created, so ENOSPC here means no room for its entry.
        const int error_number = errno;
        on_failure_.fail(file_error_message(error_number, true), error_number, where);
    }
}

RecordFile::~RecordFile() { discard(); }

RecordFile::RecordFile(RecordFile&& other) noexcept
    : on_failure_(other.on_failure_),
      record_size_(other.record_size_),
      fd_(other.fd_),
      created_(other.created_),
      changed_(other.changed_)
{
    other.fd_ = -1;
}

void RecordFile::fail(int error_number, std::source_location where)
{
    report(file_error_message(error_number, false), error_number, where);
}

void RecordFile::fail_with(std::string_view message, std::source_location where) { report(message, 0, where); }

void RecordFile::report(std::string_view message, int error_number, std::source_location where)
{
    discard();
    on_failure_.fail(message, error_number, where);
    std::abort();  // a handler never comes back; the call is virtual, so say so here too
}

off_t RecordFile::offset(std::int32_t n, std::source_location where)
{
    if (n < 1) fail_with("Bad record number", where);
    return static_cast<off_t>(n - 1) * static_cast<off_t>(record_size_);
}

off_t RecordFile::length(std::source_location where)
{
    off_t bytes = 0;
    if (retry([&] { return file_calls().length(fd_, &bytes); }) != 0) fail(errno, where);
    return bytes;
}

ssize_t RecordFile::read_at(off_t at, std::span<char> bytes)
{
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t result = retry(
            [&] { return file_calls().pread(fd_, bytes.data() + got, bytes.size() - got, at + got); });
        if (result < 0) return result;
        if (result == 0) break;  // the end of the file: the rest stays as it was
        got += static_cast<std::size_t>(result);
    }
    return static_cast<ssize_t>(got);
}

std::string RecordFile::read(std::int32_t n, std::source_location where)
{
    std::string bytes(record_size_, '\0');
    read_into(n, bytes, where);
    return bytes;
}

void RecordFile::read_into(std::int32_t n, std::span<char> bytes, std::source_location where)
{
    const off_t at = offset(n, where);
    // Bytes beyond the end of the file are 0x00.
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (read_at(at, bytes) < 0) fail(errno, where);
}

void RecordFile::write(std::int32_t n, std::string_view bytes, std::source_location where)
{
    const off_t at = offset(n, where);
    const off_t old_length = length(where);
    // What the file holds where the record goes, to put back if the record goes down only
    // in part. A file opened for writing only cannot give it, and is written without.
    std::string old_bytes;
    if (at < old_length) {
        old_bytes.resize(static_cast<std::size_t>(std::min<off_t>(old_length - at, off_t(bytes.size()))));
        const ssize_t got = read_at(at, old_bytes);
        old_bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    }
    changed_ = true;
    const ssize_t result =
        retry([&] { return file_calls().pwrite(fd_, bytes.data(), bytes.size(), at); });
    if (result == static_cast<ssize_t>(bytes.size())) return;
    // A write that went down only in part was refused no call: the disk is taken to be
    // full, a finding of the layer's own, with no reason of the system's.
    const int error_number = result < 0 ? errno : 0;
    if (result > 0) {
        // A record that went down only in part is taken back, so the file holds no broken
        // record that was not there before: the old bytes go back over the part written
        // (its room on the disk is taken already, so they fit), and what the write added
        // past the old end is cut off.
        const auto written = static_cast<std::size_t>(result);
        const std::size_t restore = std::min(written, old_bytes.size());
        if (restore > 0) retry([&] { return file_calls().pwrite(fd_, old_bytes.data(), restore, at); });
        if (at + result > old_length) retry([&] { return file_calls().truncate(fd_, old_length); });
    }
    report(file_error_message(error_number == 0 ? ENOSPC : error_number, false), error_number, where);
}

std::string RecordFile::read_run(std::int32_t first, std::int32_t count, std::source_location where)
{
    const off_t at = offset(first, where);
    std::string bytes(static_cast<std::size_t>(count) * record_size_, '\0');
    if (read_at(at, bytes) < 0) fail(errno, where);
    return bytes;
}

void RecordFile::write_run(std::int32_t first, std::string_view records, std::source_location where)
{
    assert(records.size() % record_size_ == 0);
    write(first, records, where);
}

std::string RecordFile::read_all(std::source_location where)
{
    // A file cut short meanwhile by another program reads as 0x00 past its new end.
    std::string bytes(static_cast<std::size_t>(length(where)), '\0');
    if (read_at(0, bytes) < 0) fail(errno, where);
    return bytes;
}

std::string read_whole_file(FailureHandler& on_failure, const char* name, std::size_t record_size,
                            std::source_location where)
{
    RecordFile file{on_failure, name, record_size, false, where};
    std::string bytes = file.read_all(where);
    file.close(where);
    return bytes;
}

void RecordFile::sync(std::source_location where)
{
    changed_ = false;
    // EINVAL: a file that cannot be synced, such as /dev/null, which keeps nothing on a
    // disk.
    if (retry([&] { return file_calls().sync(fd_); }) != 0 && errno != EINVAL) fail(errno, where);
    // The first sync of a new file, and the only one of its folder: the file's name must
    // survive a power cut as well as its bytes. EINVAL again: a folder on a file system
    // that does not sync folders.
    if (created_ && retry([&] { return file_calls().sync_folder(); }) != 0 && errno != EINVAL) fail(errno, where);
    created_ = false;
}

void RecordFile::cut(std::int32_t n, std::source_location where)
{
    if (!try_cut(n, where)) fail(errno, where);
}

bool RecordFile::try_cut(std::int32_t n, std::source_location where)
{
    const off_t at = offset(n, where);
    changed_ = true;
    return retry([&] { return file_calls().truncate(fd_, at); }) == 0;
}

void RecordFile::close(std::source_location where)
{
    if (fd_ < 0) return;
    // A file made by this opening goes to the disk with its name even when nothing was
    // written: a later task that adds a record syncs only the file, and a new name is
    // on the disk only once its folder is.
    if (changed_ || created_) sync(where);
    discard();
}

void RecordFile::discard()
{
    if (fd_ < 0) return;
    file_calls().close(fd_);
    fd_ = -1;
}
