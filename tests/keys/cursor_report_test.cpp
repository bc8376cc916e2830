/*
 * Both tests feed raw terminal bytes to a fresh KeyDecoder and then look at its two outputs, the
 * key presses and the cursor report. Calling await_cursor_report first is what lets an ESC [ row ;
 * column R sequence become a report.
 */
#include "keys/key_decode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "keys/decoder_presses.h"

namespace {

using namespace decoder_test;

// A terminal asked where its cursor stands after it was put on row 25: the answer on that
// row is no key, a modified F3 (row 1) still is, and only the first answer counts.
TEST(CursorReport, AnswerOnTheAskedRowIsTakenOnceAndF3StaysAKey)
{
    // Each piece goes in by its own feed call, so an answer split between reads must still be
    // joined.
    struct Case {
        const char* name;
        std::vector<std::string_view> pieces;
        std::optional<CursorReport> report;
        Presses presses;
        bool still_awaited;
    };
    // A sequence on another row reads as F3 with modifiers: in 24;3R the 3 is 1 + Alt 2, giving
    // scan code 106. A malformed answer on row 25 still ends the wait, with column -1.
    const Case cases[] = {
        {"answer", {"\x1b[25;3R"}, CursorReport{25, 3}, {}, false},
        {"answer in pieces", {"\x1b[2", "5;", "2R"}, CursorReport{25, 2}, {}, false},
        {"answer between keys", {"a\x1b[25;3Rb"}, CursorReport{25, 3}, {chr('a'), chr('b')}, false},
        {"answer twice", {"\x1b[25;3R", "\x1b[25;2R"}, CursorReport{25, 3}, {}, false},
        {"Shift+F3 while awaited", {"\x1b[1;2R"}, std::nullopt, {plain(86, shift)}, true},
        {"answer on another row", {"\x1b[24;3R"}, std::nullopt, {plain(106, alt)}, true},
        {"column missing", {"\x1b[25R"}, CursorReport{25, -1}, {}, false},
        {"a number too many", {"\x1b[25;3;1R"}, CursorReport{25, -1}, {}, false},
        {"a part after the column", {"\x1b[25;3:1R"}, CursorReport{25, -1}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        decoder.await_cursor_report(25);
        for (const std::string_view piece : c.pieces) decoder.feed(piece);
        EXPECT_EQ(take_all(decoder), c.presses);
        EXPECT_EQ(decoder.take_cursor_report(), c.report);
        // Taking the report empties it, so a second take finds none.
        EXPECT_EQ(decoder.take_cursor_report(), std::nullopt);
        EXPECT_EQ(decoder.cursor_report_awaited(), c.still_awaited);
    }
}

TEST(CursorReport, NothingIsTakenForAReportNeverAskedFor)
{
    KeyDecoder decoder;
    decoder.feed("\x1b[25;3R");
    EXPECT_EQ(decoder.take_cursor_report(), std::nullopt);
    EXPECT_FALSE(decoder.cursor_report_awaited());
}

}  // namespace
