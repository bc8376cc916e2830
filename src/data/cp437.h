#pragma once
// Code page 437: the single-byte character set of every text the editor shows or stores.
// The screen and the files hold bytes; glyphs become Unicode only at the terminal's edge,
// in the command-line tool's text and in tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The Unicode glyph of a byte. Bytes 0 to 31 and 127 give their PC glyphs, never a
// control code, so no byte of a data file can steer the terminal.
char32_t cp437_glyph(std::uint8_t byte);

// The byte whose glyph is the code point, or none when code page 437 lacks it.
std::optional<std::uint8_t> cp437_byte(char32_t code_point);

// Bytes of code page 437 shown as UTF-8 text.
std::string cp437_to_utf8(std::string_view bytes);

// A UTF-8 text (the program's frames and arrows, the tool's input) as code page 437 bytes;
// a character that the code page lacks, and each run of bytes that is no character,
// becomes "?".
std::string cp437(std::string_view utf8);
