#pragma once
// Presses show their fields when a comparison of them fails.

#include <ostream>

#include "console/terminal.h"

inline void PrintTo(const KeyPress& press, std::ostream* out)
{
    *out << "{kind " << static_cast<int>(press.kind) << ", character " << static_cast<int>(press.character)
         << ", scan " << static_cast<int>(press.scan_code) << ", flags " << static_cast<int>(press.shift_flags)
         << (press.extended ? ", extended}" : "}");
}
