/*
 * Turns a grid of console cells into SVG text, and uses that to write the editor's screens to a
 * folder or to compare stored files with them. The cells come from running the editor on a
 * scripted fake terminal over a fixed puzzle file. Writing and checking share one list of pictures
 * and one SVG function, and the comparison is byte for byte, so a change to the markup, the
 * palette or the sample puzzles can make stored pictures stale.
 */
#include "pictures/screen_picture.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "data/cp437.h"
#include "frames/palette.h"
#include "screens/screens.h"
#include "support/cp437_text.h"
#include "support/fake_terminal.h"
#include "support/screen_helpers.h"
#include "support/temp_dir.h"

namespace {

// The mask keeps the index within the 16 palette entries. "#0000aa" and its terminating NUL fill
// the eight characters exactly.
std::string hex_color(int pc_color)
{
    const Rgb rgb = vga_palette[static_cast<std::size_t>(pc_color & 0x0F)];
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
    return text.data();
}

// The low four bits are the foreground and the high four the background: 0x1E is 14 on 1.
int foreground(const Cell& cell) { return cell.color & 0x0F; }
int background(const Cell& cell) { return (cell.color >> 4) & 0x0F; }

// A cell that shows no ink whatever its foreground: a space, NUL or the blank 0xFF.
bool blank(const Cell& cell) { return cell.character == ' ' || cell.character == 0x00 || cell.character == 0xFF; }

// Markup characters become entities, since a raw "<" or "&" would break the XML; the other bytes
// go through code page 437 to UTF-8.
void append_escaped(std::string& out, std::uint8_t byte)
{
    switch (byte) {
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '&': out += "&amp;"; return;
    default: break;
    }
    // Colour 0 is only a filler, as blank() looks at the character alone. NUL may not occur in
    // XML, so it has to become a space here.
    if (blank(Cell{byte, 0})) {
        out += ' ';
        return;
    }
    out += cp437_to_utf8(std::string(1, static_cast<char>(byte)));
}

// The loop runs one step past the last column to close the run that touches the right edge; the
// column test comes first, so that step reads no cell. With blue in columns 0 to 4 and grey from
// 5, column 5 writes a rectangle at x 0, 45 wide, and starts the next run there.
void append_backgrounds(std::string& out, const Cells& cells, int row)
{
    const auto& line = cells[static_cast<std::size_t>(row)];
    int start = 0;
    for (int column = 1; column <= screen_columns; ++column) {
        if (column < screen_columns && background(line[static_cast<std::size_t>(column)]) ==
                                           background(line[static_cast<std::size_t>(start)]))
            continue;
        out += "<rect x=\"" + std::to_string(start * picture_cell_width) + "\" y=\"" +
               std::to_string(row * picture_cell_height) + "\" width=\"" +
               std::to_string((column - start) * picture_cell_width) + "\" height=\"" +
               std::to_string(picture_cell_height) + "\" fill=\"" +
               hex_color(background(line[static_cast<std::size_t>(start)])) + "\"/>\n";
        start = column;
    }
}

// Blanks inside a run of one foreground colour stay in it, whatever their own colour,
// since they show no ink.
void append_glyphs(std::string& out, const Cells& cells, int row)
{
    const auto& line = cells[static_cast<std::size_t>(row)];
    int column = 0;
    while (column < screen_columns) {
        if (blank(line[static_cast<std::size_t>(column)])) {
            ++column;
            continue;
        }
        const int color = foreground(line[static_cast<std::size_t>(column)]);
        // `last` moves only on cells with ink, so blanks after the final glyph count neither in
        // the text nor in its length.
        int last = column;
        for (int next = column + 1; next < screen_columns; ++next) {
            const Cell& cell = line[static_cast<std::size_t>(next)];
            if (blank(cell)) continue;
            if (foreground(cell) != color) break;
            last = next;
        }
        // The baseline lies 12 units below the top of the 16-unit row. textLength holds the run to
        // the width of its cells whatever monospace font the viewer has.
        out += "<text x=\"" + std::to_string(column * picture_cell_width) + "\" y=\"" +
               std::to_string(row * picture_cell_height + 12) + "\" textLength=\"" +
               std::to_string((last - column + 1) * picture_cell_width) + "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + hex_color(color) + "\">";
        for (int c = column; c <= last; ++c) append_escaped(out, line[static_cast<std::size_t>(c)].character);
        out += "</text>\n";
        column = last + 1;
    }
}

// A puzzle file of the sort the game ships: a few categories, upper-case puzzles.
const std::array<std::pair<const char*, const char*>, 24> sample_puzzles = {{
    {"ANIMALS", "A FISH OUT OF WATER"},
    {"ANIMALS", "OSTRICH, EMU AND RHEA"},
    {"FOOD", "FISH AND CHIPS"},
    {"FOOD", "BREAD AND BUTTER"},
    {"PHRASE", "A PENNY FOR YOUR THOUGHTS"},
    {"PHRASE", "BREAK A LEG"},
    {"PLACE", "THE GRAND CANYON"},
    {"PLACE", "NIAGARA FALLS"},
    {"PERSON", "THE MAN IN THE MOON"},
    {"THING", "A BICYCLE BUILT FOR TWO"},
    {"MOVIE TITLE", "GONE WITH THE WIND"},
    {"SONG TITLE", "SINGING IN THE RAIN"},
    {"PHRASE", "ONCE IN A BLUE MOON"},
    {"THING", "A CUP OF HOT COCOA"},
    {"OCCUPATION", "LIGHTHOUSE KEEPER"},
    {"PLACE", "THE NORTH POLE"},
    {"FOOD", "APPLE PIE A LA MODE"},
    {"PHRASE", "EVERY CLOUD HAS A SILVER LINING"},
    {"EVENT", "THE OPENING NIGHT"},
    {"THING", "A FOUR-LEAF CLOVER"},
    {"ANIMALS", "A HERD OF ELEPHANTS"},
    {"PHRASE", "TIME FLIES"},
    {"PLACE", "THE EIFFEL TOWER"},
    {"LANDMARK", "THE LEANING TOWER OF PISA"},
}};

// The directory has to exist before the puzzle file is written, and the file before the editor
// runs. The cells are returned by value, so they outlive the terminal and the directory.
Cells drawn_by_editor(const Script& script)
{
    TempDir dir;
    std::string file;
    for (const auto& [category, puzzle] : sample_puzzles) file += record(cp437(category), cp437(puzzle));
    write_file("TORNAVEX.DAT", file);
    FakeConsole t(script);
    run_editor_on(t);
    return t.terminal.shown;
}

}  // namespace

std::string svg_of(const Cells& cells)
{
    const int width = screen_columns * picture_cell_width;
    const int height = screen_rows * picture_cell_height;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\" font-family=\"monospace\" font-size=\"15\" xml:space=\"preserve\">\n";
    // SVG paints later elements over earlier ones, so all backgrounds come first; otherwise the
    // next row's rectangles could cover glyphs that reach below their own row.
    for (int row = 0; row < screen_rows; ++row) append_backgrounds(out, cells, row);
    for (int row = 0; row < screen_rows; ++row) append_glyphs(out, cells, row);
    out += "</svg>\n";
    return out;
}

// Each call runs the editor anew for each picture. The name becomes the file name, so a new entry
// is both written and checked.
std::vector<ScreenPicture> editor_pictures()
{
    return {
        {"main-menu", drawn_by_editor({})},
        // The edit menu's "page through", from the first puzzle on.
        {"viewer", drawn_by_editor(keys("2", "3", "1\r"))},
    };
}

void write_pictures(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    for (const auto& picture : editor_pictures()) {
        // Binary mode keeps each line end a single "\n" on every platform, which the byte
        // comparison in pictures_match relies on.
        std::ofstream out(folder / (picture.name + ".svg"), std::ios::binary | std::ios::trunc);
        out << svg_of(picture.cells);
    }
}

// Goes on after a mismatch, so that one run names all stale pictures. Other files in the folder
// are not looked at.
bool pictures_match(const std::filesystem::path& folder, std::ostream& out)
{
    bool all = true;
    for (const auto& picture : editor_pictures()) {
        const auto path = folder / (picture.name + ".svg");
        std::ifstream in(path, std::ios::binary);
        const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A file that cannot be opened reads as empty text; is_open() then tells "missing" from
        // "differs" in the message.
        if (!in.is_open() || stored != svg_of(picture.cells)) {
            out << path.string() << (in.is_open() ? " no longer shows" : " is missing; it shows")
                << " what the editor draws\n";
            all = false;
        }
    }
    return all;
}
