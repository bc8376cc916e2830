#pragma once
// What an import adds: each CSV line judged as the add screen judges a typed puzzle, and
// the records to append, decided before the file is written. Duplicates are found through
// a hash of the stored and the accepted puzzle fields, so a line costs the same whatever
// the size of the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ImportRefusal {
    std::size_t line;
    std::string reason;  // "the puzzle has 43 characters, at most 40"
};

struct ImportPlan {
    std::int32_t added = 0;
    std::vector<ImportRefusal> refused;  // in input order

    // The accepted records, 60 bytes each, in input order.
    std::string_view new_records() const { return std::string_view(records).substr(stored_size); }

    // The stored records and after them the accepted ones, in one buffer.
    std::string records;
    std::size_t stored_size = 0;
};

class CsvReader;

// Reads the first record of `reader`: empty, or why the input cannot be imported at all,
// its first line not being the header `category,puzzle`.
std::string read_import_header(CsvReader& reader);

// The lines that `reader` gives after the header it has read. `stored` is the file's
// records as read, `stored_count` of 60 bytes each (a short last record filled with NUL
// bytes); the new records are numbered from stored_count + 1 up to the puzzle limit.
ImportPlan plan_import_lines(CsvReader& reader, std::string_view stored, std::int16_t stored_count);
