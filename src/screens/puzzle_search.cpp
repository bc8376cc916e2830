#include "console/line_input.h"
#include "data/puzzle_file.h"
#include "data/text.h"
#include "screens/screens.h"

namespace {

// Reads record n into the current category and puzzle. The file is opened and recounted
// for this one record and closed again, so each step sees the file as it is now. The
// record is read in place and copied into the current texts' own room, so that a scan of
// the whole file takes no memory for each record.
void read_into_current(EditorState& state, Console& con, std::int16_t n)
{
    PuzzleFile file = open_puzzle_file(con.fatal_stop());
    state.puzzle_count = count_records(file);
    StoredPuzzle stored;
    read_stored(file, n, stored);
    close_puzzle_file(file);
    state.current_category.assign(stored.category());
    state.current_puzzle.assign(stored.puzzle());
}

// The number of the first record, up to `bound`, whose puzzle field is the search text;
// 0 when there is none.
std::int16_t scan(EditorState& state, Console& con, std::int16_t bound, const std::string& search_text)
{
    for (const std::int16_t n : record_numbers(bound)) {
        read_into_current(state, con, n);
        if (state.current_puzzle == search_text) return n;
    }
    return 0;
}

Screen show_match(EditorState& state, Console& con, std::int16_t number)
{
    beep(con);
    state.current_number = number;
    print_at(con, 12, 2, "This is puzzle #", LineEnd::No);
    print_number(con, number, LineEnd::Yes);
    print_text(con, "It is in CATEGORY: ", LineEnd::No);
    print_text(con, state.current_category, LineEnd::Yes);
    print_at(con, 24, 30, "Press any key to EDIT.", LineEnd::No);
    wait_any_key(con);
    return Screen::EditPuzzleScreen;
}

Screen offer_new_puzzle(EditorState& state, Console& con, const std::string& search_text)
{
    print_at(con, 12, 20, "THIS PUZZLE IS NOT IN THE DATA FILE", LineEnd::Yes);
    if (state.puzzle_count >= max_puzzle_count) {
        // No number is left for a new puzzle, so none is offered.
        print_at(con, 14, 20, puzzle_file_full, LineEnd::Yes);
        print_at(con, 15, 20, puzzle_limit, LineEnd::Yes);
        print_at(con, 24, 30, "Press any key to continue.", LineEnd::No);
        wait_any_key(con);
        return Screen::EditMenu;
    }
    print_at(con, 14, 20, "Do You Wish To Add This As A New Puzzle?", LineEnd::Yes);
    for (;;) {
        move_cursor(con, 14, 61);
        const std::string key = wait_any_key(con);
        if (key == "Y" || key == "y") break;
        // Declined: back to the edit menu, where the search was chosen.
        if (key == "N" || key == "n") return Screen::EditMenu;
        // Any other key: ignored.
    }
    // The count as the scan last found it: the new puzzle is to follow the last record.
    state.current_number = static_cast<std::int16_t>(state.puzzle_count + 1);
    state.current_puzzle = search_text;
    move_cursor(con, 22, 20);
    state.current_category = upper_case(input_text(con, "What Category"));
    return Screen::EditPuzzleScreen;
}

}  // namespace

Screen puzzle_search_screen(EditorState& state, Console& con)
{
    clear_screen(con);
    draw_frame(con, 32, "    PUZZLE SEARCH   ");
    move_cursor(con, 10, 2);
    // In the form a puzzle is stored in: upper case, cut or padded to 40 characters.
    const std::string search_text =
        left_justify(upper_case(input_text(con, "Input The Puzzle To Find: ")), puzzle_width);
    // The scan covers the puzzles counted now, however the count changes while it runs.
    const std::int16_t bound = state.puzzle_count;
    const std::int16_t found = scan(state, con, bound, search_text);
    if (found != 0) return show_match(state, con, found);
    return offer_new_puzzle(state, con, search_text);
}
