#pragma once
// The editor's screens and the state they share. A screen is a function over the shared
// state: it draws itself from a cleared screen (the delete confirmation alone asks its
// question on the EDIT screen as it stands), reads keys, and names the screen to follow.
// No screen calls another; run_editor passes control from one to the next.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

enum class Screen {
    MainMenu,
    AddPuzzleScreen,
    EditMenu,
    LocatePuzzleScreen,
    EditPuzzleScreen,
    PuzzleSearchScreen,
    PuzzleViewer,
    DeletePuzzleScreen,
    DeleteConfirmation,  // the delete screen's question, for the current puzzle number
    ClearTopTen,
    Quit,
};

struct EditorState {
    std::int16_t puzzle_count = 0;
    // The puzzle on the EDIT screen: 1 to the count, or count + 1 for a new puzzle.
    std::int16_t current_number = 0;
    // Read from a record: exactly 20 and 40 bytes. Typed: the upper-cased input, of any
    // length, cut or padded only when written.
    std::string current_category{};
    std::string current_puzzle{};
};

// Gives the viewer's user keys 15 to 24 their codes: the cursor pad's and the numeric
// keypad's Up, Down, PgUp, PgDn, Home and End, without Shift, Ctrl, Alt or locks.
void define_user_keys(Console& con);
// Gives the viewer's keys their codes, switches the locks off, sets the white-on-blue
// text screen and counts the puzzles.
void start_up(EditorState& state, Console& con);
// Clears the screen, sets the lock byte to Insert on, and ends the program.
[[noreturn]] void quit(Console& con);
// Start-up, then screen after screen until Quit.
[[noreturn]] void run_editor(Console& con);

// move_cursor, then print_text.
void print_at(Console& con, int row, int column, std::string_view text, LineEnd end);
// The three-line frame of a menu or work screen at rows 2 to 4: a double-lined box
// around `title` (between its two vertical bars), each line ended.
void draw_frame(Console& con, int column, std::string_view title);
// Row 5 of the menus and the viewer: "There Are ", the count, " Puzzles.", line ended. The
// count's number form brings a space on each side, so two stand around its digits.
void print_count_line(Console& con, std::int16_t puzzle_count);

// The two lines that refuse a new puzzle when the file already holds as many puzzles as
// a 16-bit count can number.
inline constexpr std::string_view puzzle_file_full = "Sorry, the puzzle file is full.";
inline constexpr std::string_view puzzle_limit = "Maximum number of puzzles is 32767.";

Screen main_menu(EditorState& state, Console& con);
Screen add_puzzle_screen(EditorState& state, Console& con);
Screen edit_menu(EditorState& state, Console& con);
Screen locate_puzzle_screen(EditorState& state, Console& con);
Screen edit_puzzle_screen(EditorState& state, Console& con);
Screen puzzle_search_screen(EditorState& state, Console& con);
Screen clear_top_ten(EditorState& state, Console& con);
Screen delete_puzzle_screen(EditorState& state, Console& con);
// Asks on the screen as it stands whether to delete the current puzzle number.
Screen delete_confirmation(EditorState& state, Console& con);
Screen puzzle_viewer(EditorState& state, Console& con);
