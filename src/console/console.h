#pragma once
// The console: a 25x80 text screen of code page 437 cells, the cursor, the current
// colours, the queue of key presses, the viewer's key capture, the pause and the fatal
// error stop. Pure rules over the cells; the Terminal only shows them and brings presses.
//
// Invariants: the cursor row is 1 to 25 and its column 1 to 81, where column 81 means a
// wrap is pending after a character in column 80. Rows 1 to 24 form the text window that
// line ends scroll; row 25 never moves. Queued presses all have a key text.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "keys/pc_keys.h"
#include "console/terminal.h"
#include "data/failure.h"

enum class LineEnd { No, Yes };

// The last row of the text window: line ends and wrapping below it scroll rows 1 to it.
inline constexpr int window_last_row = 24;

// Key texts as the key poll returns them: one byte for a key with a character, 0 and the
// code for an extended key.
inline constexpr std::string_view key_enter = key_text_of<pc_key("Enter").plain>;
inline constexpr std::string_view key_esc = key_text_of<pc_key("Esc").plain>;
inline constexpr std::string_view key_backspace = key_text_of<pc_key("Backspace").plain>;
inline constexpr std::string_view key_tab = key_text_of<pc_key("Tab").plain>;
inline constexpr std::string_view key_ctrl_c = key_text_of<pc_key("C").with_ctrl>;
inline constexpr std::string_view key_shift_tab = key_text_of<pc_key("Tab").shifted>;
inline constexpr std::string_view key_f1 = key_text_of<pc_key("F1").plain>;
inline constexpr std::string_view key_home = key_text_of<pc_key("Home").plain>;
inline constexpr std::string_view key_up = key_text_of<pc_key("Up").plain>;
inline constexpr std::string_view key_pgup = key_text_of<pc_key("PgUp").plain>;
inline constexpr std::string_view key_left = key_text_of<pc_key("Left").plain>;
inline constexpr std::string_view key_right = key_text_of<pc_key("Right").plain>;
inline constexpr std::string_view key_end = key_text_of<pc_key("End").plain>;
inline constexpr std::string_view key_down = key_text_of<pc_key("Down").plain>;
inline constexpr std::string_view key_pgdn = key_text_of<pc_key("PgDn").plain>;
inline constexpr std::string_view key_ins = key_text_of<pc_key("Ins").plain>;
inline constexpr std::string_view key_del = key_text_of<pc_key("Del").plain>;
inline constexpr std::string_view key_ctrl_left = key_text_of<pc_key("Left").with_ctrl>;
inline constexpr std::string_view key_ctrl_right = key_text_of<pc_key("Right").with_ctrl>;
inline constexpr std::string_view key_ctrl_end = key_text_of<pc_key("End").with_ctrl>;

// Key numbers of the capture: 11 and 14 are the numeric keypad's Up and Down, known by
// scan code alone; 15 to 24 are user keys whose codes `define_key` records.
inline constexpr int first_user_key = 15;
inline constexpr int last_key_number = 24;

struct UserKeyCode {
    std::uint8_t flags = 0;  // 128 for a key marked extended, plus state bits that must be on
    std::uint8_t scan_code = 0;
};

// A file failure on the console's watch ends the program through the fatal error stop,
// naming the place of the task that failed; the screens give `con.fatal_stop()` to every
// data file that they open.
struct Console : private FailureHandler {
    explicit Console(Terminal& backend) : terminal(backend) {}

    FailureHandler& fatal_stop() { return *this; }

    Terminal& terminal;
    Cells cells{};
    Position cursor{};
    std::uint8_t color = 0x07;
    bool changed = true;  // cells or cursor differ from what the terminal last showed

    std::deque<KeyPress> keys{};
    bool break_pending = false;

    std::array<std::optional<UserKeyCode>, last_key_number + 1> user_keys{};
    std::array<bool, last_key_number + 1> captured{};
    std::deque<int> captured_presses{};  // key numbers, oldest first, each at most once

private:
    // The stop shows the editor's message alone: the system's reason is not the game's.
    [[noreturn]] void fail(std::string_view message, int error_number, std::source_location where) override;
};

void set_text_mode(Console& con);
void set_width(Console& con, int columns);
void set_colors(Console& con, int foreground, int background);
void clear_screen(Console& con);
void move_cursor(Console& con, int row, int column);
void print_text(Console& con, std::string_view text, LineEnd end);
// Writes the text as print_text does but without first moving a text that does not fit
// to the next row: it starts at the cursor and wraps at column 80 like any text.
void print_unfitted(Console& con, std::string_view text, LineEnd end);
void print_number(Console& con, std::int16_t number, LineEnd end);
// Places the cursor at `at` (column 81: a pending wrap) and writes each byte there as its
// glyph, never as a control, flowing as any text does: from column 80 on to column 1 of
// the next row, the window scrolling first below its last row. The cursor ends after the
// last glyph; with no glyphs the call only places it. Gives how many rows the window
// scrolled, so that a caller holding positions in it can move them up.
int write_glyphs(Console& con, Position at, std::string_view glyphs);
void beep(Console& con);
void set_lock_flags(Console& con, std::uint8_t flags);

// The oldest waiting key text, removed from the queue; empty when none waits. Never waits.
std::string poll_key(Console& con);
// The same key as its press, for a reader that tells keys apart by character and scan
// code rather than by key text.
std::optional<KeyPress> poll_press(Console& con);
// The next key text, waiting as long as it takes.
std::string wait_any_key(Console& con);
// Waits until the terminal brings one more press and files it: into the key queue, as a
// captured press, or as break pending. Shows the screen first.
void wait_for_press(Console& con);
// Files every press the terminal already has, without waiting.
void take_arrived_presses(Console& con);

// The length of a pause in 18.2 Hz ticks; none for a pause that lasts until a key.
std::optional<std::int64_t> pause_ticks(std::int32_t seconds);
// Waits the time, or until any press (which stays waiting, if it has a key text).
void pause_seconds(Console& con, std::int32_t seconds);

void define_key(Console& con, int key_number, std::uint8_t flags, std::uint8_t scan_code);
void capture_key(Console& con, int key_number);
void release_key(Console& con, int key_number);
std::optional<int> take_captured_key(Console& con);

// The fatal error stop: the message and where it arose on a new row, an empty row,
// "Hit any key to return to system", one key, and the end of the program.
// The place is a source file and line: the caller's own, unless it names another.
[[noreturn]] void fatal_error(Console& con, std::string_view message,
                              std::source_location where = std::source_location::current());

// Shows the screen as it stands and ends the program.
[[noreturn]] void end_program(Console& con);

// The common ending of the fatal and break stops: after a short delay, keys typed so far
// are dropped; one key is awaited; a line end; the program ends, keeping `last_words`
// (UTF-8) readable after the terminal is restored.
[[noreturn]] void stop_after_key(Console& con, const std::string& last_words);

// The text of rows `first` to `last` (trailing blanks trimmed), as UTF-8 lines joined
// by newlines.
std::string screen_rows_text(const Console& con, int first, int last);
