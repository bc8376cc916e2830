#pragma once
// The line editor of a prompted input as a pure model: the typed text, the edit position
// and the mode, one method per editing action, and the key table that says which key
// runs which action. It knows nothing of the screen; every action reports which part of
// the text is stale, and the prompted input's view writes that part again.
//
// Invariants: the text holds at most `longest_line` characters; the edit position is 0
// to the text's length. The editor starts with an empty text in overwrite mode.

#include <cstddef>
#include <string>

#include "console/terminal.h"

inline constexpr std::size_t longest_line = 255;

// What one action did. The text from `from` to its end is stale, and so are the cells of
// characters up to `old_length` that a shortened text no longer covers: the view writes
// the first again and blanks the others. An action that changed no character leaves
// `from` past the end of any text.
struct LineChange {
    enum class Ending { None, Line, Break };

    std::size_t from = std::string::npos;
    std::size_t old_length = 0;
    bool refused = false;  // the key was refused: a beep
    Ending ending = Ending::None;  // Enter ends the line; Ctrl+C runs the break stop
};

class LineModel {
public:
    const std::string& text() const { return text_; }
    std::size_t edit_position() const { return edit_; }
    bool inserting() const { return inserting_; }

    // A character key: in overwrite mode it replaces the character at the edit position
    // (or adds one at the end), in insert mode it goes in there; refused when the text
    // would grow past the longest line.
    LineChange type(char c);
    LineChange delete_left();
    LineChange delete_here();
    LineChange left();
    // At the end of the text, Right adds a space.
    LineChange right();
    LineChange to_first();
    LineChange to_end();
    // A word is a run of letters A to Z, a to z and digits.
    LineChange word_left();
    LineChange word_right();
    LineChange cut_to_end();
    LineChange cut_all();
    // Spaces, typed as characters, up to the next edit position that is a multiple of 8.
    LineChange tab();
    LineChange switch_mode();
    LineChange end_line();
    LineChange break_off();
    LineChange ignore();
    LineChange refuse();

    void to_overwrite() { inserting_ = false; }

private:
    LineChange erase_at(std::size_t index);
    LineChange cut_from(std::size_t index);

    std::string text_{};
    std::size_t edit_ = 0;
    bool inserting_ = false;
};

// Runs the action that the key table gives the press, after switching back to overwrite
// mode where the table says so. A character key (code 32 or above) types itself; a key
// the table does not name is refused.
LineChange act_on_key(LineModel& line, const KeyPress& press);
