#pragma once
// How a typed line reads as a value: the text rule of `input_text` and the number rule of
// `input_number`. Pure functions of the line; the prompted input answers a line that does
// not read with "Redo from start".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text rule: leading blanks skipped; a value in double quotes runs to the closing
// quote (or the end of the line), after which only blanks may follow; otherwise the rest
// of the line without its trailing spaces, which may hold no comma. None for a line that
// does not read as a text.
std::optional<std::string> read_text_value(std::string_view line);

struct NumberReading {
    enum class Outcome { Value, Unreadable, Overflow };
    Outcome outcome;
    std::int16_t value;  // 0 unless the outcome is a value
};

// The number rule: blanks ignored wherever they stand, an optional sign, digits with an
// optional point and an optional exponent (E or D), nothing else after; taken to the
// nearest whole number, a half to the even one; an empty line reads as 0.
NumberReading read_number_value(std::string_view line);
