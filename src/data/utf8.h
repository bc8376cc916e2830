#pragma once
// UTF-8, the encoding of the terminal, of the program's own literals and of the text that
// the command-line tool reads and writes. Characters are read one at a time and checked
// strictly: what the terminal is sent and what a key turns into must never be a form that
// some other reader would take for a different character.

#include <cstddef>
#include <string>
#include <string_view>

struct Utf8Character {
    enum class Kind {
        Character,   // a whole, well-formed character: `code_point`
        Invalid,     // bytes that start no character, to be passed over
        Incomplete,  // the bytes end inside a character that is well-formed so far
    };
    Kind kind = Kind::Invalid;
    char32_t code_point = 0;  // of a Character only
    std::size_t length = 0;   // the bytes taken: at least 1
};

// The character at the start of `bytes`, which is not empty. A byte that cannot start a
// character, or a start that the next byte cannot continue, is Invalid with the bytes
// before the one that breaks it, so that the breaking byte is read afresh. Overlong forms,
// surrogates and code points past U+10FFFF break at their second byte. A reader of a
// stream waits for more bytes after Incomplete; a reader of a whole text passes over them.
Utf8Character decode_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);
