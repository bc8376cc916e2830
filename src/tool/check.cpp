/*
 * Turns the raw bytes of a puzzle file or a champion file into a list of findings, each a finished
 * sentence for a person to read. The two check functions only read the bytes they are given and
 * keep no state between calls; an empty list means that none of their tests found anything. Both
 * first compare the length with the record size and then look at whole records only. The helpers
 * build the wording, so numbers, plurals and quoted fields read alike in both checks.
 */
#include "tool/check.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "data/champion_file.h"
#include "data/puzzle_file.h"
#include "tool/puzzle_text.h"

namespace {

// Only exactly 1 takes the singular: 0 gives "0 records", 1 gives "1 record".
std::string counted(std::int64_t n, std::string_view thing)
{
    return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// For example, a length of 100 with records of 30 gives "100 bytes: 3 records and 10 bytes more".
// The record size must not be zero, since it divides.
std::string length_in_records(std::size_t length, std::size_t record_size)
{
    return counted(static_cast<std::int64_t>(length), "byte") + ": " +
           counted(static_cast<std::int64_t>(length / record_size), "record") + " and " +
           counted(static_cast<std::int64_t>(length % record_size), "byte") + " more";
}

std::string quoted(std::string_view field)
{
    std::string out = "\"";
    append_as_utf8(out, without_padding(field));
    out += '"';
    return out;
}

// What is wrong with one field of a record: lower-case letters, control bytes, nothing
// but padding.
void check_field(std::vector<std::string>& findings, std::int64_t number, std::string_view what,
                 std::string_view field)
{
    const std::string record = "record " + std::to_string(number) + ": the " + std::string(what);
    // Only spaces count as padding here. The return keeps an empty field to a single finding.
    if (std::all_of(field.begin(), field.end(), [](char c) { return c == ' '; })) {
        findings.push_back(record + " is empty");
        return;
    }
    if (std::any_of(field.begin(), field.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        findings.push_back(record + " " + quoted(field) +
                           " holds lower-case letters: typed text is upper-cased, so the search never finds them");
    }
    // Each control byte once, in the order they first come.
    std::string controls;
    bool seen[128] = {};
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        // The order of the two tests matters: `seen` has 128 entries, so a byte is used as an
        // index only once is_control_byte has accepted it.
        if (!is_control_byte(byte) || seen[byte]) continue;
        seen[byte] = true;
        controls += (controls.empty() ? "" : ", ") + std::to_string(byte);
    }
    if (!controls.empty()) findings.push_back(record + " " + quoted(field) + " holds control bytes (" + controls + ")");
}

// Commas between the numbers and "and" before the last: 3, 7 and 12 give "3, 7 and 12", two
// numbers give "3 and 7".
std::string numbers_listed(const std::vector<std::int64_t>& numbers)
{
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) out += i + 1 == numbers.size() ? " and " : ", ";
        out += std::to_string(numbers[i]);
    }
    return out;
}

}  // namespace

// Findings come in a fixed order: the length, the number of puzzles, the fields record by record,
// then the repeated puzzles.
std::vector<std::string> check_puzzle_bytes(std::string_view bytes)
{
    std::vector<std::string> findings;
    const std::size_t whole = bytes.size() / puzzle_record_size;
    const std::size_t rest = bytes.size() % puzzle_record_size;
    const std::int64_t count = records_in_length(static_cast<std::int64_t>(bytes.size()));
    if (rest != 0) {
        std::string finding = length_in_records(bytes.size(), puzzle_record_size) + "; the editor counts " +
                              counted(count, "puzzle");
        // Whether the editor's count takes in the incomplete record decides the consequence
        // reported: left out, its bytes are overwritten; counted, it is filled up.
        if (count == static_cast<std::int64_t>(whole)) {
            finding += ", so it never shows the last " + counted(static_cast<std::int64_t>(rest), "byte") +
                       " and the next puzzle added writes over them";
        } else {
            finding += ", the last of them the last " + counted(static_cast<std::int64_t>(rest), "byte") +
                       " filled up with NUL bytes";
        }
        findings.push_back(std::move(finding));
    }
    if (count > max_puzzle_count) {
        findings.push_back(counted(count, "puzzle") + " by the editor's count, more than " +
                           std::to_string(max_puzzle_count) +
                           ": the editor stops with \"Too many puzzles (more than 32767)\" rather than open it");
    }

    // The keys are views into `bytes`, so nothing is copied. Puzzles match only when all their
    // bytes do, padding included, and the category plays no part.
    std::unordered_map<std::string_view, std::vector<std::int64_t>> numbers_of_puzzle;
    std::vector<std::string_view> puzzles_in_order;
    for (std::size_t i = 0; i < whole; ++i) {
        const std::string_view record = bytes.substr(i * puzzle_record_size, puzzle_record_size);
        // Records are numbered from 1 in the findings.
        const auto number = static_cast<std::int64_t>(i + 1);
        check_field(findings, number, "category", record.substr(0, category_width));
        const std::string_view puzzle = record.substr(category_width);
        check_field(findings, number, "puzzle", puzzle);
        std::vector<std::int64_t>& numbers = numbers_of_puzzle[puzzle];
        // An empty list means the puzzle is met for the first time. The separate vector keeps file
        // order, which the unordered map does not.
        if (numbers.empty()) puzzles_in_order.push_back(puzzle);
        numbers.push_back(number);
    }
    for (const std::string_view puzzle : puzzles_in_order) {
        const std::vector<std::int64_t>& numbers = numbers_of_puzzle[puzzle];
        if (numbers.size() < 2) continue;
        findings.push_back("the puzzle " + quoted(puzzle) + " is stored " + std::to_string(numbers.size()) +
                           " times: records " + numbers_listed(numbers));
    }
    return findings;
}

std::vector<std::string> check_champion_bytes(std::string_view bytes)
{
    std::vector<std::string> findings;
    if (bytes.size() % champion_record_size != 0) {
        findings.push_back(length_in_records(bytes.size(), champion_record_size) + ", where every record is " +
                           std::to_string(champion_record_size) + " bytes");
    }
    // The division drops an incomplete last record, so it does not count towards the expected
    // number. An empty file passes the length test above and is judged here, with 0 records.
    const std::size_t whole = bytes.size() / champion_record_size;
    if (whole < static_cast<std::size_t>(default_champion_count)) {
        findings.push_back(counted(static_cast<std::int64_t>(whole), "record") + ", fewer than the " +
                           std::to_string(default_champion_count) + " of the champion list");
    }
    return findings;
}
