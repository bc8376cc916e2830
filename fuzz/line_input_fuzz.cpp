// Random typing at a prompt placed anywhere on the screen: the line editor and the text
// and number rules must never crash, and the cursor must stay on the screen. The first
// byte picks the rule and the prompt's row; bytes below 32 become the editor's keys.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/line_input.h"
#include "fuzz_terminal.h"

namespace {

// The extended keys that the line editor acts on or refuses.
constexpr std::uint8_t scan_codes[] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 115, 116, 117, 15, 59, 30};

KeyPress press_for(std::uint8_t byte, std::uint8_t following)
{
    if (byte == 0) return KeyPress{KeyPress::Kind::Key, 0, scan_codes[following % sizeof scan_codes], 0, true};
    if (byte == 0x1c) return KeyPress{KeyPress::Kind::CtrlBreak, 0, 0, 0, false};
    return KeyPress{KeyPress::Kind::Key, byte, 0, 0, false};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    FuzzTerminal terminal;
    for (std::size_t i = 1; i < size; ++i) {
        terminal.presses.push_back(press_for(data[i], i + 1 < size ? data[i + 1] : 0));
        if (data[i] == 0) ++i;
    }
    terminal.presses.push_back(KeyPress{KeyPress::Kind::Key, '\r', 0, 0, false});
    Console con{terminal};
    move_cursor(con, data[0] % 25 + 1, data[0] % 7 * 11 + 1);
    try {
        if (data[0] & 0x80) {
            input_number(con, "N");
        } else {
            input_text(con, "What is the puzzle CATEGORY");
        }
    } catch (const FuzzProgramEnded&) {
    }
    const Position at = con.cursor;
    if (at.row < 1 || at.row > screen_rows || at.column < 1 || at.column > screen_columns + 1) std::abort();
    return 0;
}
