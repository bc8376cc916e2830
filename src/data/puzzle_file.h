#pragma once
// TORNAVEX.DAT: a flat file of 60-byte puzzle records, numbered from 1, without header.
// A record is its category field (20 bytes) and its puzzle field (40 bytes), each text
// left-justified and padded with spaces. The file is opened for one task and closed at
// its end; nothing of it is cached. A failure goes to the handler that the opening was
// given, with the place of the caller's task: every operation takes that place as a
// default argument.

#include <array>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "data/record_file.h"

inline constexpr const char* puzzle_file_name = "TORNAVEX.DAT";
inline constexpr std::size_t category_width = 20;
inline constexpr std::size_t puzzle_width = 40;
inline constexpr std::size_t puzzle_record_size = category_width + puzzle_width;
inline constexpr std::int16_t max_puzzle_count = 32767;

struct PuzzleRecord {
    std::string category;  // exactly 20 bytes, as stored
    std::string puzzle;    // exactly 40 bytes, as stored
};

// One record as stored, held in place: reading it takes no memory. The fields are views
// into the record's own bytes.
struct StoredPuzzle {
    std::array<char, puzzle_record_size> bytes{};
    std::string_view category() const { return {bytes.data(), category_width}; }
    std::string_view puzzle() const { return {bytes.data() + category_width, puzzle_width}; }
};

class PuzzleFile {
public:
    explicit PuzzleFile(RecordFile file) : file_(std::move(file)) {}
    RecordFile& records() { return file_; }
    bool is_open() const { return file_.is_open(); }

private:
    RecordFile file_;
};

// Opens TORNAVEX.DAT, creating it empty when missing; never changes an existing file.
PuzzleFile open_puzzle_file(FailureHandler& on_failure,
                            std::source_location where = std::source_location::current());
// The same, but a failing open hands back a closed file instead of reporting a failure.
PuzzleFile try_open_puzzle_file(FailureHandler& on_failure,
                                std::source_location where = std::source_location::current());
// The number of records: the length / 60, to the nearest whole number, a half to the even
// one. A file too long for a 16-bit count is a failure rather than be shown in part.
std::int16_t count_records(PuzzleFile& file, std::source_location where = std::source_location::current());
PuzzleRecord read_record(PuzzleFile& file, std::int16_t n,
                         std::source_location where = std::source_location::current());
// The same into a record held by the caller, for reads in a loop.
void read_stored(PuzzleFile& file, std::int16_t n, StoredPuzzle& stored,
                 std::source_location where = std::source_location::current());
void write_record(PuzzleFile& file, std::int16_t n, std::string_view category, std::string_view puzzle,
                  std::source_location where = std::source_location::current());
void cut_at_record(PuzzleFile& file, std::int16_t n,
                   std::source_location where = std::source_location::current());
// Closes the file; one that the task changed is synced to the disk first.
void close_puzzle_file(PuzzleFile& file, std::source_location where = std::source_location::current());

// The bulk work of the command-line tool.
// Every record that count_records counts, count * 60 bytes in one read: a short last
// record that the count takes in reads with NUL bytes, as read_record reads it.
struct AllPuzzles {
    std::int16_t count = 0;
    std::string records;
};
AllPuzzles read_all_records(PuzzleFile& file, std::source_location where = std::source_location::current());
// The same as one task: the file opened, counted, read and closed.
AllPuzzles read_all_puzzles(FailureHandler& on_failure,
                            std::source_location where = std::source_location::current());
// The file's bytes as stored, to its last one, as one task.
std::string read_puzzle_bytes(FailureHandler& on_failure,
                              std::source_location where = std::source_location::current());
// The length in bytes of the open file.
off_t puzzle_file_length(PuzzleFile& file, std::source_location where = std::source_location::current());
// Writes `records`, whole 60-byte records, as record `first` on, in runs of
// records_per_write; a run that goes down only in part is taken back, as a single record
// is, and the runs before it stay.
void write_records(PuzzleFile& file, std::int32_t first, std::string_view records,
                   std::source_location where = std::source_location::current());
// Few calls for a large import, and more than one for a failure in the middle to show in
// the tests.
inline constexpr std::int32_t records_per_write = 1024;

// Deletes record n of the open file and gives the new count: the file is counted afresh,
// the last record is copied over record n, and the file is cut after the record before
// the last, so every other record keeps its number. The copy is synced before the cut:
// a stop between the two leaves the last puzzle twice, never one puzzle lost; a power cut
// during the cut may also leave the last record zeroed in its place (see
// finish_cut_short_delete). A cut that fails stops the task with the last puzzle twice.
// A number
// above the fresh count (the file was shortened by another program since the number was
// checked) leaves the file untouched, since the copy would land past the end and the cut
// would then take a puzzle with it.
std::int16_t delete_record(PuzzleFile& file, std::int16_t n,
                           std::source_location where = std::source_location::current());

// Finishes a delete that a power cut stopped during its cut. The file system zeroes the
// end of the block the cut falls in and may put that on the disk before the new length:
// the file then ends with a record whose first bytes, at least up to the next multiple of
// 512 bytes in the file, are 0x00, while its puzzle is already in the deleted one's
// place. No add, edit or import writes a 0x00 byte, so such a last record is cut off and
// the file synced; gives whether it was. A file that may not be cut is left as it is.
bool finish_cut_short_delete(PuzzleFile& file, std::source_location where = std::source_location::current());

// The puzzle count from a length in bytes, rounded as count_records rounds it; may pass
// 32767.
std::int64_t records_in_length(std::int64_t length);
