#pragma once
// Every control sequence the editor writes to a terminal, each with its writer and its
// length in bytes: the frames, the terminal's modes on start and their undo, its queries.
// Whatever weighs one way of drawing against another takes the length from here, so a
// cost is never estimated beside the bytes but read from the form that writes them.
//
// The fixed sequences are string views into constants, so that signal-safe code (the way
// out of the terminal session) may use them without allocating; only the writers of the
// sequences with numbers build text, and only into the caller's buffer.
//
// Every number a sequence here takes defaults to 1, and a 1 is left out where the
// sequence's form says so.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The decimal digits of a number from 0 to 999, as a count or a place is written.
constexpr int decimal_digits(int number) { return number >= 100 ? 3 : number >= 10 ? 2 : 1; }

// Writes a number of at most three digits. The writers here write to a std::string, or to
// a BuiltSequence as the program is built.
template <typename Out>
constexpr void append_decimal(Out& out, int number)
{
    if (number >= 100) out += static_cast<char>('0' + number / 100);
    if (number >= 10) out += static_cast<char>('0' + number / 10 % 10);
    out += static_cast<char>('0' + number % 10);
}

// Bytes that never change: a mode switched, a query, an erase.
struct FixedSequence {
    std::string_view name;
    std::string_view bytes;

    constexpr int length() const { return static_cast<int>(bytes.size()); }
    template <typename Out>
    constexpr void write(Out& out) const
    {
        out += bytes;
    }
};

// The control sequence introducer that every sequence with numbers begins with.
inline constexpr std::string_view control_introducer = "\x1b[";

// CSI, a count, a final byte; the count is left out when it is 1.
struct CountedSequence {
    std::string_view name;
    char final_byte;

    constexpr int length(int count) const
    {
        return static_cast<int>(control_introducer.size()) + (count != 1 ? decimal_digits(count) : 0) + 1;
    }
    template <typename Out>
    constexpr void write(Out& out, int count) const
    {
        out += control_introducer;
        if (count != 1) append_decimal(out, count);
        out += final_byte;
    }
};

// CSI, two numbers parted by a semicolon, a final byte. Where the form leaves out
// defaults, the second is left out when it is 1, and the first too when both are.
struct PairSequence {
    std::string_view name;
    char final_byte;
    bool leaves_out_defaults;

    constexpr int length(int first, int second) const
    {
        const bool both = !leaves_out_defaults || second != 1;
        const bool first_written = both || first != 1;
        return static_cast<int>(control_introducer.size()) + (first_written ? decimal_digits(first) : 0) +
               (both ? 1 + decimal_digits(second) : 0) + 1;
    }
    // The shortest the sequence can be, with each number that is 1 left out on its own
    // (CSI ; 9 H): what a terminal takes, whatever this form writes.
    constexpr int least_length(int first, int second) const
    {
        return static_cast<int>(control_introducer.size()) + (first != 1 ? decimal_digits(first) : 0) +
               (second != 1 ? 1 + decimal_digits(second) : 0) + 1;
    }
    template <typename Out>
    constexpr void write(Out& out, int first, int second) const
    {
        const bool both = !leaves_out_defaults || second != 1;
        out += control_introducer;
        if (both || first != 1) append_decimal(out, first);
        if (both) {
            out += ';';
            append_decimal(out, second);
        }
        out += final_byte;
    }
};

// SGR: CSI, parts parted by semicolons, a final byte; the parts are the caller's.
struct PartsSequence {
    std::string_view name;
    char final_byte;

    // The length with `parts` parts of `part_bytes` bytes in all.
    constexpr int length(int parts, int part_bytes) const
    {
        return static_cast<int>(control_introducer.size()) + part_bytes + (parts - 1) + 1;
    }
    void begin(std::string& out) const { out += control_introducer; }
    void separate(std::string& out) const { out += ';'; }
    void end(std::string& out) const { out += final_byte; }
};

namespace sequence {

// The cursor, moved by the control bytes where the terminal moves it with them. An LF is
// only ever sent from a row above the one it moves to, so it never scrolls.
inline constexpr FixedSequence carriage_return{"to the row's start (CR)", "\r"};
inline constexpr FixedSequence line_feed{"down a row (LF)", "\n"};
inline constexpr FixedSequence backspace{"back a column (BS)", "\b"};
inline constexpr FixedSequence bell{"the bell (BEL)", "\a"};

// The cursor, moved by sequences.
inline constexpr PairSequence cursor_position{"to a row and column (CUP)", 'H', true};
inline constexpr CountedSequence cursor_row{"to a row (VPA)", 'd'};
inline constexpr CountedSequence cursor_column{"to a column (CHA)", 'G'};
inline constexpr CountedSequence cursor_up{"up rows (CUU)", 'A'};
inline constexpr CountedSequence cursor_down{"down rows (CUD)", 'B'};
inline constexpr CountedSequence cursor_forward{"right columns (CUF)", 'C'};
inline constexpr CountedSequence cursor_back{"left columns (CUB)", 'D'};
inline constexpr FixedSequence hide_cursor{"hide the cursor", "\x1b[?25l"};
inline constexpr FixedSequence show_cursor{"show the cursor", "\x1b[?25h"};

// Cells written or cleared. An erase leaves its cells blank in the background in force
// where the terminal erases in it, in its own colours elsewhere.
inline constexpr CountedSequence repeat{"the last glyph again (REP)", 'b'};
inline constexpr CountedSequence erase_characters{"blank cells from the cursor on (ECH)", 'X'};
inline constexpr FixedSequence erase_to_line_end{"blank to the row's end (EL)", "\x1b[K"};
inline constexpr FixedSequence erase_to_line_start{"blank from the row's start to the cursor (EL 1)", "\x1b[1K"};
inline constexpr FixedSequence erase_whole_line{"blank the whole row (EL 2)", "\x1b[2K"};
inline constexpr FixedSequence erase_to_screen_end{"blank to the screen's end (ED)", "\x1b[J"};
inline constexpr FixedSequence erase_screen{"blank the screen (ED 2)", "\x1b[2J"};
inline constexpr PartsSequence select_colors{"colours (SGR)", 'm'};
inline constexpr FixedSequence reset_colors{"the terminal's own colours (SGR 0)", "\x1b[0m"};

// Rows shifted inside a scroll region. Setting or resetting the region homes the cursor.
inline constexpr PairSequence scroll_region{"a scroll region (DECSTBM)", 'r', false};
inline constexpr FixedSequence whole_screen_region{"the whole screen as the region", "\x1b[r"};
inline constexpr CountedSequence insert_lines{"blank rows in at the cursor (IL)", 'L'};
inline constexpr CountedSequence delete_lines{"rows out at the cursor (DL)", 'M'};

// Synchronized output: the terminal holds its screen until the update ends.
inline constexpr FixedSequence begin_update{"begin a synchronized update", "\x1b[?2026h"};
inline constexpr FixedSequence end_update{"end a synchronized update", "\x1b[?2026l"};

// The terminal's modes on start, each with its undo.
inline constexpr FixedSequence enter_alternate_screen{"the alternate screen", "\x1b[?1049h"};
inline constexpr FixedSequence leave_alternate_screen{"the normal screen", "\x1b[?1049l"};
inline constexpr FixedSequence application_keypad{"the application keypad", "\x1b="};
inline constexpr FixedSequence numeric_keypad{"the numeric keypad", "\x1b>"};
inline constexpr FixedSequence bracketed_paste_on{"bracketed paste on", "\x1b[?2004h"};
inline constexpr FixedSequence bracketed_paste_off{"bracketed paste off", "\x1b[?2004l"};
inline constexpr FixedSequence autowrap_off{"autowrap off", "\x1b[?7l"};
inline constexpr FixedSequence autowrap_on{"autowrap on", "\x1b[?7h"};
// Ends any escape sequence that was cut short in the middle.
inline constexpr FixedSequence cancel{"cancel a sequence (CAN)", "\x18"};

// Queries.
inline constexpr FixedSequence ask_kitty_keyboard{"ask the kitty keyboard flags", "\x1b[?u"};
inline constexpr FixedSequence ask_synchronized_output{"ask whether mode 2026 is known (DECRQM)", "\x1b[?2026$p"};
inline constexpr FixedSequence ask_win32_input{"ask whether mode 9001 is known (DECRQM)", "\x1b[?9001$p"};
inline constexpr FixedSequence device_attributes{"ask the device attributes (DA1)", "\x1b[c"};
inline constexpr FixedSequence cursor_report_request{"ask where the cursor stands (CPR)", "\x1b[6n"};


// The key protocols: the kitty keyboard flags 31 pushed on the terminal's stack of the
// screen in use and popped from it, and win32-input-mode.
inline constexpr FixedSequence push_kitty_keyboard{"push the kitty keyboard flags 31", "\x1b[>31u"};
inline constexpr FixedSequence pop_kitty_keyboard{"pop the kitty keyboard flags", "\x1b[<u"};
inline constexpr FixedSequence win32_input_on{"win32-input-mode on", "\x1b[?9001h"};
inline constexpr FixedSequence win32_input_off{"win32-input-mode off", "\x1b[?9001l"};

}  // namespace sequence

// Sequences put together from the ones above, made once as the program is built: a
// constant that signal-safe code or a query may use as it is. `room` holds the bytes.
template <std::size_t room>
struct BuiltSequence {
    std::array<char, room> bytes{};
    std::size_t size = 0;

    constexpr BuiltSequence& operator+=(char byte)
    {
        bytes[size++] = byte;
        return *this;
    }
    constexpr BuiltSequence& operator+=(std::string_view more)
    {
        for (const char byte : more) bytes[size++] = byte;
        return *this;
    }
    template <typename Build>
    static constexpr BuiltSequence of(Build build)
    {
        BuiltSequence built;
        build(built);
        return built;
    }
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

// Every sequence of each form, for whoever must see them all at once.
inline constexpr const FixedSequence* fixed_sequences[] = {
    &sequence::carriage_return,        &sequence::line_feed,           &sequence::backspace,
    &sequence::bell,                   &sequence::hide_cursor,         &sequence::show_cursor,
    &sequence::erase_to_line_end,      &sequence::erase_to_line_start, &sequence::erase_whole_line,
    &sequence::erase_to_screen_end,    &sequence::erase_screen,        &sequence::reset_colors,
    &sequence::whole_screen_region,    &sequence::begin_update,        &sequence::end_update,
    &sequence::enter_alternate_screen, &sequence::leave_alternate_screen, &sequence::application_keypad,
    &sequence::numeric_keypad,         &sequence::bracketed_paste_on,  &sequence::bracketed_paste_off,
    &sequence::autowrap_off,           &sequence::autowrap_on,         &sequence::cancel,
    &sequence::ask_kitty_keyboard,     &sequence::ask_synchronized_output, &sequence::ask_win32_input,
    &sequence::device_attributes,      &sequence::cursor_report_request, &sequence::push_kitty_keyboard,
    &sequence::pop_kitty_keyboard,     &sequence::win32_input_on,      &sequence::win32_input_off,
};
inline constexpr const CountedSequence* counted_sequences[] = {
    &sequence::cursor_row,       &sequence::cursor_column,    &sequence::cursor_up,
    &sequence::cursor_down,      &sequence::cursor_forward,   &sequence::cursor_back,
    &sequence::repeat,           &sequence::erase_characters, &sequence::insert_lines,
    &sequence::delete_lines,
};
inline constexpr const PairSequence* pair_sequences[] = {&sequence::cursor_position, &sequence::scroll_region};
