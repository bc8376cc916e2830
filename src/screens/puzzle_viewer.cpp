// The puzzle viewer: TORNAVEX.DAT listed twenty puzzles at a time, moved through with the
// navigation keys of both key pads. The keys are captured while the viewer runs, so a
// press never reaches the line input or the key poll; the viewer takes the presses at its
// check points (after the start number, before each line, before the blanking, before the
// footer, and on every turn of the key wait), where the puzzle file is always closed, and
// a press there starts the drawing again for the new window.
//
// The window start is a puzzle number, but it is held here in 32 bits: near 32,767 its
// window end and the forward actions would not fit 16 bits, and a wrapped value would
// send the window to the first page. The window rules bring it back to 1 to 32,767 before
// every drawing, so every puzzle number read or shown fits 16 bits.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/line_input.h"
#include "data/cp437.h"
#include "data/puzzle_file.h"
#include "data/text.h"
#include "screens/screens.h"

namespace {

enum class NavigationAction { BackOne, ForwardOne, BackPage, ForwardPage, FirstPage, LastPage };

struct NavigationKey {
    std::int16_t key_number;
    std::string_view key;
    std::string_view pad;
    NavigationAction action;
};

// In key-number order, which is also the order of capture and of release. Key numbers 11
// and 14 are the console's own; 15 to 24 have the codes that start-up defines.
constexpr NavigationKey navigation_keys[] = {
    {11, "Up arrow", "numeric keypad", NavigationAction::BackOne},
    {14, "Down arrow", "numeric keypad", NavigationAction::ForwardOne},
    {15, "Up arrow", "cursor pad", NavigationAction::BackOne},
    {16, "Down arrow", "cursor pad", NavigationAction::ForwardOne},
    {17, "PgUp", "cursor pad", NavigationAction::BackPage},
    {18, "PgDn", "cursor pad", NavigationAction::ForwardPage},
    {19, "PgUp", "numeric keypad", NavigationAction::BackPage},
    {20, "PgDn", "numeric keypad", NavigationAction::ForwardPage},
    {21, "Home", "cursor pad", NavigationAction::FirstPage},
    {22, "Home", "numeric keypad", NavigationAction::FirstPage},
    {23, "End", "cursor pad", NavigationAction::LastPage},
    {24, "End", "numeric keypad", NavigationAction::LastPage},
};

constexpr int window_places = 20;
constexpr int last_list_row = 21;   // the row after the twentieth place, blanked with them
constexpr int blank_width = 79;

// An opening that fails while the list is drawn is tried again: the first three tries
// fail quietly, the fourth is the ordinary opening, whose failure ends the program.
constexpr int open_tries = 4;

std::int32_t after_action(int key_number, std::int32_t window_start, std::int16_t puzzle_count)
{
    for (const NavigationKey& key : navigation_keys) {
        if (key.key_number != key_number) continue;
        switch (key.action) {
        case NavigationAction::BackOne: return window_start - 1;
        case NavigationAction::ForwardOne: return window_start + 1;
        case NavigationAction::BackPage: return window_start - window_places;
        case NavigationAction::ForwardPage: return window_start + window_places;
        case NavigationAction::FirstPage: return 1;
        case NavigationAction::LastPage: return std::int32_t{puzzle_count} - (window_places - 1);
        }
    }
    return window_start;  // a key number the viewer never captures
}

// A start below 1 becomes 1; one past the last puzzle shows the last page, or the first
// when there are fewer than twenty puzzles.
std::int32_t within_window_rules(std::int32_t window_start, std::int16_t puzzle_count)
{
    if (window_start <= 0) return 1;
    if (window_start > puzzle_count) {
        const std::int32_t last_page = std::int32_t{puzzle_count} - (window_places - 1);
        return last_page < 1 ? 1 : last_page;
    }
    return window_start;
}

PuzzleFile open_for_line(Console& con)
{
    for (int attempt = 1; attempt < open_tries; ++attempt) {
        PuzzleFile file = try_open_puzzle_file(con.fatal_stop());
        if (file.is_open()) return file;
        close_puzzle_file(file);
    }
    return open_puzzle_file(con.fatal_stop());
}

void draw_entry_screen(const EditorState& state, Console& con)
{
    clear_screen(con);
    draw_frame(con, 32, "   TORNAVEX VIEW    ");
    print_count_line(con, state.puzzle_count);
}

// One place of the window: the file is opened, recounted, read and closed for it alone.
// A place beyond the last puzzle gets no line, only the line end; its row is blanked
// after the list.
void draw_place(EditorState& state, Console& con, std::int32_t n)
{
    PuzzleFile file = open_for_line(con);
    state.puzzle_count = count_records(file);
    const bool listed = n <= state.puzzle_count;
    StoredPuzzle record;
    if (listed) read_stored(file, static_cast<std::int16_t>(n), record);
    close_puzzle_file(file);
    if (listed) {
        std::string line = number_display(static_cast<std::int16_t>(n));
        line.reserve(line.size() + 2 + puzzle_record_size);
        line += ' ';
        line += record.category();
        line += ' ';
        line += record.puzzle();
        print_text(con, line, LineEnd::Yes);
    } else {
        print_text(con, "", LineEnd::Yes);
    }
}

void draw_footer(Console& con)
{
    print_at(con, 22, 1, std::string("Press   Up Arrow [") + arrow_up + "] or PgUp to move back.", LineEnd::Yes);
    print_at(con, 23, 1, std::string("Press Down Arrow [") + arrow_down + "] or PgDn to move forward.", LineEnd::Yes);
    print_at(con, 24, 1, "Press [Esc] to return to EDIT Menu.", LineEnd::No);
}

// The list for the window that starts at `window_start`, already within the rules. Stops
// at the first check point that finds a navigation key, and gives its key number.
std::optional<int> draw_list(EditorState& state, Console& con, std::int32_t window_start)
{
    const std::int32_t window_end = window_start + (window_places - 1);
    move_cursor(con, 1, 1);
    for (std::int32_t n = window_start; n <= window_end; ++n) {
        if (const auto key = take_captured_key(con)) return key;
        draw_place(state, con, n);
    }
    if (const auto key = take_captured_key(con)) return key;
    // The places beyond the last puzzle, and row 21, which may still hold the prompt of
    // the entry screen.
    // The count is the one of the last opening: a file that another program shortened
    // meanwhile blanks from row 1, never above it.
    if (state.puzzle_count <= window_end) {
        const std::int32_t first = std::max<std::int32_t>(1, state.puzzle_count - window_start + 2);
        for (std::int32_t r = first; r <= last_list_row; ++r)
            print_at(con, static_cast<int>(r), 1, std::string(blank_width, ' '), LineEnd::No);
    }
    if (const auto key = take_captured_key(con)) return key;
    draw_footer(con);
    return std::nullopt;
}

}  // namespace

Screen puzzle_viewer(EditorState& state, Console& con)
{
    for (const NavigationKey& key : navigation_keys) capture_key(con, key.key_number);
    draw_entry_screen(state, con);
    move_cursor(con, 12, 2);
    std::int32_t window_start = input_number(con, "Enter Puzzle # to start view: ");

    std::optional<int> key = take_captured_key(con);
    for (;;) {
        // A drawing, begun again for each navigation key that one of its check points finds.
        for (;;) {
            if (key) window_start = after_action(*key, window_start, state.puzzle_count);
            window_start = within_window_rules(window_start, state.puzzle_count);
            key = draw_list(state, con, window_start);
            if (!key) break;
        }
        // The key wait: Esc leaves; every other key is passed over without a sound.
        for (;;) {
            key = take_captured_key(con);
            if (key) break;
            const std::string pressed = poll_key(con);
            if (!pressed.empty() && pressed[0] == key_esc[0]) {
                for (const NavigationKey& navigation : navigation_keys) release_key(con, navigation.key_number);
                return Screen::EditMenu;
            }
            if (pressed.empty()) wait_for_press(con);
        }
    }
}
