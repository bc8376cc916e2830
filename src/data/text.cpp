/*
 * Builds fixed-width fields, number texts and upper-cased copies as new strings, leaving the
 * caller's bytes untouched and keeping no state.
 */
#include "data/text.h"

std::string left_justify(std::string_view text, std::size_t width)
{
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

std::string right_justify(std::string_view text, std::size_t width)
{
    // Returning here keeps the unsigned subtraction below from wrapping.
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string number_text(std::int16_t number)
{
    // As an int, -32768 negates to 32768 without overflow.
    const int value = number;
    std::string text(1, value < 0 ? '-' : ' ');
    text += std::to_string(value < 0 ? -value : value);
    return text;
}

std::string number_display(std::int16_t number) { return number_text(number) + " "; }

std::string upper_case(std::string_view text)
{
    std::string upper(text);
    // No locale is consulted, so bytes above 0x7F stay.
    for (char& byte : upper)
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    return upper;
}
