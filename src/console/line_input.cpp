#include "console/line_input.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t longest_line = 255;
constexpr std::string_view break_text = "*Break*";

// One-byte key texts of the control keys the line editor knows besides Enter, Esc,
// Backspace and Tab.
constexpr char ctrl_b = 2;  // previous word
constexpr char ctrl_c = 3;  // the break stop
constexpr char ctrl_e = 5;  // delete to the end
constexpr char ctrl_f = 6;  // next word
constexpr char ctrl_j = 10;  // ends the line like Enter
constexpr char ctrl_k = 11;  // first position
constexpr char ctrl_n = 14;  // after the last character
constexpr char ctrl_r = 18;  // overwrite or insert
constexpr char ctrl_u = 21;  // delete the whole text

// Scan codes of the extended keys the line editor knows.
constexpr std::uint8_t scan_home = 71;
constexpr std::uint8_t scan_left = 75;
constexpr std::uint8_t scan_right = 77;
constexpr std::uint8_t scan_end = 79;
constexpr std::uint8_t scan_ins = 82;
constexpr std::uint8_t scan_del = 83;
constexpr std::uint8_t scan_ctrl_left = 115;
constexpr std::uint8_t scan_ctrl_right = 116;
constexpr std::uint8_t scan_ctrl_end = 117;

bool is_function_key(std::uint8_t scan_code)
{
    return (scan_code >= 59 && scan_code <= 68) || scan_code == 133 || scan_code == 134;
}

bool is_word_character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Writes one glyph with the cursor at `before`, as any text is written: from a pending
// wrap it goes to column 1 of the next row, and below row 24 the window scrolls first.
// Gives the cell it went to. When the window scrolls, the positions in `tracked` that
// stand in it move up with it (row 25 stays, rows above row 1 are gone).
Position write_glyph(Console& con, Position before, char glyph, std::vector<Position>& tracked)
{
    const bool scrolls = before.column > screen_columns && before.row >= window_last_row;
    con.cursor = before;
    print_unfitted(con, std::string_view(&glyph, 1), LineEnd::No);
    if (scrolls) {
        for (Position& place : tracked)
            if (place.row <= window_last_row) --place.row;
    }
    return {con.cursor.row, con.cursor.column - 1};
}

// The cursor after a glyph written into `cell`: the next column, or the pending wrap.
Position after_cell(Position cell) { return {cell.row, cell.column + 1}; }

void place_cursor(Console& con, Position at)
{
    if (con.cursor == at) return;
    con.cursor = at;
    con.changed = true;
}

// The line editor of one prompted input: the text, the edit position and the mode, and
// where the text stands on the screen.
class LineEditor {
public:
    explicit LineEditor(Console& con) : con_(con), places_{con.cursor} {}

    const std::string& text() const { return text_; }

    // Acts on one key; true when the key ended the input.
    bool act_on(std::string_view key);

    // The visible cursor for the edit position: on the character there, or after the text.
    Position cursor() const { return edit_ < text_.size() ? cell(edit_) : end_of_text(); }

    [[noreturn]] void break_stop(Position at);

private:
    // places_[0] is the cursor where the text begins (column 81 when the prompt filled its
    // row); places_[i + 1] is the cell of character i. A shortened text keeps the cells of
    // the characters it lost, so a text that grows again fills the same cells.
    Position cell(std::size_t index) const { return places_[index + 1]; }
    Position end_of_text() const { return text_.empty() ? places_[0] : after_cell(cell(text_.size() - 1)); }

    bool act_on_character(char c);
    bool act_on_extended(std::uint8_t scan_code);

    bool type(char c);
    void tab();
    void erase_at(std::size_t index);
    void cut_from(std::size_t index);
    void word_left();
    void word_right();
    void redraw(std::size_t from, std::size_t old_length);
    void put(std::size_t index, char c);

    Console& con_;
    std::string text_{};
    std::size_t edit_ = 0;
    bool insert_mode_ = false;
    std::vector<Position> places_;
};

bool LineEditor::act_on(std::string_view key)
{
    if (key.size() == 2 && key[0] == '\0') return act_on_extended(static_cast<std::uint8_t>(key[1]));
    if (key.size() == 1) return act_on_character(key[0]);
    return false;
}

bool LineEditor::act_on_character(char c)
{
    if (static_cast<unsigned char>(c) >= 32) {
        type(c);
        return false;
    }
    switch (c) {
    case '\r':
    case ctrl_j:  // some terminals send a line feed for the keypad's Enter
        insert_mode_ = false;
        return true;
    case ctrl_c:
        break_stop(end_of_text());
    case '\b':
        if (edit_ > 0) {
            --edit_;
            erase_at(edit_);
        } else {
            erase_at(0);
        }
        return false;
    case '\t':
        tab();
        return false;
    case '\x1b':
    case ctrl_u:
        insert_mode_ = false;
        edit_ = 0;
        cut_from(0);
        return false;
    case ctrl_k:
        insert_mode_ = false;
        edit_ = 0;
        return false;
    case ctrl_n:
        insert_mode_ = false;
        edit_ = text_.size();
        return false;
    case ctrl_b:
        word_left();
        return false;
    case ctrl_f:
        word_right();
        return false;
    case ctrl_e:
        insert_mode_ = false;
        cut_from(edit_);
        return false;
    case ctrl_r:
        insert_mode_ = !insert_mode_;
        return false;
    default:
        // The other control keys have no action in a line; the beep says they were refused.
        beep(con_);
        return false;
    }
}

bool LineEditor::act_on_extended(std::uint8_t scan_code)
{
    switch (scan_code) {
    case scan_left:
        insert_mode_ = false;
        if (edit_ > 0) --edit_;
        return false;
    case scan_right:
        insert_mode_ = false;
        if (edit_ < text_.size()) {
            ++edit_;
        } else {
            type(' ');
        }
        return false;
    case scan_home:
        return act_on_character(ctrl_k);
    case scan_end:
        return act_on_character(ctrl_n);
    case scan_ctrl_left:
        word_left();
        return false;
    case scan_ctrl_right:
        word_right();
        return false;
    case scan_ctrl_end:
        return act_on_character(ctrl_e);
    case scan_ins:
        insert_mode_ = !insert_mode_;
        return false;
    case scan_del:
        erase_at(edit_);
        return false;
    default:
        if (!is_function_key(scan_code)) beep(con_);
        return false;
    }
}

// A typed character at the edit position; false when the full line refused it.
bool LineEditor::type(char c)
{
    const std::size_t old_length = text_.size();
    const bool lengthens = insert_mode_ || edit_ == old_length;
    if (lengthens && old_length >= longest_line) {
        beep(con_);
        return false;
    }
    if (lengthens) {
        text_.insert(edit_, 1, c);
    } else {
        text_[edit_] = c;
    }
    redraw(edit_, old_length);
    ++edit_;
    return true;
}

void LineEditor::tab()
{
    const std::size_t stop = (edit_ / 8 + 1) * 8;
    while (edit_ < stop && type(' ')) {
    }
}

void LineEditor::erase_at(std::size_t index)
{
    if (index >= text_.size()) return;
    const std::size_t old_length = text_.size();
    text_.erase(index, 1);
    redraw(index, old_length);
}

void LineEditor::cut_from(std::size_t index)
{
    const std::size_t old_length = text_.size();
    text_.resize(index);
    redraw(index, old_length);
}

void LineEditor::word_left()
{
    insert_mode_ = false;
    while (edit_ > 0 && !is_word_character(text_[edit_ - 1])) --edit_;
    while (edit_ > 0 && is_word_character(text_[edit_ - 1])) --edit_;
}

void LineEditor::word_right()
{
    insert_mode_ = false;
    while (edit_ < text_.size() && is_word_character(text_[edit_])) ++edit_;
    while (edit_ < text_.size() && !is_word_character(text_[edit_])) ++edit_;
}

// The text from `from` to its end is written again, and the cells that a text shortened
// from `old_length` no longer covers become blanks. Cells left of `from` and the rest of
// the row are not touched.
void LineEditor::redraw(std::size_t from, std::size_t old_length)
{
    for (std::size_t i = from; i < text_.size(); ++i) put(i, text_[i]);
    for (std::size_t i = text_.size(); i < old_length; ++i) put(i, ' ');
}

void LineEditor::put(std::size_t index, char c)
{
    if (index + 1 < places_.size()) {
        const Position at = cell(index);
        if (at.row < 1) return;  // scrolled off the top of the window
        con_.cells[at.row - 1][at.column - 1] = Cell{static_cast<std::uint8_t>(c), con_.color};
        con_.changed = true;
        return;
    }
    // A cell the text has not reached before: written as the next character of the line,
    // which may wrap and scroll.
    const Position before = index == 0 ? places_[0] : after_cell(cell(index - 1));
    places_.push_back(write_glyph(con_, before, c, places_));
}

void LineEditor::break_stop(Position at)
{
    std::vector<Position> written;
    for (const char c : break_text) {
        const Position before = written.empty() ? at : after_cell(written.back());
        const Position cell_at = write_glyph(con_, before, c, written);
        written.push_back(cell_at);
    }
    // The row holding "*Break*", or both rows when it wrapped, stays readable after the end.
    const int first = written.front().row;
    const int last = written.back().row;
    std::string last_words = screen_rows_text(con_, first, first);
    if (last != first) {
        last_words += '\n';
        last_words += screen_rows_text(con_, last, last);
    }

    print_text(con_, "", LineEnd::Yes);
    print_text(con_, "Hit any key to return to system", LineEnd::No);
    con_.break_pending = false;
    stop_after_key(con_, last_words);
}

// The prompt, its question mark, and one line typed and ended with Enter; the cursor then
// stands at column 1 of the row below the one the cursor was on.
std::string prompted_line(Console& con, std::string_view prompt)
{
    print_unfitted(con, prompt, LineEnd::No);
    print_unfitted(con, "? ", LineEnd::No);
    LineEditor editor(con);
    for (;;) {
        place_cursor(con, editor.cursor());
        take_arrived_presses(con);
        // A Ctrl+Break, pressed before the input or while it waits, ends it before any
        // further key.
        if (con.break_pending) editor.break_stop(editor.cursor());
        const std::string key = poll_key(con);
        if (key.empty()) {
            wait_for_press(con);
            continue;
        }
        if (editor.act_on(key)) break;
    }
    place_cursor(con, editor.cursor());
    print_text(con, "", LineEnd::Yes);
    return editor.text();
}

// The failure's messages below the typed line, an empty row between, ready for the
// prompt to be written again.
void redo_from_start(Console& con, bool overflow)
{
    print_text(con, "", LineEnd::Yes);
    if (overflow) print_text(con, "Overflow", LineEnd::Yes);
    print_text(con, "Redo from start", LineEnd::Yes);
}

// The text rule; none for a line that does not read as a text.
std::optional<std::string> read_text_value(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::string{};
    if (line[start] == '"') {
        const std::size_t close = line.find('"', start + 1);
        if (close == std::string_view::npos) return std::string(line.substr(start + 1));
        if (line.find_first_not_of(" \t", close + 1) != std::string_view::npos) return std::nullopt;
        return std::string(line.substr(start + 1, close - start - 1));
    }
    // One value is asked for, so a comma after it is never a separator to skip.
    if (line.find(',', start) != std::string_view::npos) return std::nullopt;
    std::string value(line.substr(start));
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

struct NumberReading {
    enum class Outcome { Value, Unreadable, Overflow };
    Outcome outcome;
    std::int16_t value;
};

// The number rule, worked on the decimal digits themselves so that no length of digits
// or size of exponent can lose or bend the value.
NumberReading read_number_value(std::string_view line)
{
    std::string number;
    for (const char c : line)
        if (!is_blank(c)) number += c;
    if (number.empty()) return {NumberReading::Outcome::Value, 0};

    std::size_t i = 0;
    const auto is_digit = [&](std::size_t at) { return at < number.size() && number[at] >= '0' && number[at] <= '9'; };
    const bool negative = number[0] == '-';
    if (number[0] == '-' || number[0] == '+') ++i;

    // The digits before and after the point, as one row of digits; `point` counts those
    // before it, and the exponent moves it.
    std::string digits;
    while (is_digit(i)) digits += number[i++];
    long long point = static_cast<long long>(digits.size());
    if (i < number.size() && number[i] == '.') {
        ++i;
        while (is_digit(i)) digits += number[i++];
    }
    if (digits.empty()) return {NumberReading::Outcome::Unreadable, 0};

    if (i < number.size() && std::string_view("EeDd").find(number[i]) != std::string_view::npos) {
        ++i;
        const bool negative_exponent = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
        if (!is_digit(i)) return {NumberReading::Outcome::Unreadable, 0};
        // Far beyond any exponent that could still matter, and far from overflowing.
        constexpr long long exponent_cap = 1'000'000'000;
        long long exponent = 0;
        while (is_digit(i)) exponent = std::min(exponent * 10 + (number[i++] - '0'), exponent_cap);
        point += negative_exponent ? -exponent : exponent;
    }
    if (i != number.size()) return {NumberReading::Outcome::Unreadable, 0};

    // The value is 0.d1d2d3... times ten to the `point`, with d1 not zero.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {NumberReading::Outcome::Value, 0};
    point -= static_cast<long long>(first);
    digits.erase(0, first);

    // From 10^5 up no rounding brings a value back into the range; below 0.1 every value
    // rounds to 0.
    if (point > 5) return {NumberReading::Outcome::Overflow, 0};
    long long whole = 0;
    if (point >= 0) {
        const auto whole_digits = static_cast<std::size_t>(point);
        for (std::size_t k = 0; k < whole_digits; ++k) whole = whole * 10 + (k < digits.size() ? digits[k] - '0' : 0);
        if (whole_digits < digits.size()) {
            // Taken to the nearest whole number; exactly a half goes to the even one.
            const char next = digits[whole_digits];
            const bool more = digits.find_first_not_of('0', whole_digits + 1) != std::string::npos;
            if (next > '5' || (next == '5' && (more || whole % 2 == 1))) ++whole;
        }
    }
    const long long value = negative ? -whole : whole;
    if (value < -32768 || value > 32767) return {NumberReading::Outcome::Overflow, 0};
    return {NumberReading::Outcome::Value, static_cast<std::int16_t>(value)};
}

}  // namespace

std::string input_text(Console& con, std::string_view prompt)
{
    for (;;) {
        if (auto value = read_text_value(prompted_line(con, prompt))) return *value;
        redo_from_start(con, false);
    }
}

std::int16_t input_number(Console& con, std::string_view prompt)
{
    for (;;) {
        const NumberReading reading = read_number_value(prompted_line(con, prompt));
        if (reading.outcome == NumberReading::Outcome::Value) return reading.value;
        redo_from_start(con, reading.outcome == NumberReading::Outcome::Overflow);
    }
}
