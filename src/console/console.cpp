#include "console/console.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdlib>

#include "data/cp437.h"
#include "data/text.h"

namespace {

// How long the fatal and break stops let typed keys arrive before they drop them, so that
// a key already on its way when the failure came is not taken as the answer.
constexpr std::chrono::milliseconds stop_settle_time{500};

Cell blank(const Console& con) { return Cell{' ', con.color}; }

void show_if_changed(Console& con)
{
    if (!con.changed) return;
    con.terminal.show(con.cells, con.cursor);
    con.changed = false;
}

void scroll_window(Console& con)
{
    std::move(con.cells.begin() + 1, con.cells.begin() + window_last_row, con.cells.begin());
    con.cells[window_last_row - 1].fill(blank(con));
}

// Column 1 of the next row; the text window scrolls instead below row 24, and a line end
// on row 25 lands on row 24 too, since row 25 never moves. True when the window scrolled.
bool line_end(Console& con)
{
    con.changed = true;
    if (con.cursor.row >= window_last_row) {
        scroll_window(con);
        con.cursor = {window_last_row, 1};
        return true;
    }
    con.cursor = {con.cursor.row + 1, 1};
    return false;
}

// True when the glyph's wrap scrolled the window.
bool put_glyph(Console& con, std::uint8_t byte)
{
    const bool scrolled = con.cursor.column > screen_columns && line_end(con);
    con.cells[con.cursor.row - 1][con.cursor.column - 1] = Cell{byte, con.color};
    ++con.cursor.column;
    con.changed = true;
    return scrolled;
}

void write_byte(Console& con, std::uint8_t byte)
{
    Position& at = con.cursor;
    switch (byte) {
    case 7:
        beep(con);
        return;
    case 9:
        // To the next tab stop (9, 17, ... 73) or to the pending wrap after column 80.
        do {
            put_glyph(con, ' ');
        } while (at.column <= screen_columns && (at.column - 1) % 8 != 0);
        return;
    case 10:
    case 13:
        line_end(con);
        return;
    case 11:
        at = {1, 1};
        break;
    case 12:
        clear_screen(con);
        return;
    case 28:
        if (at.column < screen_columns) {
            ++at.column;
        } else if (at.row < window_last_row) {
            at = {at.row + 1, 1};
        }
        break;
    case 29:
        if (at.column > 1) {
            at.column = std::min(at.column, screen_columns + 1) - 1;
        } else if (at.row > 1 && at.row < screen_rows) {
            at = {at.row - 1, screen_columns};
        }
        break;
    case 30:
        if (at.row > 1 && at.row < screen_rows) --at.row;
        break;
    case 31:
        if (at.row < window_last_row) ++at.row;
        break;
    default:
        put_glyph(con, byte);
        return;
    }
    con.changed = true;
}

// A press of a captured key: the key number it is held under, or none.
std::optional<int> captured_number(const Console& con, const KeyPress& press)
{
    if (press.kind == KeyPress::Kind::CtrlBreak) return std::nullopt;
    // The numeric keypad's arrows: the scan code alone, whatever the shift state, but
    // never a code the keyboard marked extended (the cursor pad's arrows).
    if (!press.extended) {
        if (press.scan_code == pc_scan::up && con.captured[11]) return 11;
        if (press.scan_code == pc_scan::down && con.captured[14]) return 14;
    }
    constexpr std::uint8_t compared_state = state_right_shift | state_left_shift | state_ctrl |
                                            state_alt | state_num_lock | state_caps_lock;
    const auto state = static_cast<std::uint8_t>((press.extended ? extended_mark : 0) |
                                                 (press.shift_flags & compared_state));
    for (int number = first_user_key; number <= last_key_number; ++number) {
        const auto& code = con.user_keys[number];
        if (con.captured[number] && code && code->scan_code == press.scan_code &&
            code->flags == state)
            return number;
    }
    return std::nullopt;
}

void file_press(Console& con, const KeyPress& press)
{
    if (press.kind == KeyPress::Kind::CtrlBreak) {
        con.break_pending = true;
        return;
    }
    if (const auto number = captured_number(con, press)) {
        auto& held = con.captured_presses;
        // A key number holds one press; a second one before it is taken is lost.
        if (std::find(held.begin(), held.end(), *number) == held.end()) held.push_back(*number);
        return;
    }
    if (press.kind == KeyPress::Kind::Key) con.keys.push_back(press);
}

std::string key_text(const KeyPress& press)
{
    if (press.character != 0) return std::string(1, static_cast<char>(press.character));
    return std::string{'\0', static_cast<char>(press.scan_code)};
}

std::string trimmed_row_text(const Console& con, int row)
{
    std::string bytes;
    for (const Cell& cell : con.cells[row - 1]) bytes += static_cast<char>(cell.character);
    const auto end = bytes.find_last_not_of(std::string_view{" \0", 2});
    bytes.resize(end == std::string::npos ? 0 : end + 1);
    return cp437_to_utf8(bytes);
}

std::string place_reference(std::string_view file, unsigned line)
{
    if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    return " in " + std::string(file) + " line " + std::to_string(line);
}

}  // namespace

// A terminal is always in its text mode of 25 rows and 80 columns, so neither call has
// anything to switch.
void set_text_mode(Console&) {}

void set_width(Console&, [[maybe_unused]] int columns) { assert(columns == screen_columns); }

void set_colors(Console& con, int foreground, int background)
{
    assert(foreground >= 0 && foreground <= 15 && background >= 0 && background <= 7);
    con.color = static_cast<std::uint8_t>(background * 16 + foreground);
}

void clear_screen(Console& con)
{
    for (auto& row : con.cells) row.fill(blank(con));
    con.cursor = {1, 1};
    con.changed = true;
}

void move_cursor(Console& con, int row, int column)
{
    assert(row >= 1 && row <= screen_rows && column >= 1 && column <= screen_columns);
    con.cursor = {row, column};
    con.changed = true;
}

void print_text(Console& con, std::string_view text, LineEnd end)
{
    // A text too long for the rest of the row starts on the next row, unless the cursor
    // is already in column 1.
    const auto room = static_cast<std::size_t>(screen_columns + 1 - con.cursor.column);
    if (!text.empty() && text.size() > room && con.cursor.column != 1) line_end(con);
    print_unfitted(con, text, end);
}

void print_unfitted(Console& con, std::string_view text, LineEnd end)
{
    // A run of bytes from 32 up, always glyphs, that ends within the row goes into its
    // cells at once, as one glyph after another would put them; anything else goes byte
    // by byte.
    std::size_t next = 0;
    while (next < text.size()) {
        Position& at = con.cursor;
        std::size_t run = 0;
        if (at.column <= screen_columns) {
            const auto room = static_cast<std::size_t>(screen_columns + 1 - at.column);
            while (run < room && next + run < text.size() && static_cast<std::uint8_t>(text[next + run]) >= 0x20)
                ++run;
        }
        if (run == 0) {
            write_byte(con, static_cast<std::uint8_t>(text[next++]));
            continue;
        }
        auto& line = con.cells[static_cast<std::size_t>(at.row - 1)];
        for (std::size_t k = 0; k < run; ++k)
            line[static_cast<std::size_t>(at.column - 1) + k] = Cell{static_cast<std::uint8_t>(text[next + k]), con.color};
        at.column += static_cast<int>(run);
        con.changed = true;
        next += run;
    }
    if (end == LineEnd::Yes) line_end(con);
}

void print_number(Console& con, std::int16_t number, LineEnd end)
{
    print_text(con, number_display(number), end);
}

int write_glyphs(Console& con, Position at, std::string_view glyphs)
{
    if (con.cursor != at) {
        con.cursor = at;
        con.changed = true;
    }
    int scrolled = 0;
    for (const char glyph : glyphs) scrolled += put_glyph(con, static_cast<std::uint8_t>(glyph)) ? 1 : 0;
    return scrolled;
}

void beep(Console& con)
{
    show_if_changed(con);
    con.terminal.bell();
}

void set_lock_flags(Console& con, std::uint8_t flags) { con.terminal.set_lock_state(flags); }

void take_arrived_presses(Console& con)
{
    while (const auto press = con.terminal.next_press(std::chrono::milliseconds{0}))
        file_press(con, *press);
}

void wait_for_press(Console& con)
{
    show_if_changed(con);
    if (const auto press = con.terminal.next_press(std::nullopt)) file_press(con, *press);
}

std::optional<KeyPress> poll_press(Console& con)
{
    take_arrived_presses(con);
    if (con.keys.empty()) return std::nullopt;
    const KeyPress press = con.keys.front();
    con.keys.pop_front();
    return press;
}

std::string poll_key(Console& con)
{
    const auto press = poll_press(con);
    return press ? key_text(*press) : std::string{};
}

std::string wait_any_key(Console& con)
{
    for (;;) {
        std::string key = poll_key(con);
        if (!key.empty()) return key;
        wait_for_press(con);
    }
}

std::optional<std::int64_t> pause_ticks(std::int32_t seconds)
{
    if (seconds < 1 || seconds > 131071) return std::nullopt;
    // 18 ticks a second and a fifth of a tick more, the fifths taken to the nearest tick.
    return std::int64_t{18} * seconds + (seconds + 2) / 5;
}

void pause_seconds(Console& con, std::int32_t seconds)
{
    using std::chrono::milliseconds;
    // Presses that came before the pause began are filed first: only a press during the
    // pause ends it.
    take_arrived_presses(con);
    show_if_changed(con);
    const auto ticks = pause_ticks(seconds);
    // A tick of the 18.2 Hz clock lasts 10000/182 ms.
    const Wait wait = ticks ? Wait{milliseconds{(*ticks * 10000 + 181) / 182}} : std::nullopt;
    if (const auto press = con.terminal.next_press(wait)) file_press(con, *press);
}

void define_key(Console& con, int key_number, std::uint8_t flags, std::uint8_t scan_code)
{
    assert(key_number >= first_user_key && key_number <= last_key_number);
    con.user_keys[key_number] = UserKeyCode{flags, scan_code};
}

void capture_key(Console& con, int key_number)
{
    assert(key_number >= 0 && key_number <= last_key_number);
    con.captured[key_number] = true;
}

void release_key(Console& con, int key_number)
{
    assert(key_number >= 0 && key_number <= last_key_number);
    con.captured[key_number] = false;
    std::erase(con.captured_presses, key_number);
}

std::optional<int> take_captured_key(Console& con)
{
    take_arrived_presses(con);
    if (con.captured_presses.empty()) return std::nullopt;
    const int number = con.captured_presses.front();
    con.captured_presses.pop_front();
    return number;
}

void Console::fail(std::string_view message, int, std::source_location where) { fatal_error(*this, message, where); }

void fatal_error(Console& con, std::string_view message, std::source_location where)
{
    line_end(con);
    const std::string message_line = std::string(message) + place_reference(where.file_name(), where.line());
    print_text(con, message_line, LineEnd::Yes);
    line_end(con);
    print_text(con, "Hit any key to return to system", LineEnd::No);
    stop_after_key(con, cp437_to_utf8(message_line));
}

void end_program(Console& con)
{
    show_if_changed(con);
    con.terminal.end_program("");
    std::abort();  // end_program never comes back; the call is virtual, so say so here too
}

void stop_after_key(Console& con, const std::string& last_words)
{
    using Clock = std::chrono::steady_clock;
    show_if_changed(con);
    // The settle time is counted in the waits asked of the terminal, so a scripted
    // terminal with its own clock passes it without real time going by.
    auto left = stop_settle_time;
    while (left.count() > 0) {
        const auto before = Clock::now();
        if (!con.terminal.next_press(left)) break;
        left -= std::max(std::chrono::milliseconds{1},
                         std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before));
    }
    con.keys.clear();
    con.captured_presses.clear();
    for (;;) {
        const auto press = con.terminal.next_press(std::nullopt);
        if (press && press->kind != KeyPress::Kind::NoText) break;
    }
    line_end(con);
    show_if_changed(con);
    con.terminal.end_program(last_words);
    std::abort();  // end_program never comes back; the call is virtual, so say so here too
}

std::string screen_rows_text(const Console& con, int first, int last)
{
    std::string text;
    for (int row = first; row <= last; ++row) {
        if (row > first) text += '\n';
        text += trimmed_row_text(con, row);
    }
    return text;
}
