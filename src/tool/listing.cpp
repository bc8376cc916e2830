/*
 * Carries out the commands that print from the data files. Each reads a file whole into memory and
 * cuts fixed-size records out of it as views, so the bytes read must outlive the views. The list
 * and the search share one line layout, gather their lines in a string and write it once at the
 * end. The returned status tells a finished command from a search without a hit or a check with
 * findings.
 */
#include "tool/listing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/champion_file.h"
#include "data/cp437.h"
#include "data/puzzle_file.h"
#include "tool/check.h"
#include "tool/puzzle_text.h"

namespace {

// Raising the number to at least 1 keeps a minus sign out of the width: 0 gives 1 digit, 32767
// gives 5.
std::size_t digits_of(std::int64_t number) { return std::to_string(std::max<std::int64_t>(number, 1)).size(); }

// Record n (from 1) of records of `size` bytes each.
std::string_view record_at(std::string_view records, std::int64_t n, std::size_t size)
{
    // Needs n of at least 1: 0 would wrap to a huge offset and substr would throw. A record cut
    // short by the end of the text comes back shorter.
    return records.substr(static_cast<std::size_t>(n - 1) * size, size);
}

// "  12  ANIMALS               A FISH": the number right-aligned to the widest number, the
// category at its full width, the puzzle; the padding at the end of the line dropped.
void append_listing_line(std::string& out, std::int32_t number, std::size_t width, std::string_view record)
{
    const std::string shown_number = std::to_string(number);
    const std::size_t start = out.size();
    // The min keeps the unsigned subtraction from wrapping when the number is wider than the
    // column; it then simply gets no padding.
    out.append(width - std::min(width, shown_number.size()), ' ');
    out += shown_number;
    out += "  ";
    out += cp437_to_utf8(record.substr(0, category_width));
    out += "  ";
    out += shown_field(record.substr(category_width));
    // With a blank puzzle the category's own padding ends the line, so the whole line is trimmed
    // here. The number stops the search from reaching earlier lines.
    const std::size_t last = out.find_last_not_of(' ');
    out.resize(std::max(start, last + 1));
    out += '\n';
}

}  // namespace

int list_puzzles(ToolIo& io, std::optional<std::int32_t> first, std::optional<std::int32_t> last)
{
    if (!data_file_exists(puzzle_file_name)) return report_missing(io, puzzle_file_name);
    ToolFailure on_failure{io, puzzle_file_name};
    const auto [count, records] = read_all_puzzles(on_failure);
    // A LAST beyond the file is cut to the count, so record_at stays within the records. With 3
    // records, a FIRST of 5 runs no turn of the loop and still ends as done.
    const std::int32_t to = std::min<std::int32_t>(last.value_or(count), count);
    std::string out;
    // Taken from the whole count, not from the range asked for, so a puzzle's line looks the same
    // in every listing.
    const std::size_t width = digits_of(count);
    for (std::int32_t n = first.value_or(1); n <= to; ++n)
        append_listing_line(out, n, width, record_at(records, n, puzzle_record_size));
    io.out << out;
    return exit_done;
}

int find_puzzles(ToolIo& io, std::string_view text)
{
    TypedText typed;
    read_typed_text(text, "text", typed);
    // Decided before the file is looked for: a text that cannot be stored cannot be found, so this
    // is a search without a hit rather than trouble.
    if (!typed.refusal.empty()) {
        io.err << program_name << ": " << typed.refusal << ", so no puzzle holds it\n";
        return exit_found_wanting;
    }
    if (!data_file_exists(puzzle_file_name)) return report_missing(io, puzzle_file_name);
    ToolFailure on_failure{io, puzzle_file_name};
    const auto [count, records] = read_all_puzzles(on_failure);
    const std::string wanted = folded_case(typed.bytes);
    const auto holds = [&](std::string_view field) {
        // Both sides are case-folded alike. The padding goes first, so that a text ending in a
        // space does not match the filler after a field.
        return folded_case(without_padding(field)).find(wanted) != std::string::npos;
    };
    std::string out;
    const std::size_t width = digits_of(count);
    for (std::int32_t n = 1; n <= count; ++n) {
        const std::string_view record = record_at(records, n, puzzle_record_size);
        // The fields are searched apart, so no match runs from the end of the category into the
        // puzzle.
        if (holds(record.substr(0, category_width)) || holds(record.substr(category_width)))
            append_listing_line(out, n, width, record);
    }
    io.out << out;
    // Each hit adds at least its number and a line break, so an empty string means no hit.
    return out.empty() ? exit_found_wanting : exit_done;
}

int check_files(ToolIo& io)
{
    if (!data_file_exists(puzzle_file_name)) return report_missing(io, puzzle_file_name);
    ToolFailure puzzle_failure{io, puzzle_file_name};
    const std::string puzzle_bytes = read_puzzle_bytes(puzzle_failure);
    const bool champions_exist = data_file_exists(champion_file_name);
    std::string champion_bytes;
    if (champions_exist) {
        ToolFailure champion_failure{io, champion_file_name};
        champion_bytes = read_champion_bytes(champion_failure);
    }

    // Once a report has findings this stays false, whatever the later ones give.
    bool sound = true;
    const auto report = [&](std::string_view name, const std::vector<std::string>& findings, std::int64_t records) {
        for (const std::string& finding : findings) io.out << name << ": " << finding << '\n';
        if (findings.empty()) io.out << name << ": nothing wrong (" << counted(records, "record") << ")\n";
        sound = sound && findings.empty();
    };
    // The division drops a part of a record at the end: 130 bytes in records of 60 count as 2.
    report(puzzle_file_name, check_puzzle_bytes(puzzle_bytes),
           static_cast<std::int64_t>(puzzle_bytes.size() / puzzle_record_size));
    if (champions_exist) {
        report(champion_file_name, check_champion_bytes(champion_bytes),
               static_cast<std::int64_t>(champion_bytes.size() / champion_record_size));
    } else {
        // A missing champion file counts as a finding and makes the check fail, but unlike a
        // missing puzzle file it does not end the command early.
        report(champion_file_name, {"missing; the editor's Clear top ten writes it"}, 0);
    }
    return sound ? exit_done : exit_found_wanting;
}

int show_champions(ToolIo& io)
{
    if (!data_file_exists(champion_file_name)) return report_missing(io, champion_file_name);
    ToolFailure on_failure{io, champion_file_name};
    const std::string records = read_champion_bytes(on_failure);
    // "  1  PLAYER 1                   0": rank, the name at its full width, the score
    // right-aligned as stored. A part of a record at the end is not shown.
    const std::size_t count = records.size() / champion_record_size;
    const std::size_t width = digits_of(static_cast<std::int64_t>(count));
    std::string out;
    for (std::size_t i = 1; i <= count; ++i) {
        const std::string_view record = record_at(records, static_cast<std::int64_t>(i), champion_record_size);
        const std::string rank = std::to_string(i);
        // No rank exceeds the count that set the width, so this subtraction cannot wrap.
        out.append(width - rank.size(), ' ');
        out += rank + "  " + cp437_to_utf8(record.substr(0, name_width)) + "  " +
               cp437_to_utf8(record.substr(name_width));
        out += '\n';
    }
    io.out << out;
    return exit_done;
}
