#include "data/text.h"

std::string left_justify(std::string_view text, std::size_t width)
{
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

std::string right_justify(std::string_view text, std::size_t width)
{
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string number_text(std::int16_t number)
{
    const int value = number;
    std::string text(1, value < 0 ? '-' : ' ');
    text += std::to_string(value < 0 ? -value : value);
    return text;
}

std::string number_display(std::int16_t number) { return number_text(number) + " "; }

std::string upper_case(std::string_view text)
{
    std::string upper(text);
    upper_case_in_place(upper);
    return upper;
}

void upper_case_in_place(std::span<char> text)
{
    // Every byte is assigned, changed or not: a loop without a branch is compiled into
    // work on many bytes at once, which the tool's import of thousands of lines needs.
    for (char& byte : text) byte = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}
