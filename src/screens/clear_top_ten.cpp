#include "data/champion_file.h"
#include "screens/screens.h"

// Resets CHAMP.DAT to its default entries without asking: the main menu's choice is the
// operator's only say. Each announcement stands alone on row 1 for its pause, and the
// screen stays blank while the records go down, so a failure there is reported on a
// cleared screen. A key pressed during a pause ends it and stays queued for the menu.
Screen clear_top_ten(EditorState&, Console& con)
{
    clear_screen(con);
    print_text(con, "Creating New CHAMP.DAT...", LineEnd::Yes);
    pause_seconds(con, 2);
    ChampionFile file = open_champion_file(con.fatal_stop());
    clear_screen(con);
    for (const std::int16_t n : record_numbers(default_champion_count)) {
        write_champion_record(file, n, default_champion_name(n), default_champion_score());
        clear_screen(con);
    }
    close_champion_file(file);
    print_text(con, "New CHAMP.DAT Created.", LineEnd::Yes);
    pause_seconds(con, 2);
    return Screen::MainMenu;
}
