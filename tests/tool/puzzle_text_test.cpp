#include <gtest/gtest.h>

#include <span>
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
        // Beta, mu and the ohm sign are taken for the code page's sharp s, micro sign and
        // Omega that they look like; omega, which looks like none, is refused.
        {"the look-alikes", "\xCE\xB2 10 \xCE\xBC\x46 5 \xE2\x84\xA6", "\xE1 10 \xE6" "F 5 \xEA", ""},
        {"small omega", "\xCF\x89", "", "the text holds \xCF\x89 (U+03C9), which code page 437 lacks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypedText text;
        read_typed_text(c.utf8, "text", text);
        EXPECT_EQ(text.bytes, c.bytes);
        EXPECT_EQ(text.refusal, c.refusal);
    }
}

// A stored field loses the spaces after its last other byte, wherever that byte falls in
// the words of eight that the padding is passed over in.
TEST(StoredField, LosesItsPaddingUpToItsLastOtherByte)
{
    for (const std::size_t width : {std::size_t{20}, std::size_t{40}}) {
        EXPECT_EQ(without_padding(std::string(width, ' ')), "");
        for (std::size_t last = 0; last < width; ++last) {
            for (const char byte : {'X', '\0', '\xFF'}) {
                SCOPED_TRACE(std::to_string(width) + " bytes, the last other at " + std::to_string(last));
                std::string field(width, ' ');
                field[0] = 'A';
                field[last] = byte;
                EXPECT_EQ(without_padding(field), field.substr(0, last + 1));
            }
        }
    }
}

// One byte that is not printable ASCII, at any place of a record, makes it not printable.
TEST(StoredRecord, IsPrintableAsciiOnlyWhenEveryByteIs)
{
    const std::string printable = std::string(" ~AZaz09!") + std::string(51, 'M');
    EXPECT_TRUE(is_printable_ascii_record(std::span<const char, 60>(printable.data(), 60)));
    for (std::size_t at = 0; at < 60; ++at) {
        for (const char byte : {'\x1F', '\x7F', '\x80', '\xFF', '\0'}) {
            SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(byte)) + " at " + std::to_string(at));
            std::string record = printable;
            record[at] = byte;
            EXPECT_FALSE(is_printable_ascii_record(std::span<const char, 60>(record.data(), 60)));
        }
    }
}
