#include "frames/screen_encode.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

#include "frames/frame_plans.h"
#include "frames/painter.h"
#include "frames/sequences.h"

namespace {

// Text cut to the first `columns` characters.
std::string cut(std::string_view text, int columns)
{
    return std::string(text.substr(0, static_cast<std::size_t>(std::max(columns, 0))));
}

// Default colours, then the whole terminal blank: also what lies beyond 80x25 on a
// larger terminal.
void reset_and_erase(std::string& out)
{
    sequence::reset_colors.write(out);
    sequence::erase_screen.write(out);
}

}  // namespace

ColorMode color_mode_for(std::string_view colorterm)
{
    return colorterm == "truecolor" || colorterm == "24bit" ? ColorMode::TrueColor : ColorMode::Ansi16;
}

void ScreenEncoder::first_frame(const Cells& cells, Position visible)
{
    shown_ = Shown{};
    for (auto& line : shown_.unknown) line.fill(true);
    Painter painter{shown_, out_, mode_, abilities_, cells};
    if (abilities_.erase_in_background) {
        sequence::reset_colors.write(out_);
        painter.erase_all(commonest_blank_color(cells));
    } else {
        // The terminal's own colours: every cell stays unknown until it is written.
        reset_and_erase(out_);
    }
    painter.paint();
    painter.move_to(visible);
    last_plan_ = first_frame_plan;
}

// The plans are painted in the order of their least bytes, so that the shortest is
// usually found first and the others are ruled out unpainted; the one kept is the one
// the list's order would keep: the shortest, and of those the first in the list.
bool ScreenEncoder::later_frame(const Cells& cells, Position visible)
{
    const FrameChange change{shown_, cells, abilities_};
    struct Candidate {
        std::size_t least;
        std::size_t plan;
    };
    std::array<Candidate, frame_plans.size()> candidates;
    std::size_t count = 0;
    for (std::size_t plan = 0; plan < frame_plans.size(); ++plan) {
        if (!frame_plans[plan].applies(change)) continue;
        // In among those of fewer or as few least bytes, which came earlier in the list.
        const Candidate candidate{frame_plans[plan].least_bytes(change), plan};
        std::size_t place = count++;
        for (; place > 0 && candidates[place - 1].least > candidate.least; --place) candidates[place] = candidates[place - 1];
        candidates[place] = candidate;
    }
    std::optional<Candidate> best;
    int best_trial = 0;
    bool journey = false;
    const auto beats_best = [&](std::size_t bytes, std::size_t plan) {
        return !best || bytes < best->least || (bytes == best->least && plan < best->plan);
    };
    for (std::size_t k = 0; k < count; ++k) {
        const Candidate candidate = candidates[k];
        const bool ruled_out = !beats_best(candidate.least, candidate.plan);
#ifdef NDEBUG
        if (ruled_out) continue;
#endif
        // Painted into whichever of the two records does not hold the best so far.
        Shown& trial = trials_[best_trial == 0 ? 1 : 0];
        trial = shown_;
        trial_out_.clear();
        Painter painter{trial, trial_out_, mode_, abilities_, cells};
        frame_plans[candidate.plan].draw(painter, change);
        painter.move_to(visible);
        const std::size_t bytes = trial_out_.size() + (painter.journey ? hide_and_show_length : 0);
        assert(bytes >= candidate.least);
        if (ruled_out || !beats_best(bytes, candidate.plan)) continue;
        best = Candidate{bytes, candidate.plan};
        journey = painter.journey;
        std::swap(out_, trial_out_);
        best_trial = &trial == &trials_[0] ? 0 : 1;
    }
    shown_ = trials_[best_trial];
    last_plan_ = frame_plans[best->plan].name;
    return journey;
}

const std::string& ScreenEncoder::frame(const Cells& cells, Position cursor)
{
    const Position visible{cursor.row, std::min(cursor.column, screen_columns)};
    out_.clear();
    bool journey = true;
    if (valid_) {
        journey = later_frame(cells, visible);
    } else {
        first_frame(cells, visible);
    }
    valid_ = true;
    if (journey) {
        out_.insert(0, sequence::hide_cursor.bytes);
        sequence::show_cursor.write(out_);
        if (synchronized_) {
            out_.insert(0, sequence::begin_update.bytes);
            sequence::end_update.write(out_);
        }
    }
    return out_;
}

std::string synchronized_update(std::string_view bytes)
{
    if (bytes.empty()) return {};
    std::string out{sequence::begin_update.bytes};
    out += bytes;
    sequence::end_update.write(out);
    return out;
}

std::string small_window_notice(int rows, int columns)
{
    std::string out;
    sequence::hide_cursor.write(out);
    reset_and_erase(out);
    if (rows < 1 || columns < 1) return out;
    sequence::cursor_position.write(out, 1, 1);
    const std::string needed = std::to_string(screen_columns) + "x" + std::to_string(screen_rows);
    out += cut("Enlarge the window to " + needed, columns);
    if (rows >= 2) {
        sequence::cursor_position.write(out, 2, 1);
        out += cut("(it is " + std::to_string(columns) + "x" + std::to_string(rows) + " now)", columns);
    }
    return out;
}
