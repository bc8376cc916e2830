#pragma once
// The tool's text and the files' bytes: UTF-8 on the command line and in CSV, code page
// 437 in the files. Going out, a field loses its padding and every byte becomes its glyph;
// coming in, a text is taken only when each of its characters has a byte of its own that
// is no control byte, and it is upper-cased as the add screen upper-cases typed text.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/puzzle_file.h"

// A stored field without the spaces that pad it on the right.
std::string_view without_padding(std::string_view field);

// True when every byte of the text is printable ASCII (32 to 126): such a text is the
// same in UTF-8 and in code page 437.
bool is_printable_ascii(std::string_view text);
// The same for a whole stored record: its fixed length lets the compiler check it in a few
// wide steps, without a loop.
bool is_printable_ascii_record(std::span<const char, puzzle_record_size> record);

// A stored field as UTF-8 text, without its padding.
std::string shown_field(std::string_view field);
// Code page 437 bytes as UTF-8, appended to `out`: the glyph of each byte.
void append_as_utf8(std::string& out, std::string_view bytes);

// Bytes 0 to 31 and 127: what a terminal or a printer would take for a command.
bool is_control_byte(unsigned char byte);

struct TypedText {
    std::string bytes;   // code page 437, upper-cased; empty when refused
    std::string refusal; // empty, or why the text cannot be stored: "the puzzle holds ..."
};

// A UTF-8 text named `what` ("category", "puzzle") as the code page 437 bytes that the
// add screen would store for it, or the reason why it cannot be stored. Fills `text`, so
// that a caller reading many lines reuses its room.
void read_typed_text(std::string_view utf8, std::string_view what, TypedText& text);
