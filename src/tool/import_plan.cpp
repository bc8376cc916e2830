#include "tool/import_plan.h"

#include <functional>

#include "data/puzzle_file.h"
#include "tool/csv.h"
#include "tool/puzzle_text.h"

namespace {

// The stored and the accepted records in one buffer, and a hash table of their puzzle
// fields. The file holds at most 32,767 records and the import stops there, so a table of
// 65,536 places never fills beyond half.
class PuzzleIndex {
public:
    explicit PuzzleIndex(const std::string& records) : records_(records), places_(table_size, 0) {}

    // The place of the table that holds the number (from 1) of the first record of the
    // buffer with this puzzle field, or the empty place (0) where such a record would go.
    std::int32_t& place_of(std::string_view puzzle)
    {
        for (std::size_t place = start(puzzle);; place = (place + 1) % table_size) {
            std::int32_t& number = places_[place];
            if (number == 0 || puzzle_of(number) == puzzle) return number;
        }
    }

    std::int32_t& place_of(std::int32_t number) { return place_of(puzzle_of(number)); }

private:
    static constexpr std::size_t table_size = 65536;

    static std::size_t start(std::string_view puzzle) { return std::hash<std::string_view>{}(puzzle) % table_size; }

    std::string_view puzzle_of(std::int32_t number) const
    {
        return std::string_view(records_).substr(
            static_cast<std::size_t>(number - 1) * puzzle_record_size + category_width, puzzle_width);
    }

    const std::string& records_;
    std::vector<std::int32_t> places_;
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
    if (without_padding(text.bytes).empty()) return "the " + std::string(what) + " is empty";
    if (text.bytes.size() > width) {
        return "the " + std::string(what) + " has " + std::to_string(text.bytes.size()) + " characters, at most " +
               std::to_string(width);
    }
    return {};
}

}  // namespace

std::string import_header_error(std::string_view csv)
{
    CsvReader reader{csv};
    CsvRecord record;
    if (reader.next(record) && is_header(record)) return {};
    return "line 1: the first line must be the header category,puzzle";
}

ImportPlan plan_import(std::string_view csv, std::string_view stored, std::int16_t stored_count)
{
    ImportPlan plan;
    CsvReader reader{csv};
    CsvRecord record;
    if (!reader.next(record) || !is_header(record)) {
        plan.input_error = import_header_error(csv);
        return plan;
    }

    const std::size_t stored_size = static_cast<std::size_t>(stored_count) * puzzle_record_size;
    std::string& records = plan.records;
    // Room for every record the file may hold and the one line tried beyond them.
    records.reserve((static_cast<std::size_t>(max_puzzle_count) + 1) * puzzle_record_size);
    records.assign(stored.substr(0, stored_size));
    records.resize(stored_size, '\0');
    plan.stored_size = stored_size;
    PuzzleIndex index{records};
    for (std::int32_t n = 1; n <= stored_count; ++n) {
        std::int32_t& place = index.place_of(n);
        if (place == 0) place = n;  // a puzzle stored twice keeps its lower number
    }
    std::vector<std::size_t> line_of_added;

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
        std::int32_t& place = index.place_of(std::string_view(records).substr(at + category_width, puzzle_width));
        const std::int32_t same = place;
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
        place = number;
        line_of_added.push_back(record.line);
        ++plan.added;
    }
    return plan;
}
