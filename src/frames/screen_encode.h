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
#include <string>
#include <string_view>

#include "frames/cells.h"
#include "frames/frame_abilities.h"
#include "frames/shown_screen.h"

// The colour mode for the COLORTERM value a terminal announces.
ColorMode color_mode_for(std::string_view colorterm);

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

    // The name of the frame plan whose bytes the last frame holds (frame_plans.h).
    std::string_view last_plan() const { return last_plan_; }

    using Shown = ShownScreen;

private:
    void first_frame(const Cells& cells, Position visible);
    // Whether the frame kept moves the cursor to the cells it draws.
    bool later_frame(const Cells& cells, Position visible);

    ColorMode mode_;
    FrameAbilities abilities_;
    bool synchronized_ = false;
    bool valid_ = false;
    std::string_view last_plan_;
    Shown shown_{};
    std::array<Shown, 2> trials_{};
    std::string out_;
    std::string trial_out_;
};

// The bytes as one synchronized update: the terminal holds its screen as it is until all
// of them have come. Nothing for no bytes.
std::string synchronized_update(std::string_view bytes);

// What a terminal too small for the screen shows instead: a request for a larger window
// with the size it has and the size needed, cut to fit.
std::string small_window_notice(int rows, int columns);
