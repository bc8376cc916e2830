#include "console/line_editor.h"

#include <algorithm>
#include <cstdint>

namespace {

// The key texts of Ctrl with a letter are 1 to 26.
constexpr char ctrl(char letter) { return static_cast<char>(letter - 'A' + 1); }

// Scan codes of the keys without a character that the line editor knows.
constexpr std::uint8_t scan_f1 = 59;
constexpr std::uint8_t scan_f10 = 68;
constexpr std::uint8_t scan_home = 71;
constexpr std::uint8_t scan_left = 75;
constexpr std::uint8_t scan_right = 77;
constexpr std::uint8_t scan_end = 79;
constexpr std::uint8_t scan_ins = 82;
constexpr std::uint8_t scan_del = 83;
constexpr std::uint8_t scan_ctrl_left = 115;
constexpr std::uint8_t scan_ctrl_right = 116;
constexpr std::uint8_t scan_ctrl_end = 117;
constexpr std::uint8_t scan_f11 = 133;
constexpr std::uint8_t scan_f12 = 134;

// A key as the line editor tells keys apart: a control character, or a key without a
// character by its scan code; a range of scan codes stands for a row of keys.
struct EditorKey {
    std::uint8_t character = 0;
    std::uint8_t first_scan = 0;
    std::uint8_t last_scan = 0;
};

constexpr EditorKey character(char c) { return {static_cast<std::uint8_t>(c), 0, 0}; }
constexpr EditorKey extended(std::uint8_t scan_code) { return {0, scan_code, scan_code}; }
constexpr EditorKey extended(std::uint8_t first, std::uint8_t last) { return {0, first, last}; }

bool matches(const EditorKey& key, const KeyPress& press)
{
    if (press.character != 0) return press.character == key.character;
    return key.character == 0 && press.scan_code >= key.first_scan && press.scan_code <= key.last_scan;
}

enum class Mode { Kept, BackToOverwrite };

struct KeyRule {
    EditorKey key;
    LineChange (LineModel::*action)();
    Mode mode;
};

// Every key the line editor acts on, a row each; a key with a twin has a row of its own
// that names the same action.
constexpr KeyRule key_rules[] = {
    {character('\r'), &LineModel::end_line, Mode::BackToOverwrite},
    // Some terminals send a line feed for the keypad's Enter.
    {character('\n'), &LineModel::end_line, Mode::BackToOverwrite},
    {character('\b'), &LineModel::delete_left, Mode::Kept},
    {extended(scan_del), &LineModel::delete_here, Mode::Kept},
    {extended(scan_left), &LineModel::left, Mode::BackToOverwrite},
    {extended(scan_right), &LineModel::right, Mode::BackToOverwrite},
    {extended(scan_home), &LineModel::to_first, Mode::BackToOverwrite},
    {character(ctrl('K')), &LineModel::to_first, Mode::BackToOverwrite},
    {extended(scan_end), &LineModel::to_end, Mode::BackToOverwrite},
    {character(ctrl('N')), &LineModel::to_end, Mode::BackToOverwrite},
    {extended(scan_ctrl_left), &LineModel::word_left, Mode::BackToOverwrite},
    {character(ctrl('B')), &LineModel::word_left, Mode::BackToOverwrite},
    {extended(scan_ctrl_right), &LineModel::word_right, Mode::BackToOverwrite},
    {character(ctrl('F')), &LineModel::word_right, Mode::BackToOverwrite},
    {extended(scan_ctrl_end), &LineModel::cut_to_end, Mode::BackToOverwrite},
    {character(ctrl('E')), &LineModel::cut_to_end, Mode::BackToOverwrite},
    {character('\x1b'), &LineModel::cut_all, Mode::BackToOverwrite},
    {character(ctrl('U')), &LineModel::cut_all, Mode::BackToOverwrite},
    {character('\t'), &LineModel::tab, Mode::Kept},
    {extended(scan_ins), &LineModel::switch_mode, Mode::Kept},
    {character(ctrl('R')), &LineModel::switch_mode, Mode::Kept},
    // Ctrl+Break never comes as a key: the prompted input acts on it as break pending.
    {character(ctrl('C')), &LineModel::break_off, Mode::Kept},
    {extended(scan_f1, scan_f10), &LineModel::ignore, Mode::Kept},
    {extended(scan_f11, scan_f12), &LineModel::ignore, Mode::Kept},
    // Up, Down, PgUp, PgDn, Shift+Tab, Alt with a letter, the other keys without a
    // character and the other control keys are refused: no row names them.
};

bool is_word_character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Both changes' stale parts together.
LineChange combined(const LineChange& first, const LineChange& second)
{
    LineChange both = second;
    both.from = std::min(first.from, second.from);
    both.old_length = std::max(first.old_length, second.old_length);
    both.refused = first.refused || second.refused;
    return both;
}

}  // namespace

LineChange LineModel::type(char c)
{
    const std::size_t old_length = text_.size();
    const bool lengthens = inserting_ || edit_ == old_length;
    if (lengthens && old_length >= longest_line) return refuse();
    if (lengthens) {
        text_.insert(edit_, 1, c);
    } else {
        text_[edit_] = c;
    }
    return {.from = edit_++, .old_length = old_length};
}

// At the first position, Backspace deletes the character at it.
LineChange LineModel::delete_left()
{
    if (edit_ > 0) --edit_;
    return erase_at(edit_);
}

LineChange LineModel::delete_here() { return erase_at(edit_); }

LineChange LineModel::left()
{
    if (edit_ > 0) --edit_;
    return {};
}

LineChange LineModel::right()
{
    if (edit_ == text_.size()) return type(' ');
    ++edit_;
    return {};
}

LineChange LineModel::to_first()
{
    edit_ = 0;
    return {};
}

LineChange LineModel::to_end()
{
    edit_ = text_.size();
    return {};
}

LineChange LineModel::word_left()
{
    while (edit_ > 0 && !is_word_character(text_[edit_ - 1])) --edit_;
    while (edit_ > 0 && is_word_character(text_[edit_ - 1])) --edit_;
    return {};
}

LineChange LineModel::word_right()
{
    while (edit_ < text_.size() && is_word_character(text_[edit_])) ++edit_;
    while (edit_ < text_.size() && !is_word_character(text_[edit_])) ++edit_;
    return {};
}

LineChange LineModel::cut_to_end() { return cut_from(edit_); }

LineChange LineModel::cut_all()
{
    edit_ = 0;
    return cut_from(0);
}

LineChange LineModel::tab()
{
    const std::size_t stop = (edit_ / 8 + 1) * 8;
    LineChange change;
    while (edit_ < stop && !change.refused) change = combined(change, type(' '));
    return change;
}

LineChange LineModel::switch_mode()
{
    inserting_ = !inserting_;
    return {};
}

LineChange LineModel::end_line() { return {.ending = LineChange::Ending::Line}; }

LineChange LineModel::break_off() { return {.ending = LineChange::Ending::Break}; }

LineChange LineModel::ignore() { return {}; }

LineChange LineModel::refuse() { return {.refused = true}; }

LineChange LineModel::erase_at(std::size_t index)
{
    if (index >= text_.size()) return {};
    const std::size_t old_length = text_.size();
    text_.erase(index, 1);
    return {.from = index, .old_length = old_length};
}

LineChange LineModel::cut_from(std::size_t index)
{
    const std::size_t old_length = text_.size();
    text_.resize(index);
    return {.from = index, .old_length = old_length};
}

LineChange act_on_key(LineModel& line, const KeyPress& press)
{
    if (press.character >= 32) return line.type(static_cast<char>(press.character));
    const auto rule = std::find_if(std::begin(key_rules), std::end(key_rules),
                                   [&](const KeyRule& r) { return matches(r.key, press); });
    if (rule == std::end(key_rules)) return line.refuse();
    if (rule->mode == Mode::BackToOverwrite) line.to_overwrite();
    return (line.*rule->action)();
}
