#include "console/line_input.h"
#include "data/puzzle_file.h"
#include "data/text.h"
#include "screens/screens.h"

namespace {

// Blanks columns 1 to 79 of the row; column 80 is left as it stands.
void blank_row(Console& con, int row) { print_at(con, row, 1, std::string(79, ' '), LineEnd::No); }

// Asks for a replacement text on rows 20 and 22, upper-cases it, and clears the two rows
// again. The text is neither cut nor padded: that happens only when it is saved.
std::string ask_replacement(Console& con, std::string_view label)
{
    print_at(con, 20, 1, label, LineEnd::Yes);
    move_cursor(con, 22, 1);
    std::string text = upper_case(input_text(con, ""));
    blank_row(con, 20);
    blank_row(con, 22);
    return text;
}

void draw_edit_screen(const EditorState& state, Console& con)
{
    clear_screen(con);
    draw_frame(con, 32, "        EDIT        ");
    print_at(con, 6, 32, "Puzzle #", LineEnd::No);
    print_number(con, state.current_number, LineEnd::Yes);
    // "PUZZLE: " and "CATEGORY: " end in the same column, so both texts start in column 40.
    print_at(con, 8, 32, "PUZZLE: ", LineEnd::No);
    print_text(con, state.current_puzzle, LineEnd::Yes);
    print_at(con, 9, 30, "CATEGORY: ", LineEnd::No);
    print_text(con, state.current_category, LineEnd::Yes);
    print_at(con, 12, 20, "Select:     1.  Edit PUZZLE", LineEnd::Yes);
    print_at(con, 14, 32, "2.  Edit CATEGORY", LineEnd::Yes);
    print_at(con, 16, 32, "3.  Delete this puzzle", LineEnd::Yes);
    print_at(con, 18, 32, "4.  Return to EDIT Menu", LineEnd::Yes);
}

}  // namespace

Screen edit_menu(EditorState& state, Console& con)
{
    clear_screen(con);
    draw_frame(con, 32, " TORNAVEX EDIT Menu ");
    print_count_line(con, state.puzzle_count);
    print_at(con, 9, 32, "1.  Find The # Of A Puzzle To Edit", LineEnd::Yes);
    print_at(con, 11, 32, "2.  Edit Puzzle & Category", LineEnd::Yes);
    print_at(con, 13, 32, "3.  View Puzzles", LineEnd::Yes);
    print_at(con, 15, 32, "4.  Delete a puzzle.", LineEnd::Yes);
    print_at(con, 17, 32, "5.  Return to Main Editor Menu", LineEnd::Yes);
    print_at(con, 24, 30, "[Select a MENU Option Number]", LineEnd::No);
    for (;;) {
        const std::string key = wait_any_key(con);
        if (key == "1") return Screen::PuzzleSearchScreen;
        if (key == "2") return Screen::LocatePuzzleScreen;
        if (key == "3") return Screen::PuzzleViewer;
        if (key == "4") return Screen::DeletePuzzleScreen;
        if (key == "5" || key == key_esc) return Screen::MainMenu;
        // Any other key: no beep, no redraw.
    }
}

Screen locate_puzzle_screen(EditorState& state, Console& con)
{
    clear_screen(con);
    draw_frame(con, 32, "    LOCATE PUZZLE   ");
    move_cursor(con, 12, 1);
    const std::int16_t number = input_number(con, "What Puzzle # Do You Want To Edit ");
    // Checked against the count in memory: the file is not opened for a number refused.
    if (number < 1 || number > state.puzzle_count) {
        beep(con);
        return Screen::EditMenu;
    }
    PuzzleRecord found;
    {
        PuzzleFile file = open_puzzle_file(con.fatal_stop());
        found = read_record(file, number);
        close_puzzle_file(file);
    }
    state.current_category = found.category;
    state.current_puzzle = found.puzzle;
    state.current_number = number;
    return Screen::EditPuzzleScreen;
}

Screen edit_puzzle_screen(EditorState& state, Console& con)
{
    draw_edit_screen(state, con);
    for (;;) {
        const std::string key = wait_any_key(con);
        if (key == "1") {
            state.current_puzzle = ask_replacement(con, "Input PUZZLE:");
            blank_row(con, 8);
            print_at(con, 8, 32, "PUZZLE: ", LineEnd::No);
            // A text longer than 41 characters does not fit after the label and starts
            // on row 9, over the category, until the category is shown again.
            print_text(con, state.current_puzzle, LineEnd::Yes);
        } else if (key == "2") {
            state.current_category = ask_replacement(con, "Input CATEGORY:");
            blank_row(con, 9);
            print_at(con, 9, 30, "CATEGORY: ", LineEnd::No);
            print_text(con, state.current_category, LineEnd::No);
        } else if (key == "3") {
            // The confirmation asks on this screen as it stands; nothing typed is written.
            return Screen::DeleteConfirmation;
        } else if (key == "4" || key == key_esc) {
            {
                PuzzleFile file = open_puzzle_file(con.fatal_stop());
                write_record(file, state.current_number, state.current_category, state.current_puzzle);
                close_puzzle_file(file);
            }
            // A new puzzle from the search is one past the last record: the save appended it.
            if (state.current_number > state.puzzle_count) state.puzzle_count = state.current_number;
            return Screen::EditMenu;
        }
        // Any other key: ignored.
    }
}
