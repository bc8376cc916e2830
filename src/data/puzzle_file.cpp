#include "data/puzzle_file.h"

#include "console/console.h"

std::string left_justify(std::string_view text, std::size_t width)
{
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

std::string right_justify(std::string_view text, std::size_t width)
{
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

PuzzleFile open_puzzle_file(Console& con)
{
    return PuzzleFile{RecordFile{con, puzzle_file_name, puzzle_record_size}};
}

PuzzleFile try_open_puzzle_file(Console& con)
{
    return PuzzleFile{RecordFile{con, puzzle_file_name, puzzle_record_size, true}};
}

std::int64_t records_in_length(std::int64_t length)
{
    const std::int64_t whole = length / 60;
    const std::int64_t rest = length % 60;
    if (rest < 30) return whole;
    if (rest > 30) return whole + 1;
    return whole % 2 == 0 ? whole : whole + 1;
}

std::int16_t count_records(PuzzleFile& file)
{
    const std::int64_t count = records_in_length(file.records().length());
    if (count > max_puzzle_count) {
        // Shown in part, the file could lose the puzzles beyond the count at the next
        // deletion; it is left untouched instead.
        file.records().fail_with("Too many puzzles (more than 32767)");
    }
    return static_cast<std::int16_t>(count);
}

PuzzleRecord read_record(PuzzleFile& file, std::int16_t n)
{
    const std::string bytes = file.records().read(n);
    return PuzzleRecord{bytes.substr(0, category_width), bytes.substr(category_width)};
}

void write_record(PuzzleFile& file, std::int16_t n, std::string_view category,
                  std::string_view puzzle)
{
    file.records().write(n, left_justify(category, category_width) + left_justify(puzzle, puzzle_width));
}

void cut_at_record(PuzzleFile& file, std::int16_t n) { file.records().cut(n); }

void close_puzzle_file(PuzzleFile& file) { file.records().close(); }

std::int16_t delete_record(PuzzleFile& file, std::int16_t n)
{
    const std::int16_t count = count_records(file);
    if (n > count) return count;
    const PuzzleRecord last = read_record(file, count);
    write_record(file, n, last.category, last.puzzle);
    cut_at_record(file, count);
    return count_records(file);
}
