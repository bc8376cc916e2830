/*
 * Checks the SVG of hand-made cells down to the coordinates, then writing and checking in a
 * temporary folder. The first two tests paint a few cells on a blank screen and look for exact
 * markup. The last takes the folder through missing, fresh and touched pictures, each step
 * building on what the one before left there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pictures/screen_picture.h"
#include "support/temp_dir.h"

namespace {

Cells blank_cells(std::uint8_t color)
{
    Cells cells;
    for (auto& line : cells) line.fill(Cell{' ', color});
    return cells;
}

// Rows and columns count from 1 here but from 0 in the cells: row 3, column 5 is cells[2][4],
// drawn at x 36, y 32. The text must fit in its row, as nothing wraps.
void put(Cells& cells, int row, int column, std::string_view bytes, std::uint8_t color)
{
    for (const char byte : bytes)
        cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column++ - 1)] =
            Cell{static_cast<std::uint8_t>(byte), color};
}

TEST(ScreenPicture, RunsOfOneColourBecomeOneRectangleOrTextInTheirCells)
{
    Cells cells = blank_cells(0x17);
    // Yellow on blue, a blank of another colour inside, then a red glyph on grey.
    put(cells, 3, 5, "A", 0x1E);
    put(cells, 3, 6, " ", 0x70);
    put(cells, 3, 7, "B", 0x1E);
    put(cells, 3, 8, "C", 0x74);
    const std::string svg = svg_of(cells);

    // Row 3 starts at y 2 * 16 = 32. Columns 1 to 5 are blue, 5 * 9 = 45 wide; columns 9 to 80
    // make the last run, 72 * 9 = 648.
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"32\" width=\"45\" height=\"16\" fill=\"#0000aa\"/>\n"
                       "<rect x=\"45\" y=\"32\" width=\"9\" height=\"16\" fill=\"#aaaaaa\"/>\n"
                       "<rect x=\"54\" y=\"32\" width=\"9\" height=\"16\" fill=\"#0000aa\"/>\n"
                       "<rect x=\"63\" y=\"32\" width=\"9\" height=\"16\" fill=\"#aaaaaa\"/>\n"
                       "<rect x=\"72\" y=\"32\" width=\"648\" height=\"16\" fill=\"#0000aa\"/>\n"
                       "<rect x=\"0\" y=\"48\" width=\"720\" height=\"16\" fill=\"#0000aa\"/>\n"),
              std::string::npos)
        << svg;
    // "A B" is one text of three cells, 27 wide, although the blank's own foreground is 0; C's
    // foreground 4 starts a new one.
    EXPECT_NE(svg.find("<text x=\"36\" y=\"44\" textLength=\"27\" lengthAdjust=\"spacingAndGlyphs\" "
                       "fill=\"#ffff55\">A B</text>\n"
                       "<text x=\"63\" y=\"44\" textLength=\"9\" lengthAdjust=\"spacingAndGlyphs\" "
                       "fill=\"#aa0000\">C</text>\n"),
              std::string::npos)
        << svg;
    // Blank rows hold no text at all.
    EXPECT_EQ(svg.find("y=\"28\""), std::string::npos);
}

TEST(ScreenPicture, GlyphsAreTheCodePagesAndMarkupIsEscaped)
{
    Cells cells = blank_cells(0x07);
    put(cells, 1, 1, "\xC9\xCD<&>\x18", 0x07);
    EXPECT_NE(svg_of(cells).find("fill=\"#aaaaaa\">╔═&lt;&amp;&gt;↑</text>"), std::string::npos);
}

TEST(ScreenPicture, CheckNamesEveryPictureThatIsMissingOrStale)
{
    TempDir dir;
    const auto folder = dir.path() / "images";
    std::ostringstream report;
    EXPECT_FALSE(pictures_match(folder, report));
    EXPECT_NE(report.str().find("main-menu.svg is missing"), std::string::npos) << report.str();

    write_pictures(folder);
    // Emptied so that messages from the first check cannot satisfy the later ones.
    report.str("");
    EXPECT_TRUE(pictures_match(folder, report)) << report.str();
    // The puzzle is found whole because blanks do not split a run of one colour.
    EXPECT_NE(file_bytes((folder / "viewer.svg").string()).find("A FISH OUT OF WATER"), std::string::npos);

    // The temporary stream closes at the end of this statement, so the check below reads the added
    // line.
    std::ofstream(folder / "viewer.svg", std::ios::app) << "<!-- touched -->\n";
    EXPECT_FALSE(pictures_match(folder, report));
    EXPECT_NE(report.str().find("viewer.svg no longer shows"), std::string::npos) << report.str();
    EXPECT_EQ(report.str().find("main-menu.svg"), std::string::npos) << report.str();
}

}  // namespace
