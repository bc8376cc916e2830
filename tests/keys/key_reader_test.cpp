#include "keys/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;
using Kind = KeyToken::Kind;

// A sequence's parameters as they were sent: fields by ";", parts by ":", the missing
// ones at the end of a field or of the list left out.
std::string parameters_text(const Parameters& parameters)
{
    std::vector<std::string> fields;
    for (std::size_t field = 0; field < Parameters::field_count; ++field) {
        std::string text;
        std::size_t parts = Parameters::part_count;
        while (parts > 0 && parameters.part(field, parts - 1) < 0) --parts;
        for (std::size_t at = 0; at < parts; ++at) {
            if (at > 0) text += ':';
            if (parameters.part(field, at) >= 0) text += std::to_string(parameters.part(field, at));
        }
        fields.push_back(text);
    }
    while (!fields.empty() && fields.back().empty()) fields.pop_back();
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) joined += (i > 0 ? ";" : "") + fields[i];
    return joined;
}

std::string with_parameters(const KeyToken& token, const std::string& final_byte)
{
    const std::string parameters = parameters_text(token.parameters);
    return parameters.empty() ? final_byte : parameters + " " + final_byte;
}

std::string describe(const KeyToken& token)
{
    const std::string alt = token.alt ? "alt " : "";
    const std::string final_byte(1, static_cast<char>(token.final_byte));
    switch (token.kind) {
    case Kind::Character: return alt + "U+" + std::to_string(static_cast<unsigned>(token.code_point));
    case Kind::Csi: return alt + "CSI " + with_parameters(token, final_byte);
    case Kind::Ss3: return alt + "SS3 " + with_parameters(token, final_byte);
    case Kind::LinuxFunction: return alt + "CSI [ " + final_byte;
    case Kind::LineBreak: return "line break";
    case Kind::PasteStart: return "paste start";
    case Kind::PasteEnd: return "paste end";
    case Kind::Reply:
        switch (token.reply) {
        case Reply::DeviceAttributes: return "DA1 " + parameters_text(token.parameters);
        case Reply::KittyKeyboard: return "kitty flags " + parameters_text(token.parameters);
        case Reply::Mode: return "mode " + parameters_text(token.parameters);
        }
        break;
    case Kind::Dropped: return "dropped";
    }
    return "?";
}

// The tokens of the bytes, fed one at a time, and of a quiet spell after them.
std::string read_tokens(std::string_view bytes)
{
    KeyReader reader;
    std::vector<KeyToken> tokens;
    for (const char byte : bytes) reader.feed(static_cast<std::uint8_t>(byte), tokens);
    reader.flush(tokens);
    std::string text;
    for (const KeyToken& token : tokens) text += (text.empty() ? "" : ", ") + describe(token);
    return text;
}

TEST(KeyReader, BytesBecomeTokens)
{
    struct Case {
        std::string_view bytes;
        std::string_view tokens;
    };
    const Case cases[] = {
        // Characters: ASCII, control bytes, UTF-8 read whole.
        {"a\r\x7f\x03", "U+97, U+13, U+127, U+3"},
        {"\0"sv, "U+0"},
        {"\xc3\xa9\xe2\x82\xac", "U+233, U+8364"},
        // ESC alone is a character once the input is quiet; before a key's byte it is Alt.
        {"\x1b", "U+27"},
        {"\x1b\x1b", "U+27, U+27"},
        {"\x1b\x1b\x1b", "U+27, U+27, U+27"},
        {"\x1b" "a", "alt U+97"},
        {"\x1b\xc3\xa9", "alt U+233"},
        {"\x1b\x1b" "a", "U+27, alt U+97"},
        // Sequences with their parameters and final byte; an extra ESC is Alt.
        {"\x1b[A\x1b[1;5C", "CSI A, CSI 1;5 C"},
        {"\x1b\x1b[A", "alt CSI A"},
        {"\x1bOP\x1bO5R", "SS3 P, SS3 5 R"},
        {"\x1b[97:65:97;2:1;65u", "CSI 97:65:97;2:1;65 u"},
        {"\x1b[;5:3u", "CSI ;5:3 u"},
        {"\x1b[65;30;97;1;8;1_", "CSI 65;30;97;1;8;1 _"},
        {"\x1b[[A\x1b\x1b[[E", "CSI [ A, alt CSI [ E"},
        // rxvt-unicode's "$" ends a sequence of digits.
        {"\x1b[5$\x1b[2^", "CSI 5 $, CSI 2 ^"},
        // Paste marks, which no other final byte or number makes.
        {"\x1b[200~x\x1b[201~", "paste start, U+120, paste end"},
        {"\x1b[200$\x1b[202~", "CSI 200 $, CSI 202 ~"},
        // Answers to the start-up queries.
        {"\x1b[?62;22c", "DA1 62;22"},
        {"\x1b[?31u", "kitty flags 31"},
        {"\x1b[?2026;2$y", "mode 2026;2"},
        {"\x1b[?25h\x1b[>1c", "dropped, dropped"},
        // A break on the line; a byte FF; garbled marks.
        {"\xff\x00\x00"sv, "line break"},
        {"\xff\xff" "a", "dropped, U+97"},
        {"\xff\x00" "a" "b"sv, "dropped, U+98"},
        {"\xff" "a", "dropped, U+97"},
        // Broken input is dropped, and the byte that broke it read afresh.
        {"\xc3" "A", "dropped, U+65"},
        {"\xe0\x80", "dropped, dropped"},
        {"\x80\xc0", "dropped, dropped"},
        {"\x1b[1\r", "dropped, U+13"},
        {"\x1b[1\x1b[B", "dropped, CSI B"},
        {"\x1b[[1", "dropped, U+49"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(read_tokens(c.bytes), c.tokens);
    }
}

TEST(KeyReader, OverLongSequenceIsOneDroppedToken)
{
    const std::string bytes = "\x1b[" + std::string(max_sequence_length + 10, '1') + "~a";
    EXPECT_EQ(read_tokens(bytes), "dropped, U+97");
    const std::string longest = "\x1b[" + std::string(max_sequence_length, '1').replace(0, 1, "2") + "~";
    EXPECT_EQ(read_tokens(longest).substr(0, 4), "CSI ");
}

TEST(KeyReader, QuietInputEndsOnlyAWaitingEsc)
{
    KeyReader reader;
    std::vector<KeyToken> tokens;
    for (const char byte : "\x1b[1;5"sv) reader.feed(static_cast<std::uint8_t>(byte), tokens);
    EXPECT_FALSE(reader.escape_waiting());
    reader.flush(tokens);
    EXPECT_TRUE(tokens.empty());
    reader.feed('A', tokens);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(describe(tokens[0]), "CSI 1;5 A");

    tokens.clear();
    reader.feed(0x1B, tokens);
    EXPECT_TRUE(reader.escape_waiting());
    reader.reset();
    EXPECT_FALSE(reader.escape_waiting());
    reader.flush(tokens);
    EXPECT_TRUE(tokens.empty());
}

}  // namespace
