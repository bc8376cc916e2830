#include "tool/puzzle_text.h"

#include <cstdio>

#include "data/cp437.h"
#include "data/text.h"
#include "data/utf8.h"

namespace {

std::string code_point_name(char32_t code_point)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
    return name;
}

// C0 and C1 controls and DEL: characters that move a terminal rather than show.
bool is_control_character(char32_t code_point)
{
    return code_point < 0x20 || code_point == 0x7F || (code_point >= 0x80 && code_point < 0xA0);
}

}  // namespace

std::string_view without_padding(std::string_view field)
{
    const std::size_t last = field.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : field.substr(0, last + 1);
}

std::string shown_field(std::string_view field) { return cp437_to_utf8(without_padding(field)); }

bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

TypedText typed_text(std::string_view utf8, std::string_view what)
{
    TypedText text;
    text.bytes.reserve(utf8.size());
    const std::string the_field = "the " + std::string(what);
    while (!utf8.empty()) {
        const Utf8Character c = decode_utf8(utf8);
        if (c.kind != Utf8Character::Kind::Character) {
            text.refusal = the_field + " is not UTF-8 text";
            return text;
        }
        const std::string_view character = utf8.substr(0, c.length);
        utf8.remove_prefix(c.length);
        if (is_control_character(c.code_point)) {
            text.refusal = the_field + " holds the control character " + code_point_name(c.code_point);
            return text;
        }
        const std::optional<std::uint8_t> byte = cp437_byte(c.code_point);
        if (!byte) {
            text.refusal = the_field + " holds " + std::string(character) + " (" +
                           code_point_name(c.code_point) + "), which code page 437 lacks";
            return text;
        }
        // The glyphs of the control bytes (a smiley for 1, a musical note for 13) are in the
        // code page, but stored they would be control bytes again.
        if (is_control_byte(*byte)) {
            text.refusal = the_field + " holds " + std::string(character) + " (" +
                           code_point_name(c.code_point) + "), which would be stored as the control byte " +
                           std::to_string(*byte);
            return text;
        }
        text.bytes += static_cast<char>(*byte);
    }
    text.bytes = upper_case(text.bytes);
    return text;
}
