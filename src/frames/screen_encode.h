#pragma once
// The screen encoder: turns the console's 25x80 cells and cursor into the bytes that
// bring a terminal's screen up to them. It owns its record of what the terminal shows
// (cells, the colour last set, where the terminal's cursor stands) and sends only the
// cells that differ from it, by the shortest means the terminal offers: cursor moves,
// rewriting a few unchanged cells, and where the terminal has them erasing in the
// current background, repeating a glyph and shifting a band of rows inside a scroll
// region. Pure logic: the bytes go out elsewhere, and one buffer is reused for them.
//
// Invariants: a frame is the only thing written to the terminal between two frames, and
// the terminal has autowrap (DECAWM) off, so writing row 25, column 80 never scrolls.
// Every cell goes out as the UTF-8 of its code page 437 glyph, so no byte of a cell ever
// reaches the terminal as a control code. No frame contains a control byte but ESC and,
// on a terminal that moves its cursor with them, the encoder's own CR, LF and BS; an LF
// only ever goes from a row above the one it moves to, so it never scrolls.
// Once invalidate() is called, the next frame repaints every cell. The visible cursor
// stands at the console's cursor after every frame, in column 80 for a pending wrap. A
// frame that moves the cursor to the cells it draws hides it meanwhile; one that only
// writes on from where the cursor stands does not. With synchronized output on, such a
// frame is one synchronized update, so that the terminal shows it whole or not at all.
// No frame leaves a scroll region set.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frames/cells.h"

enum class ColorMode : std::uint8_t {
    Ansi16,     // the terminal's 16 palette colours; exact wherever the palette is VGA's
    TrueColor,  // the VGA colours as RGB, whatever the terminal's palette
};

// The colour mode for the COLORTERM value a terminal announces.
ColorMode color_mode_for(std::string_view colorterm);

// What a terminal does beyond cursor moves, colours and glyphs, each of which lets a
// frame be shorter. None of them is assumed: a terminal that lacks one gets the cells
// written out instead.
struct FrameAbilities {
    bool erase_in_background = false;  // erased cells take the background colour in force
    bool repeat = false;               // CSI n b repeats the glyph just written n times
    bool scroll_region = false;        // CSI t;b r sets a scroll region; CSI n L, CSI n M
                                       // insert and delete rows inside it
    bool control_moves = false;        // CR, LF and BS move the cursor to the row's start,
                                       // down a row and back a column
    bool operator==(const FrameAbilities&) const = default;
};

class ScreenEncoder {
public:
    explicit ScreenEncoder(ColorMode mode = ColorMode::Ansi16, FrameAbilities abilities = {})
        : mode_(mode), abilities_(abilities)
    {
    }

    // The bytes that bring the terminal from what it shows to these cells and this cursor;
    // empty when nothing changed. Afterwards the encoder takes them as shown. The bytes
    // stay valid until the next call.
    const std::string& frame(const Cells& cells, Position cursor);

    // What the terminal shows is no longer known (start, resize, return from a stop).
    void invalidate() { valid_ = false; }
    // Whether the next frame erases the screen and paints every cell.
    bool repaints_whole() const { return !valid_; }

    // Whether frames repeat glyphs with CSI n b: the terminal's description may claim it
    // and the terminal not do it, so it is off until the terminal has shown it.
    void set_repeat(bool on) { abilities_.repeat = on; }
    bool repeats() const { return abilities_.repeat; }

    // Whether the terminal has synchronized output (mode 2026), so that frames go as
    // synchronized updates.
    void set_synchronized(bool on) { synchronized_ = on; }
    bool synchronized() const { return synchronized_; }

    // What the terminal is known to show, cell by cell; a cell whose content is unknown
    // (erased to the terminal's own colours) is never taken as already right.
    struct Shown {
        Cells cells{};
        std::array<std::array<bool, screen_columns>, screen_rows> unknown{};
        std::optional<std::uint8_t> color;  // the colour the terminal writes in, when known
        std::optional<Position> at;         // the terminal's cursor, when known
    };

private:
    ColorMode mode_;
    FrameAbilities abilities_;
    bool synchronized_ = false;
    bool valid_ = false;
    Shown shown_{};
    Shown trial_shown_{};
    std::string out_;
    std::string trial_out_;
};

// The bytes as one synchronized update: the terminal holds its screen as it is until all
// of them have come. Nothing for no bytes.
std::string synchronized_update(std::string_view bytes);

// What a terminal too small for the screen shows instead: a request for a larger window
// with the size it has and the size needed, cut to fit.
std::string small_window_notice(int rows, int columns);

// Whether the terminal has an alternate screen, so that leaving it brings back the normal
// screen as it was before the editor. The Linux console has one screen only, whether it is
// a virtual console or reached under its name (its terminal description has no alternate
// screen either): there what the editor leaves on screen is what stays.
bool has_alternate_screen(std::string_view term, bool virtual_console);

// UTF-8 text with line ends, made safe to write to a terminal: invalid UTF-8 and every
// control character but the line end are left out.
std::string terminal_safe_text(std::string_view utf8);
