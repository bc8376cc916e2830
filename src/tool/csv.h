#pragma once
// CSV text as spreadsheets write it (RFC 4180): records of comma-separated fields, one a
// line, a field in double quotes when it holds a comma, a double quote (written twice) or
// a line break. Lines end in CRLF or LF; a UTF-8 byte-order mark at the very start is
// skipped. The reader works on bytes and leaves the text's encoding to its caller.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CsvRecord {
    std::size_t line = 0;             // the line the record starts on, from 1
    std::vector<std::string> fields;  // at least one; an empty line gives one empty field
    std::string error;                // empty, or why the record's text is not CSV
};

class CsvReader {
public:
    // Fills the bytes it is given from the start and gives how many; 0 at the end of the text.
    using Source = std::function<std::size_t(std::span<char> bytes)>;

    // Reads a text held whole.
    explicit CsvReader(std::string_view text);
    // Reads the text from `source` a piece at a time, as the records need it: only the
    // piece being read and the record it ends in are held.
    explicit CsvReader(Source source);

    // Fills `record` with the next record and gives true, or gives false at the end of the
    // text. A record whose text is not CSV comes back with its error and its fields as far
    // as they were read; reading goes on at the next line.
    bool next(CsvRecord& record);

private:
    bool read_record(CsvRecord& record);
    // The field that starts at a double quote, up to its closing quote; false, with
    // `error`, when the text ends before one.
    bool read_quoted_field(std::string& field, std::string& error);
    void read_unquoted_field(std::string& field);
    // After a field: true when a comma starts another; false when the line ended the
    // record, or when something else follows, which is `not_csv` and ends the record
    // with the rest of its line.
    bool another_field(std::string& error, const char* not_csv);
    // A line ends at LF or CRLF, or where the text ends; true when the record ended, the
    // reader then past its line break.
    bool at_record_end();
    void skip_rest_of_line();
    // Counts the line breaks of a quoted field at once, when its end is found, so that
    // later records name their line.
    void count_line_breaks(std::size_t from, std::size_t to);
    // Keeps the text from the record being read on, and adds the next piece after it.
    void read_more();

    std::string_view text_;  // the text held, or the pieces of it read and not yet passed
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    Source source_;
    std::string pieces_;  // what text_ views when the text comes from a source
    bool source_ended_ = true;
};

// The field as one CSV field: quoted when it holds a comma, a double quote, a line break,
// or a space at its start or end, which some readers would otherwise drop.
void append_csv_field(std::string& out, std::string_view field);
// The most bytes that a field of `size` bytes takes as a CSV field: every byte a quote,
// written twice, and the quotes around them.
constexpr std::size_t longest_csv_field(std::size_t size) { return 2 * size + 2; }
// The same field written at `out`, which has room for longest_csv_field(field.size())
// bytes; gives the end of what was written. For a writer of many records that puts each
// line together in a buffer of its own.
char* put_csv_field(char* out, std::string_view field);
// The fields as one CSV record, ended with CRLF.
void append_csv_record(std::string& out, const std::vector<std::string_view>& fields);
