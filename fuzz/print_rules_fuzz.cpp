// Random cursor placements, colours and texts through the console's print rules: the
// cursor must stay on the screen (column 81 only as a pending wrap) and no write may land
// outside the 25x80 cells (the build checks every array index).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "fuzz_terminal.h"

namespace {

void check_cursor(const Console& con)
{
    const Position at = con.cursor;
    if (at.row < 1 || at.row > screen_rows || at.column < 1 || at.column > screen_columns + 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzTerminal terminal;
    Console con{terminal};
    std::size_t i = 0;
    const auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const std::uint8_t operation = next();
        switch (operation % 5) {
        case 0:
            move_cursor(con, next() % screen_rows + 1, next() % screen_columns + 1);
            break;
        case 1: {
            const std::size_t length = next();
            std::string text;
            while (text.size() < length && i < size) text += static_cast<char>(next());
            print_text(con, text, operation & 0x80 ? LineEnd::Yes : LineEnd::No);
            break;
        }
        case 2: {
            const auto number = static_cast<std::int16_t>(next() << 8 | next());
            print_number(con, number, operation & 0x80 ? LineEnd::Yes : LineEnd::No);
            break;
        }
        case 3:
            set_colors(con, next() % 16, next() % 8);
            break;
        default:
            clear_screen(con);
            break;
        }
        check_cursor(con);
    }
    return 0;
}
