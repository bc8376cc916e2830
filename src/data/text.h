#pragma once
// The text forms that the record files and the screens share: how a text goes into a
// fixed-width field, how a number reads as text, and the one upper-casing rule. Texts are
// bytes of code page 437.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The first bytes of the text up to the width, then spaces up to the width.
std::string left_justify(std::string_view text, std::size_t width);
// Spaces, then the text, up to the width; a longer text keeps its first `width` bytes.
std::string right_justify(std::string_view text, std::size_t width);

// Sign position (a space, or "-") and digits: "PLAYER" + number_text(1) is "PLAYER 1".
std::string number_text(std::int16_t number);
// The number text form and one trailing space, as a number is shown on screen.
std::string number_display(std::int16_t number);
// Bytes a to z become A to Z; every other byte stays.
std::string upper_case(std::string_view text);
