/*
 * Drives the editor as a loop: each screen function runs until it is left and returns the Screen
 * to call next. They share one EditorState, so a puzzle number or text set by one screen is there
 * for the next.
 */
#include "screens/screens.h"

void run_editor(Console& con)
{
    EditorState state;
    start_up(state, con);
    Screen screen = Screen::MainMenu;
    for (;;) {
        switch (screen) {
        case Screen::MainMenu: screen = main_menu(state, con); break;
        case Screen::AddPuzzleScreen: screen = add_puzzle_screen(state, con); break;
        case Screen::EditMenu: screen = edit_menu(state, con); break;
        case Screen::LocatePuzzleScreen: screen = locate_puzzle_screen(state, con); break;
        case Screen::EditPuzzleScreen: screen = edit_puzzle_screen(state, con); break;
        case Screen::PuzzleSearchScreen: screen = puzzle_search_screen(state, con); break;
        case Screen::DeletePuzzleScreen: screen = delete_puzzle_screen(state, con); break;
        case Screen::DeleteConfirmation: screen = delete_confirmation(state, con); break;
        case Screen::ClearTopTen: screen = clear_top_ten(state, con); break;
        case Screen::PuzzleViewer: screen = puzzle_viewer(state, con); break;
        // Nothing here leaves the loop; it relies on quit to end the program.
        case Screen::Quit: quit(con);
        }
    }
}
