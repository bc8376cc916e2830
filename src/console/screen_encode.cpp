/*
 * Works out the bytes that change a terminal's screen, cell by cell. For a cell that must be
 * drawn, frame() calls move_to and set_color, appends the glyph, then updates shown_ and at_, so
 * each step builds on the state the previous cell left. move_to and set_color send nothing when
 * at_ or color_ already matches; an empty optional matches nothing and forces a full sequence. The
 * free functions keep no state and leave the encoder's record alone.
 */
#include "console/screen_encode.h"

#include <algorithm>
#include <array>

#include "data/cp437.h"
#include "data/utf8.h"

namespace {

constexpr std::string_view hide_cursor = "\x1b[?25l";
constexpr std::string_view show_cursor = "\x1b[?25h";
// Default colours, then the whole terminal blank: also what lies beyond 80x25 on a
// larger terminal.
constexpr std::string_view reset_and_erase = "\x1b[0m\x1b[2J";

struct Rgb {
    int red, green, blue;
};

// The VGA text palette in PC colour order.
constexpr std::array<Rgb, 16> vga_palette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

int foreground_of(std::uint8_t color) { return color & 0x0F; }
int background_of(std::uint8_t color) { return (color >> 4) & 0x0F; }

// PC colours count blue 1, green 2, red 4; ANSI colours red 1, green 2, blue 4.
int ansi_index(int pc_color) { return (pc_color & 0b1010) | ((pc_color & 1) << 2) | ((pc_color >> 2) & 1); }

// Gives only the parameters, without ESC[ and m, so that set_color can join two of them in one
// sequence. pc_color must be 0 to 15, since it indexes the palette unchecked.
std::string sgr_part(ColorMode mode, int pc_color, bool background)
{
    if (mode == ColorMode::TrueColor) {
        const Rgb rgb = vga_palette[static_cast<std::size_t>(pc_color)];
        return std::string(background ? "48;2;" : "38;2;") + std::to_string(rgb.red) + ';' +
               std::to_string(rgb.green) + ';' + std::to_string(rgb.blue);
    }
    // Bit 8 picks the bright range and is then masked off. Colour 12 as a background has base 100,
    // and ansi_index(4) is 1, which gives 101.
    const int base = (pc_color & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
    return std::to_string(base + ansi_index(pc_color & 7));
}

std::string glyph_bytes(std::uint8_t character)
{
    std::string bytes;
    append_utf8(bytes, cp437_glyph(character));
    return bytes;
}

std::string csi(int number, char final_byte)
{
    std::string out = "\x1b[";
    // These sequences take a missing number as 1, so leaving it out saves a byte: csi(1, 'C') has
    // three bytes, csi(12, 'C') five.
    if (number != 1) out += std::to_string(number);
    out += final_byte;
    return out;
}

// A tie keeps a, the earlier candidate. The result refers to an argument, so one taken from a
// temporary must be copied within the same expression, as move_to does.
const std::string& shortest(const std::string& a, const std::string& b) { return b.size() < a.size() ? b : a; }

// Text cut to the first `columns` characters.
std::string cut(std::string_view text, int columns)
{
    // Counts bytes, which equal columns for the ASCII notices cut here. A negative count becomes 0
    // instead of wrapping to a huge size.
    return std::string(text.substr(0, static_cast<std::size_t>(std::max(columns, 0))));
}

}  // namespace

ColorMode color_mode_for(std::string_view colorterm)
{
    return colorterm == "truecolor" || colorterm == "24bit" ? ColorMode::TrueColor : ColorMode::Ansi16;
}

// Appends the shortest of the candidate moves. It does not record the new position; frame() sets
// at_ afterwards.
void ScreenEncoder::move_to(std::string& out, Position target) const
{
    if (at_ == target) return;
    std::string best = "\x1b[";
    // Home is ESC[H, row 5 column 1 is ESC[5H, but row 1 column 5 needs both numbers: ESC[1;5H.
    if (target.row != 1 || target.column != 1) best += std::to_string(target.row);
    if (target.column != 1) best += ';' + std::to_string(target.column);
    best += 'H';
    if (at_ && at_->row == target.row) {
        const int distance = target.column - at_->column;
        best = shortest(best, csi(target.column, 'G'));
        best = shortest(best, distance > 0 ? csi(distance, 'C') : csi(-distance, 'D'));
        // Writing again the few unchanged cells in between can be cheaper than a move.
        if (distance > 0 && distance <= 3) {
            // The cells in between already match shown_, because frame() goes left to right. They
            // can be rewritten only if all have the colour now set. Three ASCII cells take three
            // bytes, against four for ESC[3C.
            std::string rewrite;
            bool same_color = true;
            for (int column = at_->column; column < target.column; ++column) {
                const auto& line = shown_[static_cast<std::size_t>(target.row - 1)];
                const Cell& cell = line[static_cast<std::size_t>(column - 1)];
                same_color = same_color && color_ == cell.color;
                rewrite += glyph_bytes(cell.character);
            }
            if (same_color) best = shortest(best, rewrite);
        }
    } else if (at_ && at_->column == target.column) {
        const int distance = target.row - at_->row;
        best = shortest(best, csi(target.row, 'd'));
        best = shortest(best, distance > 0 ? csi(distance, 'B') : csi(-distance, 'A'));
    }
    out += best;
}

void ScreenEncoder::set_color(std::string& out, std::uint8_t color)
{
    if (color_ == color) return;
    const bool foreground_changes = !color_ || foreground_of(*color_) != foreground_of(color);
    const bool background_changes = !color_ || background_of(*color_) != background_of(color);
    // The colours differ here, so at least one half is sent; an empty list would reset all
    // attributes. From an unknown colour, 0x1F in Ansi16 mode gives ESC[97;44m.
    out += "\x1b[";
    if (foreground_changes) out += sgr_part(mode_, foreground_of(color), false);
    if (foreground_changes && background_changes) out += ';';
    if (background_changes) out += sgr_part(mode_, background_of(color), true);
    out += 'm';
    color_ = color;
}

std::string ScreenEncoder::frame(const Cells& cells, Position cursor)
{
    std::string out;
    if (!valid_) {
        out += hide_cursor;
        out += reset_and_erase;
        // The reset leaves the terminal's default colours, which match no known cell colour, and
        // the erase does not home the cursor, so both records are dropped.
        color_.reset();
        at_.reset();
    }
    const bool repaint = !valid_;
    bool drawn = repaint;
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const auto r = static_cast<std::size_t>(row - 1);
            const auto c = static_cast<std::size_t>(column - 1);
            const Cell& wanted = cells[r][c];
            // On a repaint shown_ may be stale, so it is not consulted and every cell goes out.
            if (!repaint && shown_[r][c] == wanted) continue;
            if (!drawn) {
                out += hide_cursor;
                drawn = true;
            }
            move_to(out, {row, column});
            set_color(out, wanted.color);
            out += glyph_bytes(wanted.character);
            shown_[r][c] = wanted;
            // Without autowrap the cursor stays on column 80, but not every terminal
            // agrees on where, so from there on it counts as unknown.
            if (column < screen_columns) {
                at_ = Position{row, column + 1};
            } else {
                at_.reset();
            }
        }
    }
    // Column 81, the pending wrap, becomes 80. If nothing was drawn and the cursor already stands
    // there, out stays empty.
    const Position visible{cursor.row, std::min(cursor.column, screen_columns)};
    move_to(out, visible);
    at_ = visible;
    if (drawn) out += show_cursor;
    valid_ = true;
    if (synchronized_) return synchronized_update(out);
    return out;
}

std::string synchronized_update(std::string_view bytes)
{
    // Keeps an unchanged frame at zero bytes instead of an empty begin and end pair.
    if (bytes.empty()) return {};
    std::string out = "\x1b[?2026h";
    out += bytes;
    out += "\x1b[?2026l";
    return out;
}

std::string small_window_notice(int rows, int columns)
{
    std::string out;
    out += hide_cursor;
    out += reset_and_erase;
    // With no usable size there is no room for text, so only the hide and erase go out. The cursor
    // stays hidden until a later frame shows it.
    if (rows < 1 || columns < 1) return out;
    out += "\x1b[H";
    const std::string needed = std::to_string(screen_columns) + "x" + std::to_string(screen_rows);
    out += cut("Enlarge the window to " + needed, columns);
    if (rows >= 2) {
        out += "\x1b[2H";
        out += cut("(it is " + std::to_string(columns) + "x" + std::to_string(rows) + " now)", columns);
    }
    return out;
}

std::string terminal_safe_text(std::string_view utf8)
{
    std::string out;
    while (!utf8.empty()) {
        const Utf8Character c = decode_utf8(utf8);
        // Invalid sequences are consumed here too before being skipped; the loop ends only because
        // each pass shortens the input.
        utf8.remove_prefix(c.length);
        if (c.kind != Utf8Character::Kind::Character) continue;
        // Controls steer the terminal, the line end aside; C1 controls too.
        if (c.code_point < 0x80) {
            // Only the control character itself goes: ESC[31m comes out as the harmless text [31m.
            // Tab and carriage return are dropped as well.
            if (c.code_point == '\n' || (c.code_point >= 0x20 && c.code_point != 0x7F))
                out += static_cast<char>(c.code_point);
        } else if (c.code_point > 0x9F) {
            append_utf8(out, c.code_point);
        }
    }
    return out;
}
