#pragma once
// A file of fixed-length records in the current directory, as both data files use it:
// opened for one task with the fallbacks the game's files need, read and written one
// whole record at a time, every failure reported with its message to the handler that the
// opening was given, with the place of the caller's task. Each record is written with a
// single write, so a record on disk is whole or absent, and a task that changed the file
// syncs it before closing it, so that what the screen then reports as done is on the disk;
// a task that created the file syncs its folder too, even if it wrote nothing.
// A FIFO or a socket of the file's name is opened without waiting for a partner, and
// refused at its length, which every task asks for before its first record: it holds no
// records.

#include <cerrno>
#include <cstdint>
#include <functional>
#include <ranges>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "data/failure.h"

// The system calls behind the record files. Tests replace entries to make one call fail
// with a chosen error number; the program keeps the real ones.
struct FileCalls {
    std::function<int(const char* name, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, void* bytes, std::size_t size, off_t offset)> pread;
    std::function<ssize_t(int fd, const void* bytes, std::size_t size, off_t offset)> pwrite;
    std::function<int(int fd, off_t* length)> length;
    std::function<int(int fd, off_t length)> truncate;
    std::function<int(int fd)> close;
    // The file's bytes and length to the disk.
    std::function<int(int fd)> sync;
    // The entries of the current directory to the disk.
    std::function<int()> sync_folder;
};

FileCalls& file_calls();
FileCalls real_file_calls();

class RecordFile {
public:
    // Opens `name` for reading and writing, creating it empty when missing; where that is
    // refused, for writing only and then for reading only. A failure to open at all goes to
    // the handler, unless `may_fail`, when the handle comes back closed.
    RecordFile(FailureHandler& on_failure, const char* name, std::size_t record_size, bool may_fail,
               std::source_location where);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&&) = delete;

    bool is_open() const { return fd_ >= 0; }
    off_t length(std::source_location where);
    // Record n (from 1), its bytes beyond the end of the file read as 0x00.
    std::string read(std::int32_t n, std::source_location where);
    // The same into `bytes`, which holds exactly record_size bytes: no memory is taken.
    void read_into(std::int32_t n, std::span<char> bytes, std::source_location where);
    // Writes exactly record_size bytes as record n.
    void write(std::int32_t n, std::string_view bytes, std::source_location where);
    // Ends the file before record n; a failure goes to the handler.
    void cut(std::int32_t n, std::source_location where);
    // The same, but a failure only gives false, with errno.
    bool try_cut(std::int32_t n, std::source_location where);
    // Bulk work: records first to first + count - 1 in one run, the bytes beyond the end of
    // the file read as 0x00; whole records from `first` on in one write, taken back if they
    // go down only in part, as a single record is; and every byte of the file, to its
    // length, whole records or not.
    std::string read_run(std::int32_t first, std::int32_t count, std::source_location where);
    void write_run(std::int32_t first, std::string_view records, std::source_location where);
    std::string read_all(std::source_location where);
    // Puts the file's written bytes on the disk, and the folder's entry for it too when
    // this opening created the file; a failing sync goes to the handler. A file or a
    // folder that cannot be synced (EINVAL) is passed over.
    void sync(std::source_location where);
    // Closes the file; after a write or a cut not yet synced, or when this opening created
    // the file, syncs it first.
    void close(std::source_location where);

    // Closes the file, then reports the failure to the handler: a finding of the data
    // layer's own, with no error number.
    [[noreturn]] void fail_with(std::string_view message, std::source_location where);

private:
    // The failure of a refused call, and the one that every failure ends in.
    [[noreturn]] void fail(int error_number, std::source_location where);
    [[noreturn]] void report(std::string_view message, int error_number, std::source_location where);
    // Reads up to bytes.size() bytes from `at` into `bytes`; gives how many came before the
    // end of the file, or -1 with errno.
    ssize_t read_at(off_t at, std::span<char> bytes);
    off_t offset(std::int32_t n, std::source_location where);
    // Closes the file without syncing it: after a failure, or a task that never closed it.
    void discard();

    FailureHandler& on_failure_;
    std::size_t record_size_;
    int fd_ = -1;
    bool created_ = false;  // this opening made the file
    bool changed_ = false;  // written or cut since it was opened
};

// The record numbers 1 to `count`, in order, as 16-bit numbers. The counting is done in
// int, since a 16-bit counter could never pass a count of 32767.
inline auto record_numbers(std::int16_t count)
{
    return std::views::iota(1, count + 1) |
           std::views::transform([](int n) { return static_cast<std::int16_t>(n); });
}

// One task that reads the whole of a record file and changes nothing: opened as every
// task opens it (so a missing file is created empty), read to its last byte, closed.
std::string read_whole_file(FailureHandler& on_failure, const char* name, std::size_t record_size,
                            std::source_location where);

// The failure's message for a failed file call's error number.
std::string_view file_error_message(int error_number, bool creating);
