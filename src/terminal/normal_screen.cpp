/*
 * Tells by name and kind whether a terminal has a second screen, and filters text by decoding each
 * character and encoding again those that pass.
 */
#include "terminal/normal_screen.h"

#include "data/utf8.h"

bool has_alternate_screen(std::string_view term, bool virtual_console)
{
    return !virtual_console && term != "linux" && !term.starts_with("linux-");
}

std::string terminal_safe_text(std::string_view utf8)
{
    std::string out;
    while (!utf8.empty()) {
        const Utf8Character c = decode_utf8(utf8);
        utf8.remove_prefix(c.length);
        // The bytes are already removed, so skipping invalid input still moves the loop on.
        if (c.kind != Utf8Character::Kind::Character) continue;
        // Controls steer the terminal, the line end aside; C1 controls too.
        if (c.code_point < 0x80) {
            if (c.code_point == '\n' || (c.code_point >= 0x20 && c.code_point != 0x7F))
                out += static_cast<char>(c.code_point);
        } else if (c.code_point > 0x9F) {
            append_utf8(out, c.code_point);
        }
    }
    return out;
}
