/*
 * Runs the tool's commands inside the test process on real files and checks the exit status, the
 * text put out and the bytes left on disk. A test sets up a TempDir before it names a file, then
 * run() calls the command with a TestIo, which collects both streams and lets an early end of the
 * program come back as a status. Stored files are built from record() and champion(), so the
 * expected bytes are spelled out field by field. The failure tests replace single entries of
 * file_calls(), which the command reaches without being handed them, and hold a
 * RealFileCallsAfterwards to undo that after each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <sstream>
#include <string>

#include <unistd.h>

#include "data/puzzle_file.h"
#include "data/record_file.h"
#include "support/file_failure.h"
#include "support/temp_dir.h"
#include "tool/check.h"
#include "tool/listing.h"
#include "tool/tool_io.h"
#include "tool/transfer.h"

namespace {

// The end of the program, thrown where the tool would exit.
struct ToolEnded {
    int status;
};

// A base of TestIo named before ToolIo, because bases are constructed in that order: the streams
// exist by the time ToolIo's constructor is handed them. As members of TestIo they would come into
// being only after it.
struct Buffers {
    std::ostringstream out_text, err_text;
};

class TestIo : private Buffers, public ToolIo {
public:
    TestIo() : ToolIo(out_text, err_text) {}
    // It may not return, so it throws. The command's local objects are destroyed on the way out to
    // run().
    [[noreturn]] void end_program(int status) override { throw ToolEnded{status}; }
    std::string out() const { return out_text.str(); }
    std::string err() const { return err_text.str(); }
};

// Gives the exit status whether the command returns it or ends through end_program(), so a test
// compares both in the same way. Any other exception passes on to the test.
template <typename Command>
int run(TestIo& io, Command command)
{
    try {
        return command(io);
    } catch (const ToolEnded& ended) {
        return ended.status;
    }
}

// The csv text is the whole file, header line included. It lands in the current directory, so the
// caller's TempDir must exist first.
int import_csv(TestIo& io, std::string_view csv, bool dry_run = false)
{
    write_file("in.csv", csv);
    return run(io, [&](ToolIo& tool) { return import_puzzles(tool, "in.csv", dry_run); });
}

// One stored champion of 26 bytes: the name filled with spaces to 20, then the score set right in
// 6, so "12345" gets one space before it. A score may have at most 6 characters, since the
// subtraction is unsigned and would wrap.
std::string champion(std::string name, std::string score)
{
    name.resize(20, ' ');
    return name + std::string(6 - score.size(), ' ') + score;
}

// Puzzles over every byte that a sound file may hold: no lower case, no control bytes,
// commas, quotes and leading spaces among them, texts of every length.
std::string generated_puzzle_file(int count)
{
    // 197 byte values remain: the 224 from 32 to 255, less 127 and the 26 lower-case letters. The
    // counter is an int because an unsigned char could never pass 255 and end the loop.
    std::string allowed;
    for (int byte = 32; byte <= 255; ++byte)
        if (byte != 127 && (byte < 'a' || byte > 'z')) allowed += static_cast<char>(byte);
    // The fixed seed gives the same file on every run. The standard lays down the engine's numbers
    // but not those of its distributions, hence the plain remainder below.
    std::mt19937 random(12);
    const auto text = [&](std::size_t length) {
        std::string t;
        for (std::size_t i = 0; i < length; ++i) t += allowed[random() % allowed.size()];
        return t;
    };
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
        // A number at the end keeps every puzzle apart and every field from being blank.
        const std::string number = std::to_string(n);
        // The random part leaves room for the number: for 3000, with four digits, it has 0 to 16
        // bytes, so the category has 4 to 20 and is never cut. The puzzle likewise stays within
        // 40.
        const std::string category = text(random() % (20 - number.size() + 1)) + number;
        const std::string puzzle = text(random() % (40 - number.size() + 1)) + number;
        bytes += record(category, puzzle);
    }
    return bytes;
}

}  // namespace

TEST(ToolExportImport, ExportThenImportGivesBackTheFileByteForByte)
{
    const std::string original = generated_puzzle_file(3000);
    // The check must find nothing in the generated file, or a difference later on could come from
    // the input and not from the export or the import.
    ASSERT_EQ(check_puzzle_bytes(original), std::vector<std::string>{});
    std::string csv;
    {
        // This directory ends with the block and only the CSV text is carried out of it, so the
        // import below has to build the puzzle file from nothing.
        TempDir dir;
        write_file("TORNAVEX.DAT", original);
        TestIo io;
        EXPECT_EQ(run(io, [](ToolIo& tool) { return export_puzzles(tool, "out.csv"); }), exit_done);
        csv = file_bytes("out.csv");
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), original);
    }
    TempDir empty;
    TestIo io;
    EXPECT_EQ(import_csv(io, csv), exit_done);
    EXPECT_EQ(io.err(), "added 3000 puzzles, refused 0 lines\n");
    EXPECT_TRUE(file_bytes("TORNAVEX.DAT") == original) << "the imported file differs from the exported one";
}

TEST(ToolExport, WritesTheHeaderAndEachPuzzleWithoutPadding)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("ANIMALS", "A FISH") + record("CAF\x82, BAR", " SAY \"HI\""));
    TestIo io;
    EXPECT_EQ(run(io, [](ToolIo& tool) { return export_puzzles(tool, ""); }), exit_done);
    // An empty output name sends the CSV to the output stream. The comma and the quotes cause the
    // quoting, and quotes inside a field are doubled. The space that begins the second puzzle is
    // content and stays, while the padding at the end goes.
    EXPECT_EQ(io.out(), "category,puzzle\r\n"
                        "ANIMALS,A FISH\r\n"
                        "\"CAF\xC3\xA9, BAR\",\" SAY \"\"HI\"\"\"\r\n");
}

TEST(ToolImport, AppendsAfterAFreshCountAndReportsEachRefusal)
{
    TempDir dir;
    write_file("TORNAVEX.DAT", record("OLD", "A FISH"));
    TestIo io;
    EXPECT_EQ(import_csv(io, "category,puzzle\nbirds,a bird\nx,a fish\n" + std::string(21, 'c') + ",y\nz,a bird\n"),
              exit_found_wanting);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("OLD", "A FISH") + record("BIRDS", "A BIRD"));
    EXPECT_EQ(io.err(), "line 3: already stored as puzzle 1\n"
                        "line 4: the category has 21 characters, at most 20\n"
                        "line 5: repeats line 2\n"
                        "added 1 puzzle, refused 3 lines\n");
}

TEST(ToolImport, ADryRunReportsTheSameAndWritesNothing)
{
    struct Case {
        const char* name;
        bool file_exists;
    };
    for (const Case c : {Case{"file present", true}, Case{"file missing", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.file_exists) write_file("TORNAVEX.DAT", record("OLD", "A FISH"));
        TestIo io;
        // With the file present "a fish" is a repeat and only "new" would be added, which gives
        // status 1; without it both lines would be.
        EXPECT_EQ(import_csv(io, "category,puzzle\nx,a fish\ny,new\n", true), c.file_exists ? 1 : 0);
        EXPECT_EQ(io.err(), std::string(c.file_exists ? "line 2: already stored as puzzle 1\n" : "") +
                                (c.file_exists ? "would add 1 puzzle, refused 1 line (a dry run: nothing was written)\n"
                                               : "would add 2 puzzles, refused 0 lines (a dry run: nothing was written)\n"));
        // Existence is checked by itself, because a missing file and an empty one both compare
        // equal to "" in the next line.
        EXPECT_EQ(file_exists("TORNAVEX.DAT"), c.file_exists);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.file_exists ? record("OLD", "A FISH") : "");
    }
}

TEST(ToolImport, LookAlikesAreStoredAsTheCodePagesOwnAndExportedSo)
{
    TempDir dir;
    TestIo io;
    // Beta, mu and the ohm sign in; sharp s, the micro sign and Omega stored and out.
    EXPECT_EQ(import_csv(io, "category,puzzle\nunits,\xCE\xB2 \xCE\xBCm \xE2\x84\xA6\n"), exit_done);
    // The m after the micro sign becomes M, but the sign itself is not upper-cased.
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("UNITS", "\xE1 \xE6M \xEA"));
    EXPECT_EQ(run(io, [](ToolIo& tool) { return export_puzzles(tool, ""); }), exit_done);
    // The way back is not the way in: the ohm sign U+2126 comes out as Omega U+03A9, and beta
    // U+03B2 as sharp s U+00DF.
    EXPECT_EQ(io.out(), "category,puzzle\r\nUNITS,\xC3\x9F \xC2\xB5M \xCE\xA9\r\n");
}

TEST(ToolImport, CreatesTheFileOnlyWhenItAddsAPuzzle)
{
    TempDir dir;
    TestIo io;
    // All three imports share one directory and one TestIo, so their order matters: the file must
    // still be missing after the first two. The error text piles up, which is why the second
    // message is searched for and not compared whole.
    EXPECT_EQ(import_csv(io, "category,puzzle\nx,\n"), exit_found_wanting);
    EXPECT_FALSE(file_exists("TORNAVEX.DAT"));
    EXPECT_EQ(import_csv(io, "puzzles\nx,y\n"), exit_trouble);
    EXPECT_FALSE(file_exists("TORNAVEX.DAT"));
    EXPECT_NE(io.err().find("in.csv: line 1: the first line must be the header category,puzzle\n"), std::string::npos);
    EXPECT_EQ(import_csv(io, "category,puzzle\nx,y\n"), exit_done);
    EXPECT_EQ(file_bytes("TORNAVEX.DAT"), record("X", "Y"));
}

TEST(ToolImport, AFailureInTheMiddleLeavesTheFileAsItWas)
{
    struct Case {
        const char* name;
        bool file_before;
        // Counts from 1 over the calls of pwrite in one case.
        int failing_write;  // 0: the sync fails
        int error_number;
        std::string message;
    };
    const Case cases[] = {
        {"disk full at the second run of records", true, 2, ENOSPC,
         "tornavex-puzzles: TORNAVEX.DAT: Disk full (No space left on device)\n"},
        {"the sync refused", true, 0, EIO,
         "tornavex-puzzles: TORNAVEX.DAT: Path/File access error (Input/output error)\n"},
        {"a file the import created", false, 3, ENOSPC,
         "tornavex-puzzles: TORNAVEX.DAT: Disk full (No space left on device)\n"},
    };
    // 90 bytes: the count of 2 puts the new records after a gap, which goes again too.
    const std::string before = record("OLD", "ONE") + std::string(30, 'X');
    std::string csv = "category,puzzle\n";
    // 2500 puzzles must need at least three writes, or the third case would never reach its
    // failure.
    for (int n = 1; n <= 2500; ++n) csv += "x,puzzle " + std::to_string(n) + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.file_before) write_file("TORNAVEX.DAT", before);
        RealFileCallsAfterwards restore;
        int writes = 0;
        // Writes other than the chosen one go through to the real call, so the file has really
        // grown and there is something to take back. The comma expression sets errno and then
        // gives -1, as a failing system call does.
        file_calls().pwrite = [&](int fd, const void* bytes, std::size_t size, off_t offset) -> ssize_t {
            if (++writes == c.failing_write) return errno = c.error_number, -1;
            return ::pwrite(fd, bytes, size, offset);
        };
        // The write counter starts at 1 and never equals 0, so here every record is written and
        // only the sync fails.
        if (c.failing_write == 0) file_calls().sync = [&](int) { return errno = c.error_number, -1; };
        TestIo io;
        EXPECT_EQ(import_csv(io, csv), exit_trouble);
        EXPECT_EQ(io.err(), c.message);
        // Shows that the failing write was reached. For the sync case it holds trivially.
        EXPECT_GE(writes, c.failing_write);
        EXPECT_EQ(file_exists("TORNAVEX.DAT"), c.file_before);
        EXPECT_EQ(file_bytes("TORNAVEX.DAT"), c.file_before ? before : "");
    }
}

TEST(ToolImport, ACutBackThatFailsIsReportedWithWhatTheFileHolds)
{
    TempDir dir;
    // These 90 bytes count as two records of 60, so the new ones start at byte 120 and bytes 90 to
    // 119 are the gap.
    const std::string before = record("OLD", "ONE") + std::string(30, 'X');
    write_file("TORNAVEX.DAT", before);
    std::string csv = "category,puzzle\n";
    std::string first_run;
    for (int n = 1; n <= 1500; ++n) {
        csv += "x,puzzle " + std::to_string(n) + "\n";
        // Collects what the first write is to hold, in upper case as it is stored.
        // records_per_write has to be below 1500, or no second write would come to fail.
        if (n <= records_per_write) first_run += record("X", "PUZZLE " + std::to_string(n));
    }
    RealFileCallsAfterwards restore;
    int writes = 0;
    file_calls().pwrite = [&](int fd, const void* bytes, std::size_t size, off_t offset) -> ssize_t {
        if (++writes == 2) return errno = ENOSPC, -1;
        return ::pwrite(fd, bytes, size, offset);
    };
    // Its error differs from that of the write, so the two messages show that each failure keeps
    // its own reason.
    file_calls().truncate = [](int, off_t) { return errno = EIO, -1; };
    TestIo io;
    EXPECT_EQ(import_csv(io, csv), exit_trouble);
    EXPECT_EQ(io.err(), "tornavex-puzzles: TORNAVEX.DAT: Disk full (No space left on device)\n"
                        "tornavex-puzzles: TORNAVEX.DAT: could not be cut back to the 90 bytes it had before the "
                        "command (Input/output error): the records written before the failure are still in it\n");
    // The first run went down whole after the gap that the count of 2 leaves; the second
    // not at all.
    EXPECT_TRUE(file_bytes("TORNAVEX.DAT") == before + std::string(30, '\0') + first_run);
}

TEST(ToolImport, AFullDiskForRealEndsWithTheEditorsMessageAndTheSystemsReason)
{
    TempDir dir;
    // On Linux every write to /dev/full fails with ENOSPC, so this runs the real system calls with
    // none replaced. Without the link the import would simply succeed, hence the ASSERT.
    ASSERT_EQ(::symlink("/dev/full", "TORNAVEX.DAT"), 0);
    TestIo io;
    EXPECT_EQ(import_csv(io, "category,puzzle\nx,y\n"), exit_trouble);
    EXPECT_EQ(io.err(), "tornavex-puzzles: TORNAVEX.DAT: Disk full (No space left on device)\n");
}

TEST(ToolList, AlignsNumberCategoryAndPuzzleAndDropsThePadding)
{
    TempDir dir;
    std::string bytes;
    for (int n = 1; n <= 10; ++n) bytes += record("CAT " + std::to_string(n), "PUZZLE " + std::to_string(n));
    bytes += record("", "");  // a blank record still has its line
    write_file("TORNAVEX.DAT", bytes);
    struct Case {
        std::optional<std::int32_t> first, last;
        std::string listing;
    };
    // The number column is as wide as the file's highest number, 11, even when only 2 and 3 are
    // listed. A last number past the end stops at the end, and a first one past it lists nothing
    // and is still no error.
    const Case cases[] = {
        {9, std::nullopt, " 9  CAT 9                 PUZZLE 9\n"
                          "10  CAT 10                PUZZLE 10\n"
                          "11\n"},
        {2, 3, " 2  CAT 2                 PUZZLE 2\n"
               " 3  CAT 3                 PUZZLE 3\n"},
        {10, 50, "10  CAT 10                PUZZLE 10\n"
                 "11\n"},
        {12, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.value_or(0));
        TestIo io;
        EXPECT_EQ(run(io, [&](ToolIo& tool) { return list_puzzles(tool, c.first, c.last); }), exit_done);
        EXPECT_EQ(io.out(), c.listing);
    }
    TestIo io;
    EXPECT_EQ(run(io, [](ToolIo& tool) { return list_puzzles(tool, {}, {}); }), exit_done);
    const std::string all = io.out();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 11);
}

TEST(ToolList, AShortLastRecordReadsAsTheEditorReadsIt)
{
    // 100 bytes count as two records; the missing 20 bytes of the second read as NUL
    // bytes, whose glyph is a blank.
    TempDir dir;
    // 60 bytes and then 40: a whole category of 20 and the first 20 of the puzzle's 40.
    write_file("TORNAVEX.DAT", record("ANIMALS", "A FISH") + "SECOND CATEGORY     HALF A PUZZLE       ");
    TestIo io;
    EXPECT_EQ(run(io, [](ToolIo& tool) { return list_puzzles(tool, {}, {}); }), exit_done);
    EXPECT_EQ(io.out(), "1  ANIMALS               A FISH\n"
                        "2  SECOND CATEGORY       HALF A PUZZLE\n");
    EXPECT_EQ(file_bytes("TORNAVEX.DAT").size(), 100u);
}

TEST(ToolFind, MatchesCategoryOrPuzzleInAnyCase)
{
    TempDir dir;
    // The last literal is split because a hex escape takes in every hex digit that follows, and E
    // is one.
    write_file("TORNAVEX.DAT", record("ANIMALS", "A FISH") + record("FOOD", "CR\x90ME BR\x9A" "L\x90" "E") +
                                   record("FISHING", "A ROD") + record("X", "NOT A FI SH"));
    struct Case {
        std::string text;
        int status;
        std::string found;
    };
    // "fish" is found in the puzzle of record 1 and in the category of record 3, but not across
    // the space in "FI SH". The search text is upper-cased as typed text is, so \xC3\xBC finds the
    // stored \x9A. Status 1 means that nothing matched.
    const Case cases[] = {
        {"fish", 0, "1  ANIMALS               A FISH\n3  FISHING               A ROD\n"},
        {"Cr\xC3\xA9me br\xC3\xBBl", 1, ""},  // û has no capital in the code page
        {"cr\xC3\xA9me br\xC3\xBC", 0, "2  FOOD                  CR\xC3\x89ME BR\xC3\x9CL\xC3\x89" "E\n"},
        {"H ", 1, ""},  // the padding after a field is not part of it
        {"zebra", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestIo io;
        EXPECT_EQ(run(io, [&](ToolIo& tool) { return find_puzzles(tool, c.text); }), c.status);
        EXPECT_EQ(io.out(), c.found);
    }
}

TEST(ToolCheck, ExitStatusSaysWhetherAnythingIsWrong)
{
    struct Case {
        const char* name;
        // Without a value the file is not written at all, which is not the same as an empty one.
        std::optional<std::string> puzzles, champions;
        int status;
        std::string report;
    };
    std::string champions;
    for (int n = 1; n <= 11; ++n) champions += champion("PLAYER " + std::to_string(n), "0");
    // A missing champion list is a finding, status 1, and the report goes on. A missing puzzle
    // file ends the check with status 2 before anything is reported, even with a sound champion
    // list there.
    const Case cases[] = {
        {"sound", record("A", "B"), champions, 0,
         "TORNAVEX.DAT: nothing wrong (1 record)\nCHAMP.DAT: nothing wrong (11 records)\n"},
        {"a fault", record("A", "b"), champions, 1,
         "TORNAVEX.DAT: record 1: the puzzle \"b\" holds lower-case letters: typed text is upper-cased, so the "
         "search never finds them\nCHAMP.DAT: nothing wrong (11 records)\n"},
        {"no champion list", record("A", "B"), std::nullopt, 1,
         "TORNAVEX.DAT: nothing wrong (1 record)\nCHAMP.DAT: missing; the editor's Clear top ten writes it\n"},
        {"no puzzle file", std::nullopt, champions, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.puzzles) write_file("TORNAVEX.DAT", *c.puzzles);
        if (c.champions) write_file("CHAMP.DAT", *c.champions);
        TestIo io;
        EXPECT_EQ(run(io, check_files), c.status);
        EXPECT_EQ(io.out(), c.report);
        EXPECT_EQ(file_exists("TORNAVEX.DAT"), c.puzzles.has_value()) << "check creates no file";
        EXPECT_EQ(file_exists("CHAMP.DAT"), c.champions.has_value()) << "check creates no file";
    }
}

TEST(ToolChampions, ShowsRankNameAndScore)
{
    TempDir dir;
    std::string bytes;
    for (int n = 1; n <= 10; ++n) bytes += champion("PLAYER " + std::to_string(n), std::to_string(n * 100));
    // The four bytes of "PART" are too few for a champion of 26 and get no line.
    write_file("CHAMP.DAT", bytes + champion("B\x94RGE", "12345") + "PART");
    TestIo io;
    EXPECT_EQ(run(io, show_champions), exit_done);
    const std::string out = io.out();
    // Ranks follow the order in the file, not the score: 100 stands before 200.
    EXPECT_TRUE(out.starts_with(" 1  PLAYER 1                 100\n"
                                " 2  PLAYER 2                 200\n"))
        << out;
    // The name column is filled by characters, not bytes: the o umlaut takes two bytes in UTF-8,
    // yet the scores stay in line.
    EXPECT_TRUE(out.ends_with("10  PLAYER 10               1000\n"
                              "11  B\xC3\xB6RGE                  12345\n"))
        << out;
}

TEST(ToolCommands, AMissingFileIsReportedAndNeverCreated)
{
    TempDir dir;
    const auto list_all = [](ToolIo& tool) { return list_puzzles(tool, {}, {}); };
    const auto find_x = [](ToolIo& tool) { return find_puzzles(tool, "X"); };
    const auto export_all = [](ToolIo& tool) { return export_puzzles(tool, ""); };
    // The lambdas capture nothing, so they convert to the same function pointer type as
    // check_files and fit in one list. They share a directory, so a file that one of them created
    // would change the message of the next.
    for (const auto& command : std::initializer_list<int (*)(ToolIo&)>{list_all, find_x, export_all, check_files}) {
        TestIo io;
        EXPECT_EQ(run(io, command), exit_trouble);
        EXPECT_EQ(io.err(), "tornavex-puzzles: TORNAVEX.DAT: No such file or directory\n");
    }
    TestIo io;
    EXPECT_EQ(run(io, show_champions), exit_trouble);
    EXPECT_EQ(io.err(), "tornavex-puzzles: CHAMP.DAT: No such file or directory\n");
    EXPECT_FALSE(file_exists("TORNAVEX.DAT"));
    EXPECT_FALSE(file_exists("CHAMP.DAT"));
}
