#include "frames/sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frames/repeat_probe.h"

// A length that differs from what the writer writes would weigh every way of drawing
// wrongly, and the bound with it.
TEST(Sequences, EachIsAsLongAsWhatItsWriterWrites)
{
    std::string out;
    for (const CountedSequence* counted : counted_sequences) {
        SCOPED_TRACE(counted->name);
        for (int count = 1; count <= 255; ++count) {
            out.clear();
            counted->write(out, count);
            EXPECT_EQ(static_cast<int>(out.size()), counted->length(count)) << count;
            EXPECT_TRUE(out.starts_with("\x1b[") && out.back() == counted->final_byte) << count;
        }
    }
    const int numbers[] = {1, 2, 9, 10, 25, 80, 99, 100, 255};
    for (const PairSequence* pair : pair_sequences) {
        SCOPED_TRACE(pair->name);
        for (const int first : numbers) {
            for (const int second : numbers) {
                out.clear();
                pair->write(out, first, second);
                EXPECT_EQ(static_cast<int>(out.size()), pair->length(first, second)) << first << ";" << second;
                EXPECT_LE(pair->least_length(first, second), pair->length(first, second));
            }
        }
    }
    // A fixed sequence is one control byte, or begins with ESC and has no other.
    for (const FixedSequence* fixed : fixed_sequences) {
        SCOPED_TRACE(fixed->name);
        ASSERT_FALSE(fixed->bytes.empty());
        EXPECT_LT(static_cast<unsigned char>(fixed->bytes[0]), 0x20);
        if (fixed->bytes.size() > 1) {
            EXPECT_EQ(fixed->bytes[0], '\x1b');
            for (const char byte : fixed->bytes.substr(1)) EXPECT_GE(static_cast<unsigned char>(byte), 0x20);
        }
    }
}

TEST(Sequences, NumbersAreLeftOutAtTheirDefaultWhereTheFormSays)
{
    struct Case {
        std::string_view name;
        std::string written, bytes;
    };
    const auto counted = [](const CountedSequence& sequence, int count) {
        std::string out;
        sequence.write(out, count);
        return out;
    };
    const auto pair = [](const PairSequence& sequence, int first, int second) {
        std::string out;
        sequence.write(out, first, second);
        return out;
    };
    const Case cases[] = {
        {"home", pair(sequence::cursor_position, 1, 1), "\x1b[H"},
        {"a row's start", pair(sequence::cursor_position, 5, 1), "\x1b[5H"},
        // The row is written with the column, though a terminal takes ESC[;9H too.
        {"the top row", pair(sequence::cursor_position, 1, 9), "\x1b[1;9H"},
        {"far", pair(sequence::cursor_position, 24, 59), "\x1b[24;59H"},
        // Both margins always.
        {"region from the top", pair(sequence::scroll_region, 1, 20), "\x1b[1;20r"},
        {"one more", counted(sequence::repeat, 1), "\x1b[b"},
        {"many more", counted(sequence::repeat, 19), "\x1b[19b"},
        {"many cells erased", counted(sequence::erase_characters, 100), "\x1b[100X"},
        // Made from the table as the program is built; its repeat's count is written.
        {"the repeat's trial", std::string{repeat_probe}, "\x1b[25H\xe2\x95\x90\x1b[1b\x1b[6n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, c.bytes);
    }
    EXPECT_EQ(sequence::cursor_position.least_length(1, 9), 5);  // ESC[;9H
    EXPECT_EQ(sequence::scroll_region.least_length(1, 20), 6);   // ESC[;20r
}
