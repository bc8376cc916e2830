#include "data/puzzle_file.h"

#include <algorithm>
#include <span>

#include "data/text.h"

PuzzleFile open_puzzle_file(FailureHandler& on_failure, std::source_location where)
{
    return PuzzleFile{RecordFile{on_failure, puzzle_file_name, puzzle_record_size, false, where}};
}

PuzzleFile try_open_puzzle_file(FailureHandler& on_failure, std::source_location where)
{
    return PuzzleFile{RecordFile{on_failure, puzzle_file_name, puzzle_record_size, true, where}};
}

std::int64_t records_in_length(std::int64_t length)
{
    const std::int64_t whole = length / 60;
    const std::int64_t rest = length % 60;
    if (rest < 30) return whole;
    if (rest > 30) return whole + 1;
    return whole % 2 == 0 ? whole : whole + 1;
}

std::int16_t count_records(PuzzleFile& file, std::source_location where)
{
    const std::int64_t count = records_in_length(file.records().length(where));
    if (count > max_puzzle_count) {
        // Shown in part, the file could lose the puzzles beyond the count at the next
        // deletion; it is left untouched instead.
        file.records().fail_with("Too many puzzles (more than 32767)", where);
    }
    return static_cast<std::int16_t>(count);
}

PuzzleRecord read_record(PuzzleFile& file, std::int16_t n, std::source_location where)
{
    StoredPuzzle stored;
    read_stored(file, n, stored, where);
    return PuzzleRecord{std::string(stored.category()), std::string(stored.puzzle())};
}

void read_stored(PuzzleFile& file, std::int16_t n, StoredPuzzle& stored, std::source_location where)
{
    file.records().read_into(n, stored.bytes, where);
}

void write_record(PuzzleFile& file, std::int16_t n, std::string_view category, std::string_view puzzle,
                  std::source_location where)
{
    file.records().write(n, left_justify(category, category_width) + left_justify(puzzle, puzzle_width), where);
}

void cut_at_record(PuzzleFile& file, std::int16_t n, std::source_location where)
{
    file.records().cut(n, where);
}

void close_puzzle_file(PuzzleFile& file, std::source_location where) { file.records().close(where); }

std::int16_t delete_record(PuzzleFile& file, std::int16_t n, std::source_location where)
{
    const std::int16_t count = count_records(file, where);
    if (n > count) return count;
    const PuzzleRecord last = read_record(file, count, where);
    write_record(file, n, last.category, last.puzzle, where);
    // The copy is on the disk before the cut begins: the file system may put the zeroed
    // end of the last record on the disk ahead of the new length, and then the copy is
    // the only one left of that puzzle.
    file.records().sync(where);
    cut_at_record(file, count, where);
    return count_records(file, where);
}

namespace {

// The bytes from the start of record `count` that a cut before it zeroes, whatever the
// file system's block size: those up to the next multiple of 512 bytes in the file, or
// the whole record if that comes first.
std::size_t zeroed_by_cut(std::int64_t count)
{
    constexpr std::int64_t sector = 512;
    const std::int64_t at = (count - 1) * static_cast<std::int64_t>(puzzle_record_size);
    return static_cast<std::size_t>(std::min<std::int64_t>(puzzle_record_size, sector - at % sector));
}

}  // namespace

bool finish_cut_short_delete(PuzzleFile& file, std::source_location where)
{
    const std::int64_t length = file.records().length(where);
    // The length as it stood before the cut: whole records only.
    if (length == 0 || length % static_cast<std::int64_t>(puzzle_record_size) != 0) return false;
    const std::int64_t count = length / static_cast<std::int64_t>(puzzle_record_size);
    if (count > max_puzzle_count) return false;
    StoredPuzzle last;
    read_stored(file, static_cast<std::int16_t>(count), last, where);
    const auto zeroed = std::span(last.bytes).first(zeroed_by_cut(count));
    if (std::ranges::any_of(zeroed, [](char byte) { return byte != '\0'; })) return false;
    // A file that may not be cut is left as it is; the blank record stays in the count.
    if (!file.records().try_cut(static_cast<std::int32_t>(count), where)) return false;
    file.records().sync(where);
    return true;
}

AllPuzzles read_all_records(PuzzleFile& file, std::source_location where)
{
    AllPuzzles all;
    all.count = count_records(file, where);
    if (all.count > 0) all.records = file.records().read_run(1, all.count, where);
    return all;
}

AllPuzzles read_all_puzzles(FailureHandler& on_failure, std::source_location where)
{
    PuzzleFile file = open_puzzle_file(on_failure, where);
    AllPuzzles all = read_all_records(file, where);
    close_puzzle_file(file, where);
    return all;
}

std::string read_puzzle_bytes(FailureHandler& on_failure, std::source_location where)
{
    return read_whole_file(on_failure, puzzle_file_name, puzzle_record_size, where);
}

off_t puzzle_file_length(PuzzleFile& file, std::source_location where) { return file.records().length(where); }

void write_records(PuzzleFile& file, std::int32_t first, std::string_view records, std::source_location where)
{
    constexpr std::size_t run_size = static_cast<std::size_t>(records_per_write) * puzzle_record_size;
    for (std::size_t at = 0; at < records.size(); at += run_size) {
        const auto n = first + static_cast<std::int32_t>(at / puzzle_record_size);
        file.records().write_run(n, records.substr(at, std::min(run_size, records.size() - at)), where);
    }
}
