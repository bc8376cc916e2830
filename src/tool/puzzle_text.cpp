#include "tool/puzzle_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/cp437.h"
#include "data/utf8.h"
#include "tool/byte_words.h"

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

// The usual text, printable ASCII alone, taken eight bytes at a time: each machine word of
// it is checked and upper-cased with a few operations on the whole word instead of a
// branch per byte. Writes the words taken to `out`, upper-cased, and gives how many bytes
// they hold: whole words only, and none from the first word that holds another byte on.
std::size_t take_ascii_words(const char* in, std::size_t size, char* out)
{
    std::size_t taken = 0;
    for (; taken + 8 <= size; taken += 8) {
        std::uint64_t word = word_at(in + taken);
        if (word_has_unprintable(word)) break;
        // Now every byte is below 127, so no addition carries out of its byte: adding
        // 128 - 'a' sets the top bit of the bytes from a on, adding 128 - '{' that of the
        // bytes past z. Each letter a to z loses 32, the distance to its capital.
        const std::uint64_t lower =
            (word + (0x80 - 'a') * byte_ones) & ~(word + (0x80 - '{') * byte_ones) & byte_tops;
        word -= lower >> 2;
        std::memcpy(out + taken, &word, 8);
    }
    return taken;
}

}  // namespace

std::string_view without_padding(std::string_view field)
{
    // Most of a stored field is often padding: it is passed over a word of eight bytes at a
    // time. In the first word from the end that holds another byte, XOR with spaces leaves
    // that byte non-zero: on a machine that stores the lowest byte first, the last such byte
    // is the highest one of the word. Elsewhere the bytes of that word are looked at in turn.
    constexpr std::uint64_t spaces = 0x20 * byte_ones;
    std::size_t length = field.size();
    for (; length >= 8; length -= 8) {
        const std::uint64_t other = word_at(field.data() + length - 8) ^ spaces;
        if (other == 0) continue;
        if constexpr (std::endian::native == std::endian::little) {
            const auto last = static_cast<std::size_t>(63 - std::countl_zero(other)) / 8;
            return field.substr(0, length - 8 + last + 1);
        }
        break;
    }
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

bool is_printable_ascii_record(std::span<const char, puzzle_record_size> record)
{
    // A word at a time, and the last eight bytes as one more word, those before them looked
    // at again.
    static_assert(puzzle_record_size >= 8);
    bool unprintable = false;
    for (std::size_t at = 0; at + 8 <= record.size(); at += 8) unprintable |= word_has_unprintable(word_at(&record[at]));
    unprintable |= word_has_unprintable(word_at(&record[record.size() - 8]));
    return !unprintable;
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
    text.refusal.clear();
    // A character takes one byte in the code page and at least one in UTF-8: the bytes are
    // written into room for the whole text, cut back at the end to what was taken.
    text.bytes.resize(utf8.size());
    char* const start = text.bytes.data();
    char* out = start;
    // A refused text keeps no bytes. (The lambda leaves `out` alone, so that the compiler
    // may keep it in a register.)
    const auto refuse = [&text, what](std::string_view why) {
        text.bytes.clear();
        text.refusal = "the ";
        text.refusal += what;
        text.refusal += why;
    };
    while (!utf8.empty()) {
        // Printable ASCII is its own byte in the code page, and the usual text is nothing
        // else: it is taken without decoding, upper-cased on the way, in whole words first.
        const std::size_t words = take_ascii_words(utf8.data(), utf8.size(), out);
        out += words;
        // The bytes after the whole words, or from the word that held another byte, one at
        // a time. They are read through pointers of their own: through `utf8` itself, each
        // byte written (a char may alias anything) would make the compiler read its length
        // anew.
        const char* in = utf8.data() + words;
        const char* const end = utf8.data() + utf8.size();
        for (; in != end && is_printable_ascii(*in); ++in)
            *out++ = *in >= 'a' && *in <= 'z' ? static_cast<char>(*in - 'a' + 'A') : *in;
        utf8.remove_prefix(static_cast<std::size_t>(in - utf8.data()));
        if (utf8.empty()) break;

        const Utf8Character c = decode_utf8(utf8);
        if (c.kind != Utf8Character::Kind::Character) {
            refuse(" is not UTF-8 text");
            return;
        }
        const std::string_view character = utf8.substr(0, c.length);
        utf8.remove_prefix(c.length);
        if (is_control_character(c.code_point)) {
            refuse(" holds the control character " + code_point_name(c.code_point));
            return;
        }
        const std::optional<std::uint8_t> byte = cp437_byte(c.code_point);
        if (!byte) {
            refuse(" holds " + std::string(character) + " (" + code_point_name(c.code_point) +
                   "), which code page 437 lacks");
            return;
        }
        // The glyphs of the control bytes (a smiley for 1, a musical note for 13) are in the
        // code page, but stored they would be control bytes again.
        if (is_control_byte(*byte)) {
            refuse(" holds " + std::string(character) + " (" + code_point_name(c.code_point) +
                   "), which would be stored as the control byte " + std::to_string(*byte));
            return;
        }
        // Only a to z change case, and every byte above 127 stays as it is.
        *out++ = static_cast<char>(*byte);
    }
    text.bytes.resize(static_cast<std::size_t>(out - start));
}
