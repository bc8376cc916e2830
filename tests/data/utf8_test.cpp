#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "data/cp437.h"
#include "support/cp437_text.h"
#include "data/utf8.h"

namespace {

using Kind = Utf8Character::Kind;

TEST(Utf8, TheFirstCharacterOrTheBytesToPassOver)
{
    struct Case {
        std::string_view bytes;
        Kind kind;
        char32_t code_point;
        std::size_t length;
    };
    const Case cases[] = {
        {"A\xc3\xa9", Kind::Character, U'A', 1},
        {"\xc3\xa9!", Kind::Character, U'\u00e9', 2},
        {"\xe2\x95\x94", Kind::Character, U'\u2554', 3},       // ╔
        {"\xf4\x8f\xbf\xbf", Kind::Character, U'\U0010ffff', 4},  // the last code point
        {"\xbf" "A", Kind::Invalid, 0, 1},                     // a stray continuation
        {"\xc0\xaf", Kind::Invalid, 0, 1},                     // overlong "/"
        {"\xe0\x80\x80", Kind::Invalid, 0, 1},                 // overlong, seen at the second byte
        {"\xed\xa0\x80", Kind::Invalid, 0, 1},                 // a surrogate
        {"\xf4\x90\x80\x80", Kind::Invalid, 0, 1},             // past U+10FFFF
        {"\xf5\x80", Kind::Invalid, 0, 1},
        {"\xe2\x95(", Kind::Invalid, 0, 2},                    // "(" breaks it and is read afresh
        {"\xe2\x95", Kind::Incomplete, 0, 2},
        {"\xf0\x9f", Kind::Incomplete, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const Utf8Character got = decode_utf8(c.bytes);
        EXPECT_EQ(got.kind, c.kind);
        if (c.kind == Kind::Character) {
            EXPECT_EQ(got.code_point, c.code_point);
        }
        EXPECT_EQ(got.length, c.length);
    }
}

TEST(Utf8, WrittenAsReadForEveryLength)
{
    for (const char32_t code_point : {U'z', U'\u00e9', U'\u2554', U'\U0001f600'}) {
        std::string bytes;
        append_utf8(bytes, code_point);
        const Utf8Character got = decode_utf8(bytes);
        EXPECT_EQ(got.kind, Kind::Character);
        EXPECT_EQ(got.code_point, code_point);
        EXPECT_EQ(got.length, bytes.size());
    }
}

TEST(Cp437, UnknownAndBrokenCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(cp437("\xe2\x95\x94\xe2\x95\x90 A\xc3\xa9"), "\xc9\xcd A\x82");
    EXPECT_EQ(cp437("\xe2\x82\xac|\xff|\xe2\x95"), "?|?|?");  // the euro sign; FF; a cut ╔
    EXPECT_EQ(cp437_to_utf8("\xc9\x01\x82"), "\xe2\x95\x94\xe2\x98\xba\xc3\xa9");
}

}  // namespace
