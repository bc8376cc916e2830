#pragma once
// Code page 437 bytes written in a test as the UTF-8 text of their glyphs, so that a test
// reads as the screen or the file shows it.

#include <string>
#include <string_view>

#include "data/cp437.h"
#include "data/utf8.h"

// A character that the code page lacks, and each run of bytes that is no character,
// becomes "?".
inline std::string cp437(std::string_view utf8)
{
    std::string out;
    while (!utf8.empty()) {
        const Utf8Character c = decode_utf8(utf8);
        utf8.remove_prefix(c.length);
        if (c.kind != Utf8Character::Kind::Character) {
            out += '?';
        } else if (c.code_point < 0x80) {
            out += static_cast<char>(c.code_point);
        } else {
            out += static_cast<char>(cp437_byte(c.code_point).value_or('?'));
        }
    }
    return out;
}
