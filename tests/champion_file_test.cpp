/*
 * Checks the champion file by its raw bytes: each test writes through the data layer, closes the
 * file, then reads CHAMP.DAT back whole. The records are 26 bytes each, a name of 20 and a score
 * of 6, with nothing between them.
 */
#include <gtest/gtest.h>

#include "data/champion_file.h"
#include "fake_terminal.h"
#include "temp_dir.h"

TEST(ChampionFile, DefaultEntriesArePlayerNumbersWithScoreZero)
{
    EXPECT_EQ(default_champion_name(1), "PLAYER 1");
    EXPECT_EQ(default_champion_name(11), "PLAYER 11");
    EXPECT_EQ(default_champion_score(), " 0");
}

TEST(ChampionFile, NameIsLeftAndScoreRightJustified)
{
    struct Case {
        const char* what;
        std::string name, score;
        std::string bytes;  // the 26 bytes of the record
    };
    // Both fields keep their first bytes when the text is too long, although the score is
    // justified to the right: "1234567" is stored as "123456", not "234567".
    const Case cases[] = {
        {"default entry", "PLAYER 1", " 0", "PLAYER 1            "
                                            "     0"},
        {"long name is cut", "ABCDEFGHIJKLMNOPQRSTUVWXY", "123", "ABCDEFGHIJKLMNOPQRST"
                                                                 "   123"},
        {"long score keeps its first bytes", "X", "1234567", "X                   "
                                                             "123456"},
        {"empty texts", "", "", "                    "
                                "      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FakeConsole t;
        ChampionFile file = open_champion_file(t.con);
        write_champion_record(file, 1, c.name, c.score);
        close_champion_file(file);
        EXPECT_EQ(file_bytes("CHAMP.DAT"), c.bytes);
    }
}

TEST(ChampionFile, WritesAtTheRecordsPlaceAndNeverCuts)
{
    TempDir dir;
    const std::string old_records = std::string(26, 'a') + std::string(26, 'b') + std::string(26, 'c');
    write_file("CHAMP.DAT", old_records);
    FakeConsole t;
    ChampionFile file = open_champion_file(t.con);
    // Record n starts at byte 26 * (n - 1). Record 2 replaces bytes 26 to 51 and leaves its
    // neighbours alone; record 4 starts at byte 78, just where the three old records end, so the
    // file grows to 104 bytes.
    write_champion_record(file, 2, "NEW", "7");
    write_champion_record(file, 4, "LAST", "42");
    close_champion_file(file);
    EXPECT_EQ(file_bytes("CHAMP.DAT"), std::string(26, 'a') +
                                           "NEW                      7" +
                                           std::string(26, 'c') +
                                           "LAST                    42");
}

TEST(ChampionFile, OpeningCreatesAnEmptyFileAndLeavesAnOldOneAsItWas)
{
    TempDir dir;
    FakeConsole t;
    {
        ChampionFile file = open_champion_file(t.con);
        close_champion_file(file);
    }
    EXPECT_TRUE(file_exists("CHAMP.DAT"));
    EXPECT_EQ(file_bytes("CHAMP.DAT"), "");

    // 27 bytes are one more than a record, so opening or closing that cut the file to whole
    // records would show here.
    write_file("CHAMP.DAT", "twenty-seven odd bytes here");
    {
        ChampionFile file = open_champion_file(t.con);
        close_champion_file(file);
    }
    EXPECT_EQ(file_bytes("CHAMP.DAT"), "twenty-seven odd bytes here");
}
