#include "tool/csv.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tool/byte_words.h"

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The bytes that may end an unquoted field: a comma, a line end, or a quote, which has no
// place inside one. They are also the bytes that a field must be quoted to hold.
constexpr auto ends_unquoted = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char c : {',', '\n', '\r', '"'}) ends[c] = true;
    return ends;
}();

}  // namespace

CsvReader::CsvReader(std::string_view text) : text_(text)
{
    if (text_.starts_with(byte_order_mark)) at_ = byte_order_mark.size();
}

CsvReader::CsvReader(Source source) : source_(std::move(source)), source_ended_(false)
{
    while (!source_ended_ && text_.size() < byte_order_mark.size()) read_more();
    if (text_.starts_with(byte_order_mark)) at_ = byte_order_mark.size();
}

void CsvReader::read_more()
{
    // The pieces read in this many bytes at a time: few reads, in a buffer that stays in
    // the processor's cache.
    constexpr std::size_t piece_size = 64 * 1024;
    pieces_.erase(0, at_);
    at_ = 0;
    const std::size_t kept = pieces_.size();
    // A record longer than a piece makes the room grow with it, so that it is read again
    // only as often as its length doubles.
    const std::size_t room = std::max(piece_size, kept);
    pieces_.resize(kept + room);
    const std::size_t got = source_(std::span<char>(pieces_.data() + kept, room));
    pieces_.resize(kept + got);
    if (got == 0) source_ended_ = true;
    text_ = pieces_;
}

bool CsvReader::next(CsvRecord& record)
{
    for (;;) {
        const std::size_t start = at_;
        const std::size_t start_line = line_;
        const bool read = read_record(record);
        // Every way of reading a record that meets the end of the text read so far leaves
        // the reader there; the record may then go on in text not yet read, so it is read
        // again once the next piece is in.
        if (source_ended_ || at_ < text_.size()) return read;
        at_ = start;
        line_ = start_line;
        read_more();
    }
}

bool CsvReader::read_record(CsvRecord& record)
{
    if (at_ >= text_.size()) return false;
    record.line = line_;
    record.error.clear();
    std::size_t used = 0;
    for (bool more = true; more;) {
        if (record.fields.size() <= used) record.fields.emplace_back();
        std::string& field = record.fields[used++];
        field.clear();
        if (at_ < text_.size() && text_[at_] == '"') {
            more = read_quoted_field(field, record.error) &&
                   another_field(record.error, "a quoted field goes on after its closing quote");
        } else {
            read_unquoted_field(field);
            more = another_field(record.error, "a double quote inside a field that does not start with one");
        }
    }
    record.fields.resize(used);
    return true;
}

bool CsvReader::read_quoted_field(std::string& field, std::string& error)
{
    const std::size_t opening = at_;
    ++at_;
    for (;;) {
        const std::size_t quote = text_.find('"', at_);
        if (quote == std::string_view::npos) {
            field.append(text_.substr(at_));
            error = "the quoted field that starts on line " + std::to_string(line_) + " has no closing quote";
            count_line_breaks(opening, text_.size());
            at_ = text_.size();
            return false;
        }
        field.append(text_.substr(at_, quote - at_));
        at_ = quote + 1;
        if (at_ == text_.size() || text_[at_] != '"') break;
        // A doubled quote stands for one.
        field += '"';
        ++at_;
    }
    count_line_breaks(opening, at_);
    return true;
}

void CsvReader::read_unquoted_field(std::string& field)
{
    // An unquoted field runs to a comma or the end of the line; a lone CR is part of it.
    std::size_t end = at_;
    for (;;) {
        end = static_cast<std::size_t>(
            std::find_if(text_.begin() + static_cast<std::ptrdiff_t>(end), text_.end(),
                         [](char c) { return ends_unquoted[static_cast<unsigned char>(c)]; }) -
            text_.begin());
        if (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] != '\n') {
            ++end;
            continue;
        }
        if (end + 1 == text_.size() && text_[end] == '\r') ++end;
        break;
    }
    field.append(text_.substr(at_, end - at_));
    at_ = end;
}

bool CsvReader::another_field(std::string& error, const char* not_csv)
{
    if (at_record_end()) return false;
    if (text_[at_] == ',') {
        ++at_;
        return true;
    }
    error = not_csv;
    skip_rest_of_line();
    return false;
}

bool CsvReader::at_record_end()
{
    if (at_ == text_.size()) return true;
    std::size_t line_break = 0;
    if (text_[at_] == '\n') {
        line_break = 1;
    } else if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
        line_break = 2;
    } else {
        return false;
    }
    at_ += line_break;
    ++line_;
    return true;
}

void CsvReader::skip_rest_of_line()
{
    const std::size_t end = text_.find('\n', at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 1;
    if (end != std::string_view::npos) ++line_;
}

void CsvReader::count_line_breaks(std::size_t from, std::size_t to)
{
    const std::string_view passed = text_.substr(from, to - from);
    for (std::size_t at = passed.find('\n'); at != std::string_view::npos; at = passed.find('\n', at + 1)) ++line_;
}

void append_csv_field(std::string& out, std::string_view field)
{
    // Room for the longest form, cut back to what was written.
    const std::size_t start = out.size();
    out.resize(start + longest_csv_field(field.size()));
    char* const end = put_csv_field(out.data() + start, field);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

char* put_csv_field(char* out, std::string_view field)
{
    const char* const bytes = field.data();
    const std::size_t size = field.size();
    // A field is read eight bytes at a time where it can be: most words of a field hold
    // none of the bytes that matter here and are passed over, or copied, whole.
    std::size_t at = 0;
    bool quoted = size > 0 && (bytes[0] == ' ' || bytes[size - 1] == ' ');
    const auto must_quote = [](std::uint64_t word) {
        return word_has(word, ',') || word_has(word, '"') || word_has(word, '\n') || word_has(word, '\r');
    };
    for (; !quoted && at + 8 <= size; at += 8) quoted = must_quote(word_at(bytes + at));
    // The bytes after the whole words are looked at as the field's last eight, those before
    // them looked at again, when the field has eight.
    if (!quoted && at < size && size >= 8) quoted = must_quote(word_at(bytes + size - 8));
    for (; !quoted && at < size && size < 8; ++at) quoted = ends_unquoted[static_cast<unsigned char>(bytes[at])];
    if (!quoted) return std::copy(bytes, bytes + size, out);

    *out++ = '"';
    // Each quote inside is written twice.
    const auto put_bytes = [&out](const char* from, const char* to) {
        for (; from != to; ++from) {
            *out++ = *from;
            if (*from == '"') *out++ = '"';
        }
    };
    for (at = 0; at + 8 <= size; at += 8) {
        const std::uint64_t word = word_at(bytes + at);
        if (word_has(word, '"')) {
            put_bytes(bytes + at, bytes + at + 8);
        } else {
            std::memcpy(out, &word, 8);
            out += 8;
        }
    }
    put_bytes(bytes + at, bytes + size);
    *out++ = '"';
    return out;
}

void append_csv_record(std::string& out, const std::vector<std::string_view>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        append_csv_field(out, fields[i]);
    }
    out += "\r\n";
}
