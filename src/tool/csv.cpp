#include "tool/csv.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The bytes that may end an unquoted field: a comma, a line end, or a quote, which has no
// place inside one. They are also the bytes that a field must be quoted to hold.
constexpr auto ends_unquoted = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char c : {',', '\n', '\r', '"'}) ends[c] = true;
    return ends;
}();

// The bytes that each byte takes inside a quoted field: a quote is written twice.
constexpr auto quoted_length = [] {
    std::array<unsigned char, 256> lengths{};
    lengths.fill(1);
    lengths['"'] = 2;
    return lengths;
}();

}  // namespace

CsvReader::CsvReader(std::string_view text) : text_(text)
{
    if (text_.starts_with(byte_order_mark)) at_ = byte_order_mark.size();
}

bool CsvReader::next(CsvRecord& record)
{
    if (at_ >= text_.size()) return false;
    record.line = line_;
    record.error.clear();
    std::size_t used = 0;

    // Moves on over text without line breaks, or over text that may hold some (a quoted
    // field), counting them so that later records name their line.
    const auto skip = [&](std::size_t end) { at_ = end; };
    const auto consume = [&](std::size_t end) {
        // Only the text passed over is searched: a search for the next line break would run
        // on to the end of the line for each part of a field with doubled quotes.
        const std::string_view passed = text_.substr(at_, end - at_);
        for (std::size_t at = passed.find('\n'); at != std::string_view::npos; at = passed.find('\n', at + 1))
            ++line_;
        at_ = end;
    };
    const auto skip_rest_of_line = [&] {
        const std::size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
        if (end != std::string_view::npos) ++line_;
    };
    // A line ends at LF or CRLF, or where the text ends; true when the record ended.
    const auto at_record_end = [&] {
        if (at_ == text_.size()) return true;
        if (text_[at_] == '\n') {
            ++at_;
            ++line_;
            return true;
        }
        if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
            at_ += 2;
            ++line_;
            return true;
        }
        return false;
    };

    for (;;) {
        if (record.fields.size() <= used) record.fields.emplace_back();
        std::string& field = record.fields[used++];
        field.clear();
        if (at_ < text_.size() && text_[at_] == '"') {
            const std::size_t first_line = line_;
            skip(at_ + 1);
            for (;;) {
                const std::size_t quote = text_.find('"', at_);
                if (quote == std::string_view::npos) {
                    field.append(text_.substr(at_));
                    consume(text_.size());
                    record.error = "the quoted field that starts on line " + std::to_string(first_line) +
                                   " has no closing quote";
                    record.fields.resize(used);
                    return true;
                }
                field.append(text_.substr(at_, quote - at_));
                consume(quote + 1);
                if (at_ < text_.size() && text_[at_] == '"') {
                    field += '"';
                    skip(at_ + 1);
                    continue;
                }
                break;
            }
            if (at_record_end()) break;
            if (text_[at_] == ',') {
                skip(at_ + 1);
                continue;
            }
            record.error = "a quoted field goes on after its closing quote";
            skip_rest_of_line();
            break;
        }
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
        skip(end);
        if (at_record_end()) break;
        if (text_[at_] == ',') {
            skip(at_ + 1);
            continue;
        }
        record.error = "a double quote inside a field that does not start with one";
        skip_rest_of_line();
        break;
    }
    record.fields.resize(used);
    return true;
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
    // One pass copies the field one byte on, where it goes when it is quoted, with each
    // quote written twice, and finds on the way whether it must be quoted at all.
    char* at = out + 1;
    unsigned char ends = 0;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        ends |= ends_unquoted[byte];
        // The byte, then a second quote after it, which is kept only when the byte is a
        // quote too: the end moves past it then. The step is looked up rather than
        // tested, so that a field with quotes at no fixed place costs no mispredicted
        // branches.
        at[0] = c;
        at[1] = '"';
        at += quoted_length[byte];
    }
    const bool quoted = ends != 0 || (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
        // No quote in the field, so the copy is the field itself: it moves back into place.
        std::memmove(out, out + 1, field.size());
        return out + field.size();
    }
    out[0] = '"';
    *at++ = '"';
    return at;
}

void append_csv_record(std::string& out, const std::vector<std::string_view>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        append_csv_field(out, fields[i]);
    }
    out += "\r\n";
}
