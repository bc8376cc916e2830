#include <gtest/gtest.h>

#include <string>

#include "tool/puzzle_text.h"

// Texts long enough to be taken in whole words of eight bytes, with the bytes that border
// a to z and the ones that stop a word at every place of one.
TEST(TypedText, IsUpperCasedAndMappedWhereverItsBytesFall)
{
    struct Case {
        const char* name;
        std::string utf8, bytes, refusal;
    };
    const Case cases[] = {
        {"the alphabet", "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", ""},
        {"the neighbours of a to z", "`az{@AZ[`az{@AZ[~ !", "`AZ{@AZ[`AZ{@AZ[~ !", ""},
        {"e acute in the first word", "caf\xC3\xA9 au lait noir", "CAF\x82 AU LAIT NOIR", ""},
        {"e acute in the second word", "au lait, caf\xC3\xA9", "AU LAIT, CAF\x82", ""},
        {"u umlaut last", "gr\xC3\xBCn und gr\xC3\xBC", "GR\x81N UND GR\x81", ""},
        {"tab in the second word", "12345678\tabcdefgh", "", "the text holds the control character U+0009"},
        {"delete at the end of a word", "1234567\x7F" "abc", "", "the text holds the control character U+007F"},
        {"not UTF-8 in the second word", "abcdefghi\xFFj", "", "the text is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypedText text;
        read_typed_text(c.utf8, "text", text);
        EXPECT_EQ(text.bytes, c.bytes);
        EXPECT_EQ(text.refusal, c.refusal);
    }
}
