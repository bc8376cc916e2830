#include "frames/screen_encode.h"

#include <algorithm>
#include <cassert>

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

const std::string& ScreenEncoder::frame(const Cells& cells, Position cursor)
{
    const Position visible{cursor.row, std::min(cursor.column, screen_columns)};
    const std::size_t hide_and_show =
        static_cast<std::size_t>(sequence::hide_cursor.length() + sequence::show_cursor.length());
    // Ends a plan: the cursor to its place; gives the bytes of the whole frame.
    const auto finish = [&](Painter& painter) {
        painter.move_to(visible);
        return painter.journey ? out_.size() + hide_and_show : out_.size();
    };
    out_.clear();
    bool journey = false;
    if (!valid_) {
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
        finish(painter);
        journey = true;
        last_plan_ = first_frame_plan;
    } else {
        const Shown before = shown_;
        const FrameChange change{before, cells, abilities_};
        std::size_t best = 0;
        bool first = true;
        for (const FramePlan& plan : frame_plans) {
            if (!plan.applies(change)) continue;
            // Another plan replaces the one so far only where it comes out shorter.
            const bool ruled_out = !first && plan.least_bytes(change) >= best;
#ifdef NDEBUG
            if (ruled_out) continue;
#endif
            if (!first) {
                trial_shown_ = before;
                trial_out_.clear();
                std::swap(out_, trial_out_);
            }
            Painter painter{first ? shown_ : trial_shown_, out_, mode_, abilities_, cells};
            plan.draw(painter, change);
            const std::size_t size = finish(painter);
            assert(size >= plan.least_bytes(change));
            if (first || (!ruled_out && size < best)) {
                best = size;
                journey = painter.journey;
                last_plan_ = plan.name;
                if (!first) std::swap(shown_, trial_shown_);
            } else {
                std::swap(out_, trial_out_);
            }
            first = false;
        }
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
