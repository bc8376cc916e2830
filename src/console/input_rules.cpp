#include "console/input_rules.h"

#include <algorithm>
#include <cstddef>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string> read_text_value(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::string{};
    if (line[start] == '"') {
        const std::size_t close = line.find('"', start + 1);
        if (close == std::string_view::npos) return std::string(line.substr(start + 1));
        if (line.find_first_not_of(" \t", close + 1) != std::string_view::npos) return std::nullopt;
        return std::string(line.substr(start + 1, close - start - 1));
    }
    // One value is asked for, so a comma after it is never a separator to skip.
    if (line.find(',', start) != std::string_view::npos) return std::nullopt;
    std::string value(line.substr(start));
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

// Worked on the decimal digits themselves, so that no length of digits or size of
// exponent can lose or bend the value.
NumberReading read_number_value(std::string_view line)
{
    std::string number;
    for (const char c : line)
        if (!is_blank(c)) number += c;
    if (number.empty()) return {NumberReading::Outcome::Value, 0};

    std::size_t i = 0;
    const auto is_digit = [&](std::size_t at) { return at < number.size() && number[at] >= '0' && number[at] <= '9'; };
    const bool negative = number[0] == '-';
    if (number[0] == '-' || number[0] == '+') ++i;

    // The digits before and after the point, as one row of digits; `point` counts those
    // before it, and the exponent moves it.
    std::string digits;
    while (is_digit(i)) digits += number[i++];
    long long point = static_cast<long long>(digits.size());
    if (i < number.size() && number[i] == '.') {
        ++i;
        while (is_digit(i)) digits += number[i++];
    }
    if (digits.empty()) return {NumberReading::Outcome::Unreadable, 0};

    if (i < number.size() && std::string_view("EeDd").find(number[i]) != std::string_view::npos) {
        ++i;
        const bool negative_exponent = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
        if (!is_digit(i)) return {NumberReading::Outcome::Unreadable, 0};
        // Far beyond any exponent that could still matter, and far from overflowing.
        constexpr long long exponent_cap = 1'000'000'000;
        long long exponent = 0;
        while (is_digit(i)) exponent = std::min(exponent * 10 + (number[i++] - '0'), exponent_cap);
        point += negative_exponent ? -exponent : exponent;
    }
    if (i != number.size()) return {NumberReading::Outcome::Unreadable, 0};

    // The value is 0.d1d2d3... times ten to the `point`, with d1 not zero.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {NumberReading::Outcome::Value, 0};
    point -= static_cast<long long>(first);
    digits.erase(0, first);

    // From 10^5 up no rounding brings a value back into the range; below 0.1 every value
    // rounds to 0.
    if (point > 5) return {NumberReading::Outcome::Overflow, 0};
    long long whole = 0;
    if (point >= 0) {
        const auto whole_digits = static_cast<std::size_t>(point);
        for (std::size_t k = 0; k < whole_digits; ++k) whole = whole * 10 + (k < digits.size() ? digits[k] - '0' : 0);
        if (whole_digits < digits.size()) {
            // Taken to the nearest whole number; exactly a half goes to the even one.
            const char next = digits[whole_digits];
            const bool more = digits.find_first_not_of('0', whole_digits + 1) != std::string::npos;
            if (next > '5' || (next == '5' && (more || whole % 2 == 1))) ++whole;
        }
    }
    const long long value = negative ? -whole : whole;
    if (value < -32768 || value > 32767) return {NumberReading::Outcome::Overflow, 0};
    return {NumberReading::Outcome::Value, static_cast<std::int16_t>(value)};
}
