/*
 * Prepares the console and reads the puzzle count before the first menu, offers the main choices,
 * and resets the console on the way out. The count is kept in the shared state, so the menu prints
 * it without opening the file.
 */
#include "keys/pc_keys.h"
#include "data/puzzle_file.h"
#include "screens/screens.h"

namespace {

// The codes of the viewer's user keys: the extended mark for the separate cursor pad's
// key, none for the numeric keypad's.
struct UserKeyDefinition {
    int key_number;
    std::uint8_t flags, scan_code;
};
// The key numbers must agree with the viewer's table, which captures 15 to 24. PgUp, for one, is
// defined twice, as 17 with the extended mark and as 19 without it, so that each pad has its own
// number.
constexpr UserKeyDefinition user_key_definitions[] = {
    {15, extended_mark, pc_scan::up},   {16, extended_mark, pc_scan::down}, {17, extended_mark, pc_scan::pgup},
    {18, extended_mark, pc_scan::pgdn}, {19, 0, pc_scan::pgup},             {20, 0, pc_scan::pgdn},
    {21, extended_mark, pc_scan::home}, {22, 0, pc_scan::home},             {23, extended_mark, pc_scan::end},
    {24, 0, pc_scan::end},
};

}  // namespace

void define_user_keys(Console& con)
{
    for (const auto& key : user_key_definitions) define_key(con, key.key_number, key.flags, key.scan_code);
}

void start_up(EditorState& state, Console& con)
{
    define_user_keys(con);
    set_lock_flags(con, 0);
    set_text_mode(con);
    set_width(con, 80);
    set_colors(con, 7, 1);
    clear_screen(con);
    PuzzleFile file = open_puzzle_file(con.fatal_stop());
    // Comes before the count, so that the number kept is that of the file after any unfinished
    // delete is completed.
    finish_cut_short_delete(file);
    state.puzzle_count = count_records(file);
    close_puzzle_file(file);
}

void quit(Console& con)
{
    set_text_mode(con);
    clear_screen(con);
    set_width(con, 80);
    set_lock_flags(con, 128);
    end_program(con);
}

Screen main_menu(EditorState& state, Console& con)
{
    clear_screen(con);
    draw_frame(con, 25, " TORNAVEX Editor Main Menu V.1.40 ");
    print_count_line(con, state.puzzle_count);
    print_at(con, 9, 35, "1.  Add Puzzle", LineEnd::Yes);
    print_at(con, 11, 35, "2.  Edit Puzzle", LineEnd::Yes);
    print_at(con, 13, 35, "3.  Clear Top Ten Tornavexers", LineEnd::Yes);
    print_at(con, 15, 35, "4.  Quit", LineEnd::Yes);
    print_at(con, 24, 30, "[Select a MENU Option Number]", LineEnd::No);
    for (;;) {
        const std::string key = wait_any_key(con);
        if (key == "1") return Screen::AddPuzzleScreen;
        if (key == "2") return Screen::EditMenu;
        if (key == "3") return Screen::ClearTopTen;
        // Esc is ignored here, unlike in the edit menu: only 4 leads to Quit.
        if (key == "4") return Screen::Quit;
        // Any other key: no beep, no redraw.
    }
}
