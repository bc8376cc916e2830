/*
 * Checks how an import is planned: from the CSV input and the bytes already stored come the
 * records to append and, for each line not taken, its number and the reason. The header is read
 * first, and the same reader then goes on to the lines, so their numbers count from the start of
 * the input and the first line after the header is 2. The plan is compared as bytes and text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tool/csv.h"
#include "tool/import_plan.h"

namespace {

using Lines = std::vector<std::string>;

// Puts number and reason into one string, so a failed comparison shows both.
Lines refusals_of(const ImportPlan& plan)
{
    Lines out;
    for (const ImportRefusal& r : plan.refused) out.push_back("line " + std::to_string(r.line) + ": " + r.reason);
    return out;
}

// A plan and the verdict on the input's header before it, as the import takes them in turn.
struct PlannedImport : ImportPlan {
    // Empty, or why the input as a whole cannot be imported; then nothing else is set.
    std::string input_error;
};

// The stored count is passed beside the bytes because it need not be their number of whole
// records: a short last record can count as one.
PlannedImport plan_import(std::string_view csv, std::string_view stored, std::int16_t stored_count)
{
    CsvReader reader{csv};
    PlannedImport planned;
    planned.input_error = read_import_header(reader);
    // The cast assigns only the ImportPlan part and leaves input_error as it is. After a bad
    // header this step is skipped and the plan stays empty.
    if (planned.input_error.empty()) static_cast<ImportPlan&>(planned) = plan_import_lines(reader, stored, stored_count);
    return planned;
}

PlannedImport plan_for(std::string_view stored, std::string_view csv)
{
    // The division drops a part record, so this helper suits only stored bytes in whole records of
    // 60. The count must also fit 16 bits, at most 32,767.
    return plan_import(csv, stored, static_cast<std::int16_t>(stored.size() / 60));
}

}  // namespace

// A line gives either one record of 60 bytes or one refusal. Lengths are counted before padding,
// with spaces at the end included, so 40 characters and a space are 41 and refused. Duplicates are
// looked for on the padded puzzle alone, so "a fish  " equals a stored A FISH under any category.
TEST(ImportPlan, EachLineIsTakenOrRefusedAsTheAddScreenWould)
{
    struct Case {
        const char* name;
        std::string stored;  // TORNAVEX.DAT before
        std::string lines;   // after the header line
        std::string added;   // the records appended
        Lines refused;
    };
    const std::string fish = record("ANIMALS", "A FISH");
    const Case cases[] = {
        {"upper-cased and padded", "", "animals,a fish\n", fish, {}},
        {"CRLF", "", "animals,a fish\r\nx,y\r\n", fish + record("X", "Y"), {}},
        {"no line end at the end", "", "animals,a fish", fish, {}},
        {"quoted fields", "", "\"animals\",\"a fish\"\n", fish, {}},
        {"comma and quote inside a field", "", "\"A, B\",\"SAY \"\"HI\"\"\"\n", record("A, B", "SAY \"HI\""), {}},
        {"leading space kept", "", "\" X\",\" Y\"\n", record(" X", " Y"), {}},
        {"e acute and u umlaut", "", "caf\xC3\xA9,m\xC3\xBC" "de\n", record("CAF\x82", "M\x81" "DE"), {}},
        {"20 and 40 characters", "", std::string(20, 'c') + "," + std::string(40, 'p') + "\n",
         std::string(20, 'C') + std::string(40, 'P'), {}},
        {"empty lines skipped", "", "\nx,y\n\n", record("X", "Y"), {}},
        {"empty category", "", ",a fish\n", "", {"line 2: the category is empty"}},
        {"category of spaces", "", "\"   \",a fish\n", "", {"line 2: the category is empty"}},
        {"empty puzzle", "", "animals,\n", "", {"line 2: the puzzle is empty"}},
        {"category of 21", "", std::string(21, 'c') + ",x\n", "", {"line 2: the category has 21 characters, at most 20"}},
        {"puzzle of 43", "", "x," + std::string(43, 'p') + "\n", "", {"line 2: the puzzle has 43 characters, at most 40"}},
        {"trailing space counts", "", "x,\"" + std::string(40, 'p') + " \"\n", "",
         {"line 2: the puzzle has 41 characters, at most 40"}},
        {"outside the code page", "", "x,5 \xE2\x82\xAC\n", "",
         {"line 2: the puzzle holds \xE2\x82\xAC (U+20AC), which code page 437 lacks"}},
        {"control character", "", "\"a\tb\",x\n", "", {"line 2: the category holds the control character U+0009"}},
        {"line break inside a field", "", "x,\"a\nb\"\ny,z\n", record("Y", "Z"),
         {"line 2: the puzzle holds the control character U+000A"}},
        {"glyph of a control byte", "", "x,\xE2\x98\xBA\n", "",
         {"line 2: the puzzle holds \xE2\x98\xBA (U+263A), which would be stored as the control byte 1"}},
        {"not UTF-8", "", "x,caf\xE9\n", "", {"line 2: the puzzle is not UTF-8 text"}},
        {"three fields", "", "a,b,c\n", "", {"line 2: the line has 3 fields, where a line holds a category and a puzzle"}},
        {"one field", "", "a\n", "", {"line 2: the line has 1 fields, where a line holds a category and a puzzle"}},
        {"broken quoting", "", "a,b\"c\"\nx,y\n", record("X", "Y"),
         {"line 2: a double quote inside a field that does not start with one"}},
        {"already stored, whatever the category", record("A", "X") + fish, "birds,A FISH\n", "",
         {"line 2: already stored as puzzle 2"}},
        {"stored twice: the lower number", fish + fish, "x,a fish\n", "", {"line 2: already stored as puzzle 1"}},
        {"compared on the padded field", fish, "x,\"a fish  \"\n", "", {"line 2: already stored as puzzle 1"}},
        {"stored in lower case never matches", record("ANIMALS", "a fish"), "x,a fish\n", record("X", "A FISH"), {}},
        {"repeats an earlier line", "", "a,one\nb,two\nc,ONE\nd,one\n", record("A", "ONE") + record("B", "TWO"),
         {"line 4: repeats line 2", "line 5: repeats line 2"}},
        {"a refused line is no original", "", std::string(21, 'c') + ",one\nb,one\nc,one\n", record("B", "ONE"),
         {"line 2: the category has 21 characters, at most 20", "line 4: repeats line 3"}},
        {"lines after a multi-line record", "", "x,\"a\r\nb\"\nq,\nz,z\n", record("Z", "Z"),
         {"line 2: the puzzle holds the control character U+000D", "line 4: the puzzle is empty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlannedImport plan = plan_for(c.stored, "category,puzzle\n" + c.lines);
        EXPECT_EQ(plan.input_error, "");
        EXPECT_EQ(plan.new_records(), c.added);
        // The count kept by the plan must agree with the bytes it would append, at 60 to a record.
        EXPECT_EQ(plan.added, static_cast<std::int32_t>(c.added.size() / 60));
        EXPECT_EQ(refusals_of(plan), c.refused);
    }
}

TEST(ImportPlan, TheHeaderMustComeFirst)
{
    struct Case {
        std::string csv;
        bool taken;
    };
    const Case cases[] = {
        {"category,puzzle\nx,y\n", true},
        {"\xEF\xBB\xBF" "Category,Puzzle\r\nx,y\r\n", true},
        {"\"category\",\"puzzle\"\n", true},
        {"x,y\n", false},
        {"puzzle,category\n", false},
        {"category,puzzle,extra\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        const PlannedImport plan = plan_for("", c.csv);
        EXPECT_EQ(plan.input_error, c.taken ? "" : "line 1: the first line must be the header category,puzzle");
        // Refused input must not leave records behind: x,y without a header is not taken as a
        // puzzle.
        if (!c.taken) {
            EXPECT_EQ(plan.new_records(), "");
        }
    }
}

TEST(ImportPlan, TheLimitRefusesTheRestOfTheInput)
{
    std::string stored;
    for (int n = 1; n <= 32765; ++n) stored += record("STORED", "PUZZLE " + std::to_string(n));
    // Kept as a plain ImportPlan, so input_error is cut off; a header not accepted would show here
    // as a plan without records.
    const ImportPlan plan =
        plan_for(stored, "category,puzzle\nx,new 1\nx,puzzle 7\nx,new 2\nx,new 3\nx,new 1\nx,new 4\n");
    EXPECT_EQ(plan.new_records(), record("X", "NEW 1") + record("X", "NEW 2"));
    EXPECT_EQ(refusals_of(plan), (Lines{"line 3: already stored as puzzle 7",
                                        "line 5: the puzzle file is full: 32767 puzzles",
                                        "line 6: repeats line 2",
                                        "line 7: the puzzle file is full: 32767 puzzles"}));
}

TEST(ImportPlan, AShortLastRecordIsComparedAsTheEditorReadsIt)
{
    // 90 bytes count as two records: the second is its 30 bytes and thirty NUL bytes.
    const std::string stored = record("A", "ONE") + std::string(30, ' ');
    // The count of 2 is given by hand, since 90 / 60 in whole numbers would make it 1. The second
    // record has only 10 bytes of its puzzle in the stored text, so the comparison has to supply
    // the other 30 as NUL and not read past the end.
    const ImportPlan plan = plan_import("category,puzzle\nx,one\nx,two\n", stored, 2);
    // Only the appended record is in the plan; the NUL bytes that fill up the short one are no
    // part of it.
    EXPECT_EQ(plan.new_records(), record("X", "TWO"));
    EXPECT_EQ(refusals_of(plan), (Lines{"line 2: already stored as puzzle 1"}));
}
