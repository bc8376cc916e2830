#pragma once
// What the editor leaves on the terminal's normal screen when it ends: its last words,
// written again there where the terminal had an alternate screen.

#include <string>
#include <string_view>

// Whether the terminal has an alternate screen, so that leaving it brings back the normal
// screen as it was before the editor. The Linux console has one screen only, whether it is
// a virtual console or reached under its name (its terminal description has no alternate
// screen either): there what the editor leaves on screen is what stays.
bool has_alternate_screen(std::string_view term, bool virtual_console);

// UTF-8 text with line ends, made safe to write to a terminal: invalid UTF-8 and every
// control character but the line end are left out.
std::string terminal_safe_text(std::string_view utf8);
