#pragma once
// The prompted line input: a prompt, "? ", one line typed and edited with the line
// editor, read as a text or as a 16-bit number. A line that does not read as a value is
// answered with "Redo from start" (after "Overflow" for a number out of range) and asked
// for again, so callers only ever receive a value. Ctrl+C and Ctrl+Break end the program
// here through the break stop. Presses of captured keys never reach the editor.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

std::string input_text(Console& con, std::string_view prompt);
std::int16_t input_number(Console& con, std::string_view prompt);
