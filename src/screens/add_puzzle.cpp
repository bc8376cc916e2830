#include <string>
#include <string_view>

#include "console/line_input.h"
#include "data/puzzle_file.h"
#include "data/text.h"
#include "screens/screens.h"

namespace {

// The end of every refusal: its last line, the prompt at the foot of the screen, and one
// key, taken and not looked at.
void finish_refusal(Console& con, std::string_view last_line)
{
    print_text(con, last_line, LineEnd::Yes);
    print_at(con, 23, 30, "Press any key to continue.", LineEnd::Yes);
    wait_any_key(con);
}

// The cursor stands at the start of the row below the input that was too long.
void refuse_too_long(Console& con, std::string_view field, std::size_t length, std::size_t width)
{
    print_text(con, "", LineEnd::Yes);
    print_text(con, "Sorry, this " + std::string(field) + " has", LineEnd::No);
    // An input line holds at most 255 characters, so the length fits.
    print_number(con, static_cast<std::int16_t>(length), LineEnd::No);
    print_text(con, " characters.", LineEnd::Yes);
    finish_refusal(con, "Maximum " + std::string(field) + " length is " + std::to_string(width) + " characters.");
}

void refuse_full_file(Console& con)
{
    print_text(con, "", LineEnd::Yes);
    print_text(con, puzzle_file_full, LineEnd::Yes);
    finish_refusal(con, puzzle_limit);
}

// The lowest number of a record whose puzzle field is `puzzle`, byte for byte; 0 for none.
std::int16_t find_duplicate(PuzzleFile& file, std::int16_t count, const std::string& puzzle)
{
    for (const std::int16_t n : record_numbers(count))
        if (read_record(file, n).puzzle == puzzle) return n;
    return 0;
}

// One entry of the new puzzle, asked for where the cursor stands, into `text`: what was
// typed, upper-cased, and padded to the field's width once it fits. False when the entry
// is empty (the screen is left without a word) or too long (refused, then left).
bool enter_field(Console& con, std::string& text, std::string_view prompt, std::string_view field,
                 std::size_t width)
{
    text = upper_case(input_text(con, prompt));
    if (text.empty()) return false;
    if (text.size() > width) {
        refuse_too_long(con, field, text.size(), width);
        return false;
    }
    text = left_justify(text, width);
    return true;
}

}  // namespace

Screen add_puzzle_screen(EditorState& state, Console& con)
{
    clear_screen(con);
    draw_frame(con, 30, " TORNAVEX Editor V.1.40 ");
    if (state.puzzle_count >= max_puzzle_count) {
        // No number is left for another puzzle. Refused before anything is typed, so that
        // nothing typed is thrown away.
        move_cursor(con, 13, 1);
        refuse_full_file(con);
        return Screen::MainMenu;
    }
    print_at(con, 5, 32, "* ADD  PUZZLE #", LineEnd::No);
    print_number(con, static_cast<std::int16_t>(state.puzzle_count + 1), LineEnd::No);
    print_text(con, " *", LineEnd::Yes);

    move_cursor(con, 12, 2);
    if (!enter_field(con, state.current_category, "What is the puzzle CATEGORY", "category", category_width))
        return Screen::MainMenu;

    print_at(con, 14, 2, "Type in the puzzle:", LineEnd::Yes);
    print_text(con, "", LineEnd::Yes);
    if (!enter_field(con, state.current_puzzle, "", "puzzle", puzzle_width)) return Screen::MainMenu;

    print_at(con, 18, 2, "Checking for duplication...", LineEnd::Yes);
    std::int16_t duplicate = 0;
    bool appended = false;
    {
        PuzzleFile file = open_puzzle_file(con.fatal_stop());
        state.puzzle_count = count_records(file);
        duplicate = find_duplicate(file, state.puzzle_count, state.current_puzzle);
        // A file that another program filled since the count was shown has no number left
        // for the puzzle: it is refused below rather than numbered past the limit.
        appended = duplicate == 0 && state.puzzle_count < max_puzzle_count;
        if (appended) {
            ++state.puzzle_count;
            write_record(file, state.puzzle_count, state.current_category, state.current_puzzle);
        }
        close_puzzle_file(file);
    }
    if (appended) return Screen::MainMenu;
    if (duplicate == 0) {
        refuse_full_file(con);
        return Screen::MainMenu;
    }

    clear_screen(con);
    beep(con);
    print_at(con, 12, 20, "THIS PUZZLE ALREADY EXISTS AS PUZZLE #", LineEnd::No);
    print_number(con, duplicate, LineEnd::Yes);
    print_at(con, 23, 30, "Press any key to continue.", LineEnd::Yes);
    wait_any_key(con);
    return Screen::MainMenu;
}
