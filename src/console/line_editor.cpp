#include "console/line_editor.h"

#include <algorithm>
#include <cstdint>

#include "keys/pc_keys.h"

namespace {

// A key as the line editor tells keys apart: by the code it gives, a character or the
// code of a key without one; a row of such keys, like F1 to F10, by its first and last.
struct EditorKey {
    PcCode first;
    PcCode last;
};

constexpr EditorKey key(PcCode code) { return {code, code}; }
constexpr EditorKey keys(PcCode first, PcCode last) { return {first, last}; }

bool matches(const EditorKey& wanted, const KeyPress& press)
{
    const bool extended = press.character == 0;
    const std::uint8_t value = extended ? press.scan_code : press.character;
    const auto kind = extended ? PcCode::Kind::Extended : PcCode::Kind::Character;
    return wanted.first.kind == kind && value >= wanted.first.value && value <= wanted.last.value;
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
    // key                                     action                      mode
    {key(pc_key("Enter").plain),               &LineModel::end_line,       Mode::BackToOverwrite},
    // Some terminals send a line feed, Ctrl+Enter, for the keypad's Enter.
    {key(pc_key("Enter").with_ctrl),           &LineModel::end_line,       Mode::BackToOverwrite},
    {key(pc_key("Backspace").plain),           &LineModel::delete_left,    Mode::Kept},
    {key(pc_key("Del").plain),                 &LineModel::delete_here,    Mode::Kept},
    {key(pc_key("Left").plain),                &LineModel::left,           Mode::BackToOverwrite},
    {key(pc_key("Right").plain),               &LineModel::right,          Mode::BackToOverwrite},
    {key(pc_key("Home").plain),                &LineModel::to_first,       Mode::BackToOverwrite},
    {key(pc_key("K").with_ctrl),               &LineModel::to_first,       Mode::BackToOverwrite},
    {key(pc_key("End").plain),                 &LineModel::to_end,         Mode::BackToOverwrite},
    {key(pc_key("N").with_ctrl),               &LineModel::to_end,         Mode::BackToOverwrite},
    {key(pc_key("Left").with_ctrl),            &LineModel::word_left,      Mode::BackToOverwrite},
    {key(pc_key("B").with_ctrl),               &LineModel::word_left,      Mode::BackToOverwrite},
    {key(pc_key("Right").with_ctrl),           &LineModel::word_right,     Mode::BackToOverwrite},
    {key(pc_key("F").with_ctrl),               &LineModel::word_right,     Mode::BackToOverwrite},
    {key(pc_key("End").with_ctrl),             &LineModel::cut_to_end,     Mode::BackToOverwrite},
    {key(pc_key("E").with_ctrl),               &LineModel::cut_to_end,     Mode::BackToOverwrite},
    {key(pc_key("Esc").plain),                 &LineModel::cut_all,        Mode::BackToOverwrite},
    {key(pc_key("U").with_ctrl),               &LineModel::cut_all,        Mode::BackToOverwrite},
    {key(pc_key("Tab").plain),                 &LineModel::tab,            Mode::Kept},
    {key(pc_key("Ins").plain),                 &LineModel::switch_mode,    Mode::Kept},
    {key(pc_key("R").with_ctrl),               &LineModel::switch_mode,    Mode::Kept},
    // Ctrl+Break never comes as a key: the prompted input acts on it as break pending.
    {key(pc_key("C").with_ctrl),               &LineModel::break_off,      Mode::Kept},
    {keys(pc_key("F1").plain, pc_key("F10").plain), &LineModel::ignore,    Mode::Kept},
    {keys(pc_key("F11").plain, pc_key("F12").plain), &LineModel::ignore,   Mode::Kept},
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
