/*
 * Checks the CSV reader and writer, first each by itself and then the writer's output read back by
 * the reader. The reader cases turn every record into one line of text, so a whole input is
 * compared as a list of strings. The same text must give the same list whether the reader gets it
 * whole or from a source that hands it over in pieces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "tool/csv.h"

namespace {

// Each record as "line: field|field", or "line! error" for a record that is not CSV.
std::vector<std::string> records_from(CsvReader& reader)
{
    std::vector<std::string> out;
    CsvRecord record;
    // A broken record still makes next() return true, with its error set, and reading goes on
    // behind it. Only the end of the input ends the loop.
    while (reader.next(record)) {
        std::string shown = std::to_string(record.line);
        if (!record.error.empty()) {
            out.push_back(shown + "! " + record.error);
            continue;
        }
        shown += ": ";
        // The bar is not escaped, so a field that held one would look like two; no case has one.
        // An empty line shows as "2: " with nothing behind it.
        for (std::size_t i = 0; i < record.fields.size(); ++i) shown += (i ? "|" : "") + record.fields[i];
        out.push_back(shown);
    }
    return out;
}

std::vector<std::string> records_of(std::string_view text)
{
    CsvReader reader{text};
    return records_from(reader);
}

// The same, from a source that hands over at most `piece` bytes at a time.
std::vector<std::string> records_in_pieces(std::string_view text, std::size_t piece)
{
    // The source keeps its place by shortening its own copy of the view, which is why the lambda
    // is mutable. It holds the view and not the bytes, so the text must outlive the reader. Once
    // the text is used up it returns 0, which stands for the end.
    CsvReader reader{[text, piece](std::span<char> bytes) mutable {
        const std::size_t given = std::min({piece, bytes.size(), text.size()});
        text.copy(bytes.data(), given);
        text.remove_prefix(given);
        return given;
    }};
    return records_from(reader);
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(CsvReader, ReadsRecordsWithTheLineTheyStartOn)
{
    struct Case {
        const char* name;
        std::string text;
        Lines records;
    };
    const Case cases[] = {
        {"LF", "a,b\nc,d\n", {"1: a|b", "2: c|d"}},
        {"CRLF", "a,b\r\nc,d\r\n", {"1: a|b", "2: c|d"}},
        {"no line end at the end", "a,b\nc,d", {"1: a|b", "2: c|d"}},
        {"byte-order mark", "\xEF\xBB\xBF" "a,b\n", {"1: a|b"}},
        {"byte-order mark only at the start", "a\n\xEF\xBB\xBF" "b\n", {"1: a", "2: \xEF\xBB\xBF" "b"}},
        {"empty fields", ",\n,,x\n", {"1: |", "2: ||x"}},
        {"empty line", "a\n\nb\n", {"1: a", "2: ", "3: b"}},
        {"comma and quote inside quotes", "\"x, \"\"y\"\"\",z\n", {"1: x, \"y\"|z"}},
        {"quoted empty field", "\"\",b\n", {"1: |b"}},
        {"line break inside quotes", "\"two\r\nlines\",b\nc\n", {"1: two\r\nlines|b", "3: c"}},
        {"spaces kept", " a , b \n", {"1:  a | b "}},
        {"lone CR is text", "a\rb,c\n", {"1: a\rb|c"}},
        {"quote inside an unquoted field", "ab\"c\",d\ne\n",
         {"1! a double quote inside a field that does not start with one", "2: e"}},
        {"text after a closing quote", "\"ab\"c,d\ne\n",
         {"1! a quoted field goes on after its closing quote", "2: e"}},
        {"no closing quote", "a\n\"b,\nc\n", {"1: a", "2! the quoted field that starts on line 2 has no closing quote"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(records_of(c.text), c.records);
    }
}

// The pieces cut where the reader has to look ahead: between CR and LF, inside a doubled quote,
// inside the byte-order mark. A CR as the very last byte, or a mark of two bytes only, must come
// out as it does from the whole text.
TEST(CsvReader, ReadsTheSameRecordsFromATextGivenInPiecesOfAnySize)
{
    struct Case {
        std::string text;
        std::vector<std::size_t> pieces;
    };
    const std::string long_field(100000, 'x');  // longer than the pieces the reader asks for
    const Case cases[] = {
        {"\xEF\xBB\xBF" "category,puzzle\r\n"
         "a,b\nc,d\r\n\"x, \"\"y\"\"\",z\n\"two\r\nlines\",b\n\n"
         "a\rb,c\r\nab\"c\",d\n\"ab\"c,d\r\n,,\n\"\"\"\"\"\",\"\"\nlast,line",
         {1, 2, 3, 5, 7, 64}},
        {"a,b\r", {1, 2, 3}},
        {"a,\"b\"\r", {1, 2, 3}},
        {"a\n\"b,\nc\n", {1, 2, 3}},
        {"\xEF\xBB", {1, 2}},
        {"", {1}},
        {"a," + long_field + ",\"" + long_field + "\"\"\"\r\nlast\n", {1000, 65536}},
    };
    for (const Case& c : cases) {
        // The yardstick is the reader's own result for the whole text; whether that result is
        // right is for the test above to show.
        const std::vector<std::string> whole = records_of(c.text);
        for (const std::size_t piece : c.pieces) {
            SCOPED_TRACE(c.text.substr(0, 20) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(records_in_pieces(c.text, piece), whole);
        }
    }
}

// A field is quoted for a comma, a double quote, CR, LF, or a space at either end; spaces inside
// and bytes above ASCII need nothing. Each quote inside is doubled. In 0123456""89ABCDEF the two
// quotes are bytes 7 and 8 from zero, on either side of the first eight-byte boundary, and both
// must be doubled.
TEST(CsvWriter, QuotesOnlyTheFieldsThatNeedIt)
{
    struct Case {
        std::string field, written;
    };
    const Case cases[] = {
        {"A FISH", "A FISH"},
        {"", ""},
        {"A, B", "\"A, B\""},
        {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
        {" LEADING", "\" LEADING\""},
        {"TRAILING ", "\"TRAILING \""},
        {"IN THE MIDDLE", "IN THE MIDDLE"},
        {"LINE\nBREAK", "\"LINE\nBREAK\""},
        {"CR\r", "\"CR\r\""},
        {"CAF\xC3\xA9", "CAF\xC3\xA9"},
        // Fields of more than eight bytes, with the byte that matters in each place of a word.
        {"0123456789ABCDEFGHIJ", "0123456789ABCDEFGHIJ"},
        {"A LONGER FIELD, WITH A COMMA", "\"A LONGER FIELD, WITH A COMMA\""},
        {"EIGHT CH\"ARS AND MORE\"", "\"EIGHT CH\"\"ARS AND MORE\"\"\""},
        {"SEVENTH\nLINE BREAK", "\"SEVENTH\nLINE BREAK\""},
        {"0123456789\rABCDEFG", "\"0123456789\rABCDEFG\""},
        {"0123456\"\"89ABCDEF", "\"0123456\"\"\"\"89ABCDEF\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string out;
        append_csv_field(out, c.field);
        EXPECT_EQ(out, c.written);
    }
    std::string out;
    // The record adds the comma between fields and a CR LF at its end, whatever line ends the
    // fields hold.
    append_csv_record(out, {"A, B", "C"});
    EXPECT_EQ(out, "\"A, B\",C\r\n");
}

TEST(CsvWriter, WhatIsWrittenReadsBackAsTheSameFields)
{
    const std::vector<std::string_view> fields = {"", " x", "a,b", "\"", "\"\"", "l1\r\nl2", "y "};
    std::string text;
    // The second field keeps the empty first one from making an empty line, and shows that the
    // first ended in the right place.
    for (const std::string_view field : fields) append_csv_record(text, {field, "end"});
    CsvReader reader{text};
    CsvRecord record;
    for (const std::string_view field : fields) {
        SCOPED_TRACE(std::string(field));
        // ASSERT rather than EXPECT, since after a failed read the record would not hold this
        // field's values.
        ASSERT_TRUE(reader.next(record));
        EXPECT_EQ(record.error, "");
        EXPECT_EQ(record.fields, (std::vector<std::string>{std::string(field), "end"}));
    }
    // A line break written without quotes would have split its record and left more to read here.
    EXPECT_FALSE(reader.next(record));
}
