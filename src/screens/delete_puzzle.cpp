#include "console/line_input.h"
#include "data/puzzle_file.h"
#include "screens/screens.h"

Screen delete_puzzle_screen(EditorState& state, Console& con)
{
    clear_screen(con);
    draw_frame(con, 32, "    DELETE PUZZLE   ");
    move_cursor(con, 10, 2);
    const std::int16_t number = input_number(con, "Input the Puzzle # to Delete:");
    // 0, also what an empty entry gives, backs out without a sound.
    if (number == 0) return Screen::EditMenu;
    if (number < 0 || number > state.puzzle_count) {
        beep(con);
        return Screen::EditMenu;
    }
    {
        PuzzleFile file = open_puzzle_file(con.fatal_stop());
        state.puzzle_count = count_records(file);
        const PuzzleRecord shown = read_record(file, number);
        close_puzzle_file(file);
        state.current_category = shown.category;
        state.current_puzzle = shown.puzzle;
    }
    state.current_number = number;
    print_at(con, 6, 1, "Puzzle #", LineEnd::No);
    print_number(con, number, LineEnd::Yes);
    print_at(con, 8, 1, "PUZZLE: " + state.current_puzzle, LineEnd::Yes);
    print_at(con, 9, 1, "CATEGORY: " + state.current_category, LineEnd::Yes);
    // Erases the number prompt and what was typed after it.
    print_at(con, 10, 1, std::string(80, ' '), LineEnd::No);
    return Screen::DeleteConfirmation;
}

Screen delete_confirmation(EditorState& state, Console& con)
{
    const std::int16_t number = state.current_number;
    // Only the answer's first character counts; anything but Y or N asks again, in the
    // same place.
    for (;;) {
        move_cursor(con, 20, 1);
        const std::string answer = input_text(con, "Verify Deletion of this Puzzle (Y or N)");
        const char first = answer.empty() ? '\0' : answer.front();
        if (first == 'N' || first == 'n') return Screen::EditMenu;
        if (first == 'Y' || first == 'y') break;
    }
    print_at(con, 22, 1, "DELETING PUZZLE #", LineEnd::No);
    print_number(con, number, LineEnd::Yes);
    pause_seconds(con, 1);
    // A new puzzle on the EDIT screen, numbered one past the count, was never stored.
    if (number > state.puzzle_count) return Screen::EditMenu;
    PuzzleFile file = open_puzzle_file(con.fatal_stop());
    state.puzzle_count = delete_record(file, number);
    close_puzzle_file(file);
    return Screen::EditMenu;
}
