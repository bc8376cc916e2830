#include "data/utf8.h"

#include <cstdint>

namespace {

// The bytes a character takes after a lead byte, and what its lead holds of the code
// point; none for a byte that cannot lead (ASCII is read apart, C0 and C1 would lead
// overlong forms, F5 to FF characters past U+10FFFF, 80 to BF only continue).
struct Lead {
    std::size_t continuations;
    char32_t bits;
};

bool lead_of(std::uint8_t byte, Lead& lead)
{
    if (byte >= 0xC2 && byte <= 0xDF) lead = {1, byte & 0x1Fu};
    else if (byte >= 0xE0 && byte <= 0xEF) lead = {2, byte & 0x0Fu};
    else if (byte >= 0xF0 && byte <= 0xF4) lead = {3, byte & 0x07u};
    else return false;
    return true;
}

// The range of the byte after the lead: narrower for the leads whose full range would let
// in overlong forms (E0, F0), surrogates (ED) or code points past U+10FFFF (F4).
bool may_follow(std::uint8_t lead, std::uint8_t byte)
{
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return byte >= low && byte <= high;
}

}  // namespace

Utf8Character decode_utf8(std::string_view bytes)
{
    using Kind = Utf8Character::Kind;
    const auto first = static_cast<std::uint8_t>(bytes.front());
    if (first < 0x80) return {Kind::Character, first, 1};
    Lead lead{};
    if (!lead_of(first, lead)) return {Kind::Invalid, 0, 1};
    char32_t code_point = lead.bits;
    for (std::size_t taken = 1; taken <= lead.continuations; ++taken) {
        if (taken == bytes.size()) return {Kind::Incomplete, 0, taken};
        const auto next = static_cast<std::uint8_t>(bytes[taken]);
        const bool fits = taken == 1 ? may_follow(first, next) : (next & 0xC0) == 0x80;
        if (!fits) return {Kind::Invalid, 0, taken};
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    return {Kind::Character, code_point, lead.continuations + 1};
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
