#pragma once
// The painter: writes the bytes that bring one record of what the terminal shows up to
// the wanted cells, and keeps that record as the bytes leave it. The frame plans are
// made of its steps: an erase of the screen or of its lower part, a shift of a band of
// rows, and the rows painted cell run by cell run, each run by the shortest of the ways
// in cell_run_ways.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frames/cells.h"
#include "frames/frame_abilities.h"
#include "frames/shown_screen.h"

// Rows top to bottom, whose content a frame shifts by `shift` rows: up for a positive
// shift (the rows deleted at the top), down for a negative one.
struct Band {
    int top, bottom, shift;
};

class Painter {
public:
    Painter(ShownScreen& shown, std::string& out, ColorMode mode, FrameAbilities abilities, const Cells& wanted)
        : shown_(shown), out_(out), mode_(mode), abilities_(abilities), wanted_(wanted)
    {
    }

    // Whether the cursor went anywhere but on along the cells it wrote.
    bool journey = false;

    // The whole screen blank, in the colour where one is given and the terminal erases in it.
    void erase_all(std::optional<std::uint8_t> color);
    // Every row from this one down blank in the colour, by one erase from its start.
    void erase_below(int row, std::uint8_t color);
    // The band's rows shifted, inside a scroll region unless it reaches the bottom row.
    void shift(const Band& band);
    // The rows from `first` to `last`, each brought up to the wanted cells.
    void paint(int first = 1, int last = screen_rows);

    // The cursor to the target by the cheapest move.
    void move_to(Position target);
    // The bytes of that move from where the cursor stands.
    int move_cost(Position target) const;
    void set_color(std::uint8_t color);

    // One way to bring a run of cells up to date: whether it is worth it, in bytes
    // against the ways after it, and the bytes; `bring` gives the column to go on from.
    struct CellRun;
    struct RunWay {
        std::string_view name;
        bool (Painter::*worth)(const CellRun&) const;
        int (Painter::*bring)(const CellRun&);
    };

private:
    bool in_place(int row, int column) const { return shown_.shows(row, column, wanted_[index(row)][index(column)]); }
    void erased(int row, int first, int last, bool known);
    void written(int row, int column, int count, Cell cell);
    void go_to(int row, int column);
    void erase_line_end(int row, int from, int column, std::uint8_t color);

    bool row_in_place(int row) const;
    void paint_row(int row);
    CellRun run_at(int row, int column) const;

    bool always(const CellRun&) const { return true; }
    bool erase_to_end_worth(const CellRun& run) const;
    bool erase_from_start_worth(const CellRun& run) const;
    bool repeat_worth(const CellRun& run) const;
    bool erase_characters_worth(const CellRun& run) const;
    int erase_to_end(const CellRun& run);
    int erase_from_start(const CellRun& run);
    int repeat_glyph(const CellRun& run);
    int erase_characters(const CellRun& run);
    int write_glyph(const CellRun& run);

    ShownScreen& shown_;
    std::string& out_;
    ColorMode mode_;
    FrameAbilities abilities_;
    const Cells& wanted_;

public:
    // The ways in the order they are weighed: the first that is worth it brings the run.
    static const RunWay cell_run_ways[5];
};
