#pragma once
// The screen encoder: turns the console's 25x80 cells and cursor into the bytes that
// bring a terminal's screen up to them. It owns its record of what the terminal shows
// (cells, the colour last set, where the terminal's cursor stands) and sends only the
// cells that differ from it. Pure logic: the bytes go out elsewhere.
//
// Invariants: a frame is the only thing written to the terminal between two frames, and
// the terminal has autowrap (DECAWM) off, so writing row 25, column 80 never scrolls.
// Every cell goes out as the UTF-8 of its code page 437 glyph, so no byte of a cell ever
// reaches the terminal as a control code. Once invalidate() is called, the next frame
// repaints every cell. The visible cursor stands at the console's cursor after every
// frame, in column 80 for a pending wrap; it is hidden while cells are drawn. With
// synchronized output on, a frame is one synchronized update, so that the terminal shows
// it whole or not at all, never half drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"

enum class ColorMode : std::uint8_t {
    Ansi16,     // the terminal's 16 palette colours; exact wherever the palette is VGA's
    TrueColor,  // the VGA colours as RGB, whatever the terminal's palette
};

// The colour mode for the COLORTERM value a terminal announces.
ColorMode color_mode_for(std::string_view colorterm);

class ScreenEncoder {
public:
    explicit ScreenEncoder(ColorMode mode = ColorMode::Ansi16) : mode_(mode) {}

    // The bytes that bring the terminal from what it shows to these cells and this cursor;
    // empty when nothing changed. Afterwards the encoder takes them as shown.
    std::string frame(const Cells& cells, Position cursor);

    // What the terminal shows is no longer known (start, resize, return from a stop).
    void invalidate() { valid_ = false; }

    // Whether the terminal has synchronized output (mode 2026), so that frames go as
    // synchronized updates.
    void set_synchronized(bool on) { synchronized_ = on; }
    bool synchronized() const { return synchronized_; }

private:
    void move_to(std::string& out, Position target) const;
    void set_color(std::string& out, std::uint8_t color);

    ColorMode mode_;
    bool synchronized_ = false;
    Cells shown_{};
    bool valid_ = false;
    std::optional<std::uint8_t> color_;  // the colour the terminal writes in, when known
    std::optional<Position> at_;         // the terminal's cursor, when known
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
