#pragma once
// Code page 437: the single-byte character set of every text the editor shows or stores.
// The screen and the files hold bytes; glyphs become Unicode only at the terminal's edge,
// in the command-line tool's text and in tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The glyphs that the screens draw, by name: the double-lined frame and the arrows.
inline constexpr char frame_top_left = '\xC9';      // ╔
inline constexpr char frame_top_right = '\xBB';     // ╗
inline constexpr char frame_bottom_left = '\xC8';   // ╚
inline constexpr char frame_bottom_right = '\xBC';  // ╝
inline constexpr char frame_horizontal = '\xCD';    // ═
inline constexpr char frame_vertical = '\xBA';      // ║
inline constexpr char arrow_up = '\x18';            // ↑
inline constexpr char arrow_down = '\x19';          // ↓

// The Unicode glyph of a byte. Bytes 0 to 31 and 127 give their PC glyphs, never a
// control code, so no byte of a data file can steer the terminal.
char32_t cp437_glyph(std::uint8_t byte);

// The byte whose glyph is the code point, or none when code page 437 lacks it.
std::optional<std::uint8_t> cp437_byte(char32_t code_point);

// Bytes of code page 437 shown as UTF-8 text.
std::string cp437_to_utf8(std::string_view bytes);

// The bytes as they are matched in any case: a to z, and the accented letters of the code
// page that have a capital there too, are taken as their capitals.
std::string folded_case(std::string_view bytes);
