// Random typing at a prompt placed anywhere on the screen: the line editor and the text
// and number rules must never crash, and the cursor must stay on the screen. The first
// byte picks the rule and the prompt's row; bytes below 32 become the editor's keys. The
// same bytes, read as a typed line, go to the text and number rules themselves, whose
// readings must keep the rules' own promises, and to the editing model, whose text and
// edit position must stay in bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/input_rules.h"
#include "console/line_editor.h"
#include "console/line_input.h"
#include "keys/pc_keys.h"
#include "data/text.h"
#include "fuzz_terminal.h"

namespace {

// The keys without a character that the line editor acts on or refuses.
constexpr PcCode extended_keys[] = {
    pc_key("Home").plain, pc_key("Up").plain,           pc_key("PgUp").plain,        pc_key("Left").plain,
    pc_key("Right").plain, pc_key("End").plain,         pc_key("Down").plain,        pc_key("PgDn").plain,
    pc_key("Ins").plain,  pc_key("Del").plain,          pc_key("Left").with_ctrl,    pc_key("Right").with_ctrl,
    pc_key("End").with_ctrl, pc_key("Tab").shifted,     pc_key("F1").plain,          pc_key("A").with_alt,
};

// Ctrl+\ stands for Ctrl+Break.
constexpr std::uint8_t ctrl_break_byte = 0x1c;

KeyPress press_for(std::uint8_t byte, std::uint8_t following)
{
    if (byte == 0) {
        const PcCode code = extended_keys[following % std::size(extended_keys)];
        return KeyPress{KeyPress::Kind::Key, 0, code.value, 0, true};
    }
    if (byte == ctrl_break_byte) return KeyPress{KeyPress::Kind::CtrlBreak, 0, 0, 0, false};
    return KeyPress{KeyPress::Kind::Key, byte, 0, 0, false};
}

// A text's reading is a piece of the line, and blanks before the line do not change it; a
// number's reading reads back from its own text form, and blanks on either side do not
// change it.
void check_rules(std::string_view line)
{
    const std::string text_after_blanks = " \t" + std::string(line);
    const auto text = read_text_value(line);
    if (text && line.find(*text) == std::string_view::npos) std::abort();
    if (read_text_value(text_after_blanks) != text) std::abort();

    const NumberReading number = read_number_value(line);
    const NumberReading padded_number = read_number_value(text_after_blanks + "\t ");
    if (padded_number.outcome != number.outcome || padded_number.value != number.value) std::abort();
    if (number.outcome == NumberReading::Outcome::Value) {
        const NumberReading again = read_number_value(number_text(number.value));
        if (again.outcome != NumberReading::Outcome::Value || again.value != number.value) std::abort();
    } else if (number.value != 0) {
        std::abort();
    }
}

void check_model(const LineModel& line, const LineChange& change)
{
    if (line.text().size() > longest_line || line.edit_position() > line.text().size()) std::abort();
    if (change.from != std::string::npos && change.from > line.text().size()) std::abort();
    if (change.old_length > longest_line) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    check_rules(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

    FuzzTerminal terminal;
    LineModel line;
    for (std::size_t i = 1; i < size; ++i) {
        const KeyPress press = press_for(data[i], i + 1 < size ? data[i + 1] : 0);
        terminal.presses.push_back(press);
        if (press.kind == KeyPress::Kind::Key) check_model(line, act_on_key(line, press));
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
