/*
 * Places text on the console for the other screens; the frame and the count line both go through
 * print_at, which moves the cursor before it prints.
 */
#include "data/cp437.h"
#include "screens/screens.h"

void print_at(Console& con, int row, int column, std::string_view text, LineEnd end)
{
    move_cursor(con, row, column);
    print_text(con, text, end);
}

// The bar is as long as the title: 20 characters of title get 20 of bar between the corners.
void draw_frame(Console& con, int column, std::string_view title)
{
    const std::string bar(title.size(), frame_horizontal);
    print_at(con, 2, column, frame_top_left + bar + frame_top_right, LineEnd::Yes);
    print_at(con, 3, column, frame_vertical + std::string(title) + frame_vertical, LineEnd::Yes);
    print_at(con, 4, column, frame_bottom_left + bar + frame_bottom_right, LineEnd::Yes);
}

void print_count_line(Console& con, std::int16_t puzzle_count)
{
    print_at(con, 5, 32, "There Are ", LineEnd::No);
    print_number(con, puzzle_count, LineEnd::No);
    print_text(con, " Puzzles.", LineEnd::Yes);
}
