#include "tool/import_plan.h"

#include <cstdint>

#include "data/puzzle_file.h"
#include "tool/byte_words.h"
#include "tool/csv.h"
#include "tool/puzzle_text.h"

namespace {

// The stored and the accepted records in one buffer, and a hash table of their puzzle
// fields. The file holds at most 32,767 records and the import stops there, so a table of
// 65,536 places never fills beyond half.
class PuzzleIndex {
public:
    // Where a puzzle field was looked for: the number (from 1) of the first record of the
    // buffer that has it, or 0 and the empty place where such a record would go.
    struct Found {
        std::int32_t number;
        std::size_t place;
        std::uint16_t tag;
    };

    explicit PuzzleIndex(const std::string& records) : records_(records), places_(table_size) {}

    Found find(std::string_view puzzle) const
    {
        const std::uint64_t hash = hash_of(puzzle);
        // Each place keeps a few more bits of its puzzle's hash than pick the place, so
        // that the places of other puzzles met on the way are nearly always passed over
        // without comparing their 40 bytes.
        const auto tag = static_cast<std::uint16_t>(hash >> 48);
        for (std::size_t at = hash % table_size;; at = (at + 1) % table_size) {
            const Place& place = places_[at];
            if (place.number == 0) return {0, at, tag};
            if (place.tag == tag && puzzle_of(place.number) == puzzle) return {place.number, at, tag};
        }
    }

    Found find(std::int32_t number) const { return find(puzzle_of(number)); }

    // Keeps record `number` in the empty place that find() gave.
    void add(const Found& found, std::int32_t number)
    {
        places_[found.place] = {found.tag, static_cast<std::int16_t>(number)};
    }

private:
    static constexpr std::size_t table_size = 65536;

    // A hash of the 40 bytes of a puzzle field taken as five machine words: each is mixed
    // in with a multiplication, and the end is stirred so that every bit of every word
    // reaches the low bits that pick the place and the high bits of the tag (the final
    // mix of MurmurHash3). A general hash of the bytes would cost several times as much.
    static std::uint64_t hash_of(std::string_view puzzle)
    {
        static_assert(puzzle_width % 8 == 0);
        std::uint64_t hash = puzzle.size();
        for (std::size_t at = 0; at + 8 <= puzzle.size(); at += 8)
            hash = (hash ^ word_at(puzzle.data() + at)) * 0x9E3779B97F4A7C15;
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCD;
        hash ^= hash >> 33;
        hash *= 0xC4CEB9FE1A85EC53;
        hash ^= hash >> 33;
        return hash;
    }

    // Four bytes a place, so that the table stays small enough for the processor's cache:
    // a record number fits in 16 bits.
    struct Place {
        std::uint16_t tag = 0;
        std::int16_t number = 0;  // 0: empty
    };

    std::string_view puzzle_of(std::int32_t number) const
    {
        return std::string_view(records_).substr(
            static_cast<std::size_t>(number - 1) * puzzle_record_size + category_width, puzzle_width);
    }

    const std::string& records_;
    std::vector<Place> places_;
};

bool is_header(const CsvRecord& record)
{
    const auto named = [](std::string_view field, std::string_view name) {
        if (field.size() != name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = field[i] >= 'A' && field[i] <= 'Z' ? static_cast<char>(field[i] - 'A' + 'a') : field[i];
            if (c != name[i]) return false;
        }
        return true;
    };
    return record.error.empty() && record.fields.size() == 2 && named(record.fields[0], "category") &&
           named(record.fields[1], "puzzle");
}

// The field's bytes as the add screen would store them, or the reason why not.
std::string judge_field(std::string_view utf8, std::string_view what, std::size_t width, TypedText& text)
{
    read_typed_text(utf8, what, text);
    if (!text.refusal.empty()) return text.refusal;
    // A text of spaces alone would be stored as an empty field, which the search cannot find.
    if (text.bytes.find_first_not_of(' ') == std::string::npos) return "the " + std::string(what) + " is empty";
    if (text.bytes.size() > width) {
        return "the " + std::string(what) + " has " + std::to_string(text.bytes.size()) + " characters, at most " +
               std::to_string(width);
    }
    return {};
}

}  // namespace

std::string read_import_header(CsvReader& reader)
{
    CsvRecord record;
    if (reader.next(record) && is_header(record)) return {};
    return "line 1: the first line must be the header category,puzzle";
}

ImportPlan plan_import_lines(CsvReader& reader, std::string_view stored, std::int16_t stored_count)
{
    ImportPlan plan;
    CsvRecord record;
    const std::size_t stored_size = static_cast<std::size_t>(stored_count) * puzzle_record_size;
    std::string& records = plan.records;
    // Room for every record the file may hold and the one line tried beyond them.
    records.reserve((static_cast<std::size_t>(max_puzzle_count) + 1) * puzzle_record_size);
    records.assign(stored.substr(0, stored_size));
    records.resize(stored_size, '\0');
    plan.stored_size = stored_size;
    PuzzleIndex index{records};
    for (std::int32_t n = 1; n <= stored_count; ++n) {
        // A puzzle stored twice keeps its lower number.
        if (const PuzzleIndex::Found found = index.find(n); found.number == 0) index.add(found, n);
    }
    std::vector<std::size_t> line_of_added;
    line_of_added.reserve(static_cast<std::size_t>(max_puzzle_count - stored_count));

    TypedText category;
    TypedText puzzle;
    const auto refuse = [&](std::string reason) { plan.refused.push_back({record.line, std::move(reason)}); };
    while (reader.next(record)) {
        if (!record.error.empty()) {
            refuse(record.error);
            continue;
        }
        if (record.fields.size() == 1 && record.fields[0].empty()) continue;  // an empty line
        if (record.fields.size() != 2) {
            refuse("the line has " + std::to_string(record.fields.size()) +
                   " fields, where a line holds a category and a puzzle");
            continue;
        }
        if (std::string why = judge_field(record.fields[0], "category", category_width, category); !why.empty()) {
            refuse(std::move(why));
            continue;
        }
        if (std::string why = judge_field(record.fields[1], "puzzle", puzzle_width, puzzle); !why.empty()) {
            refuse(std::move(why));
            continue;
        }
        // The padded puzzle field is compared, as the add screen compares it.
        const std::size_t at = records.size();
        records += category.bytes;
        records.append(category_width - category.bytes.size(), ' ');
        records += puzzle.bytes;
        records.append(puzzle_width - puzzle.bytes.size(), ' ');
        const std::string_view padded_puzzle = std::string_view(records).substr(at + category_width, puzzle_width);
        const PuzzleIndex::Found found = index.find(padded_puzzle);
        const std::int32_t same = found.number;
        const std::int32_t number = stored_count + plan.added + 1;
        if (same != 0 || number > max_puzzle_count) {
            records.resize(at);
            if (same > stored_count) {
                refuse("repeats line " + std::to_string(line_of_added[static_cast<std::size_t>(same - stored_count - 1)]));
            } else if (same != 0) {
                refuse("already stored as puzzle " + std::to_string(same));
            } else {
                refuse("the puzzle file is full: " + std::to_string(max_puzzle_count) + " puzzles");
            }
            continue;
        }
        index.add(found, number);
        line_of_added.push_back(record.line);
        ++plan.added;
    }
    return plan;
}
