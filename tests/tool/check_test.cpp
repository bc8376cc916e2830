/*
 * Runs the checks of a puzzle file and of a champion list on bytes built in memory, and compares
 * the findings with the expected lines, both their wording and their order. A puzzle record is 60
 * bytes, 20 of category and 40 of puzzle, and a champion record is 26. Sound bytes give an empty
 * list of findings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tool/check.h"

namespace {

using Lines = std::vector<std::string>;

// One record of 26 bytes: the name padded or cut to 20, then the score set to the right in 6. A
// score of more than 6 characters must not be passed, as the unsigned subtraction would wrap round
// to a huge count of spaces.
std::string champion(std::string name, std::string score)
{
    name.resize(20, ' ');
    return name + std::string(6 - score.size(), ' ') + score;
}

// Each name is different and each score is 0, so only the number of records can matter to the
// check.
std::string default_champions(int records)
{
    std::string bytes;
    for (int n = 1; n <= records; ++n) bytes += champion("PLAYER " + std::to_string(n), "0");
    return bytes;
}

}  // namespace

// The editor's count is the length divided by 60 and rounded to the nearest whole, with an exact
// half going to the even number: 90 bytes are 1.5 and count as 2, 150 bytes are 2.5 and count as 2
// as well. Rounded up, the odd bytes become a last puzzle; rounded down, they are out of sight and
// get overwritten.
TEST(CheckPuzzleFile, NamesEveryFaultWithItsRecords)
{
    struct Case {
        const char* name;
        std::string bytes;
        Lines findings;
    };
    const std::string fish = record("ANIMALS", "A FISH");
    const std::string bird = record("ANIMALS", "A BIRD");
    // Inside the quoted text NUL shows as a space and other control bytes as their code page 437
    // glyphs, while the padding spaces at the end are cut. That is why a field padded with NUL
    // bytes is quoted at full width. Duplicates are found on the puzzle's bytes without regard to
    // the category, and listed in the order of their first records.
    const Case cases[] = {
        {"empty file", "", {}},
        {"sound records", fish + bird, {}},
        {"bytes over, fewer than half a record", fish + bird + "ABC",
         {"123 bytes: 2 records and 3 bytes more; the editor counts 2 puzzles, so it never shows the last 3 bytes "
          "and the next puzzle added writes over them"}},
        {"bytes over, more than half a record", fish + std::string(40, 'X'),
         {"100 bytes: 1 record and 40 bytes more; the editor counts 2 puzzles, the last of them the last 40 bytes "
          "filled up with NUL bytes"}},
        {"half a record after an odd count", fish + std::string(30, 'X'),
         {"90 bytes: 1 record and 30 bytes more; the editor counts 2 puzzles, the last of them the last 30 bytes "
          "filled up with NUL bytes"}},
        {"half a record after an even count", fish + bird + std::string(30, 'X'),
         {"150 bytes: 2 records and 30 bytes more; the editor counts 2 puzzles, so it never shows the last 30 bytes "
          "and the next puzzle added writes over them"}},
        {"lower case", fish + record("ANIMALS", "a Cat"),
         {"record 2: the puzzle \"a Cat\" holds lower-case letters: typed text is upper-cased, so the search never "
          "finds them"}},
        {"lower case in the category", record("Animals", "A CAT"),
         {"record 1: the category \"Animals\" holds lower-case letters: typed text is upper-cased, so the search "
          "never finds them"}},
        {"control bytes, each once", record("A\tB\t", "X") + record("Y", std::string("Z\0\0\r", 4)),
         {"record 1: the category \"A\xE2\x97\x8B" "B\xE2\x97\x8B\" holds control bytes (9)",
          "record 2: the puzzle \"Z  \xE2\x99\xAA\" holds control bytes (0, 13)"}},
        {"DEL is a control byte", record("A\x7F", "X"),
         {"record 1: the category \"A\xE2\x8C\x82\" holds control bytes (127)"}},
        {"empty fields", record("", "X") + record("Y", ""),
         {"record 1: the category is empty", "record 2: the puzzle is empty"}},
        {"a record of NUL bytes", std::string(60, '\0'),
         {"record 1: the category \"" + std::string(20, ' ') + "\" holds control bytes (0)",
          "record 1: the puzzle \"" + std::string(40, ' ') + "\" holds control bytes (0)"}},
        {"puzzles stored more than once, each group once",
         fish + bird + record("PETS", "A FISH") + bird + record("X", "A FISH"),
         {"the puzzle \"A FISH\" is stored 3 times: records 1, 3 and 5",
          "the puzzle \"A BIRD\" is stored 2 times: records 2 and 4"}},
        {"same text, other padding is no duplicate", fish + record("X", "A FISH" + std::string(34, '\0')),
         {"record 2: the puzzle \"A FISH" + std::string(34, ' ') + "\" holds control bytes (0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_puzzle_bytes(c.bytes), c.findings);
    }
}

// Every puzzle has its own number, so no duplicates add to the findings. 32,768 is one more than a
// signed 16-bit count can hold.
TEST(CheckPuzzleFile, MoreRecordsThanTheEditorOpens)
{
    std::string bytes;
    for (int n = 1; n <= 32768; ++n) bytes += record("C", "P" + std::to_string(n));
    EXPECT_EQ(check_puzzle_bytes(bytes),
              (Lines{"32768 puzzles by the editor's count, more than 32767: the editor stops with \"Too many "
                     "puzzles (more than 32767)\" rather than open it"}));
    // 32,767 records and 31 bytes: the count rounds up past the limit.
    bytes.resize(bytes.size() - 29);
    // 32,768 records are 1,966,080 bytes; less 29 that is 1,966,051, or 32,767 records and 31
    // bytes. 31 is more than half of 60, so the count is 32,768 again, and both findings appear,
    // the one on the length first.
    EXPECT_EQ(check_puzzle_bytes(bytes),
              (Lines{"1966051 bytes: 32767 records and 31 bytes more; the editor counts 32768 puzzles, the last of "
                     "them the last 31 bytes filled up with NUL bytes",
                     "32768 puzzles by the editor's count, more than 32767: the editor stops with \"Too many "
                     "puzzles (more than 32767)\" rather than open it"}));
}

// Length and number of records are judged apart, so one file can fail both: 27 bytes are one whole
// record and 1 byte over, and one record is fewer than 11. More than 11 records are no fault.
TEST(CheckChampionFile, NamesALengthOfPartRecordsAndAShortList)
{
    struct Case {
        const char* name;
        std::string bytes;
        Lines findings;
    };
    const Case cases[] = {
        {"the default list", default_champions(11), {}},
        {"a longer list", default_champions(20), {}},
        {"ten records", default_champions(10), {"10 records, fewer than the 11 of the champion list"}},
        {"empty", "", {"0 records, fewer than the 11 of the champion list"}},
        {"part of a record over", default_champions(11) + "PLAYER",
         {"292 bytes: 11 records and 6 bytes more, where every record is 26 bytes"}},
        {"short and broken", default_champions(1) + "X",
         {"27 bytes: 1 record and 1 byte more, where every record is 26 bytes",
          "1 record, fewer than the 11 of the champion list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_champion_bytes(c.bytes), c.findings);
    }
}
