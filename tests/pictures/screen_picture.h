#pragma once
// The editor's screens as pictures for the documentation: SVG drawn from the console's own
// 80x25 cells in the VGA palette, so that a picture shows exactly what the editor draws.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frames/cells.h"

// One character cell of the picture: the size of a VGA text screen's character box.
inline constexpr int picture_cell_width = 9;
inline constexpr int picture_cell_height = 16;

// The cells as an SVG image of 720x400: each run of one background colour a rectangle,
// each run of glyphs of one foreground colour a text stretched to its cells.
std::string svg_of(const Cells& cells);

struct ScreenPicture {
    std::string name;  // the file's name without ".svg"
    Cells cells;
};

// The screens the documentation shows, each drawn by the editor from a fixed set of
// puzzles on a scripted terminal.
std::vector<ScreenPicture> editor_pictures();

// Writes every picture into `folder`.
void write_pictures(const std::filesystem::path& folder);

// Whether every picture in `folder` is the one the editor draws now; names each one that
// is missing or differs on `out`.
bool pictures_match(const std::filesystem::path& folder, std::ostream& out);
