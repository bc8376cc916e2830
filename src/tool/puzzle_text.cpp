#include "tool/puzzle_text.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <span>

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

bool is_printable_ascii(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
}

}  // namespace

std::string_view without_padding(std::string_view field)
{
    // Most of a stored field is often padding: it is passed over eight spaces at a time (a
    // compare of eight bytes is one compare of a machine word), then byte by byte.
    std::size_t length = field.size();
    while (length >= 8 && std::memcmp(field.data() + length - 8, "        ", 8) == 0) length -= 8;
    while (length > 0 && field[length - 1] == ' ') --length;
    return field.substr(0, length);
}

bool is_printable_ascii(std::string_view text)
{
    // No early exit: a loop that runs over the whole of a short text is compiled into
    // compares of many bytes at once, which is faster than stopping at the first miss.
    unsigned char outside = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        outside |= static_cast<unsigned char>(static_cast<unsigned char>(text[i] - 0x20) > 0x7E - 0x20);
    return outside == 0;
}

std::string shown_field(std::string_view field)
{
    std::string out;
    append_as_utf8(out, without_padding(field));
    return out;
}

void append_as_utf8(std::string& out, std::string_view bytes)
{
    // Each byte's glyph encoded once: a glyph takes at most three bytes of UTF-8.
    struct Encoded {
        char bytes[3];
        unsigned char length;
    };
    static const std::array<Encoded, 256> glyphs = [] {
        std::array<Encoded, 256> table{};
        for (int byte = 0; byte < 256; ++byte) {
            std::string utf8;
            append_utf8(utf8, cp437_glyph(static_cast<std::uint8_t>(byte)));
            utf8.copy(table[static_cast<std::size_t>(byte)].bytes, 3);
            table[static_cast<std::size_t>(byte)].length = static_cast<unsigned char>(utf8.size());
        }
        return table;
    }();
    // Printable ASCII is its own glyph: a text of it alone, the usual kind, is copied at
    // once, and a run of it in other text too.
    if (is_printable_ascii(bytes)) {
        out.append(bytes);
        return;
    }
    while (!bytes.empty()) {
        std::size_t run = 0;
        while (run < bytes.size() && is_printable_ascii(bytes[run])) ++run;
        out.append(bytes.substr(0, run));
        bytes.remove_prefix(run);
        // Every other byte up to the next printable ASCII, through the table.
        for (; !bytes.empty() && !is_printable_ascii(bytes.front()); bytes.remove_prefix(1)) {
            const Encoded& glyph = glyphs[static_cast<unsigned char>(bytes.front())];
            out.append(glyph.bytes, glyph.length);
        }
    }
}

bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void read_typed_text(std::string_view utf8, std::string_view what, TypedText& text)
{
    text.bytes.clear();
    text.refusal.clear();
    const auto refuse = [&](std::string_view why) {
        text.refusal = "the ";
        text.refusal += what;
        text.refusal += why;
    };
    // Printable ASCII is its own byte in the code page: a run of it, or the whole text, is
    // copied at once, then upper-cased where it landed.
    const auto take_ascii = [&](std::size_t length) {
        const std::size_t start = text.bytes.size();
        text.bytes.append(utf8.substr(0, length));
        upper_case_in_place(std::span(text.bytes).subspan(start));
        utf8.remove_prefix(length);
    };
    if (is_printable_ascii(utf8)) {
        take_ascii(utf8.size());
        return;
    }
    while (!utf8.empty()) {
        std::size_t run = 0;
        while (run < utf8.size() && is_printable_ascii(utf8[run])) ++run;
        if (run > 0) {
            take_ascii(run);
            continue;
        }
        const Utf8Character c = decode_utf8(utf8);
        if (c.kind != Utf8Character::Kind::Character) {
            refuse(" is not UTF-8 text");
            return;
        }
        const std::string character(utf8.substr(0, c.length));
        utf8.remove_prefix(c.length);
        if (is_control_character(c.code_point)) {
            refuse(" holds the control character " + code_point_name(c.code_point));
            return;
        }
        const std::optional<std::uint8_t> byte = cp437_byte(c.code_point);
        if (!byte) {
            refuse(" holds " + character + " (" + code_point_name(c.code_point) + "), which code page 437 lacks");
            return;
        }
        // The glyphs of the control bytes (a smiley for 1, a musical note for 13) are in the
        // code page, but stored they would be control bytes again.
        if (is_control_byte(*byte)) {
            refuse(" holds " + character + " (" + code_point_name(c.code_point) +
                   "), which would be stored as the control byte " + std::to_string(*byte));
            return;
        }
        // Only a to z change case, and every byte above 127 stays as it is.
        text.bytes += static_cast<char>(*byte);
    }
}
