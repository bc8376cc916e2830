#include "tool/puzzle_text.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "data/cp437.h"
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
    // Room for the longest form first, cut back to what was written.
    const std::size_t start = out.size();
    out.resize(start + 3 * bytes.size());
    char* at = out.data() + start;
    for (const char byte : bytes) {
        const Encoded& glyph = glyphs[static_cast<unsigned char>(byte)];
        std::memcpy(at, glyph.bytes, 3);
        at += glyph.length;
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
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
    while (!utf8.empty()) {
        // Printable ASCII is its own byte in the code page: a run of it is taken at once.
        std::size_t run = 0;
        for (; run < utf8.size(); ++run) {
            const char c = utf8[run];
            if (c < 0x20 || c >= 0x7F) break;
            text.bytes += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        if (run > 0) {
            utf8.remove_prefix(run);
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
