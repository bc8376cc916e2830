#include "terminal/repeat_trial.h"

#include <string_view>

#include "frames/repeat_probe.h"
#include "frames/sequences.h"

namespace {

// What a whole frame opens with, where it has them: the trial goes after them, so that
// it too is inside the update and drawn with the cursor hidden.
constexpr std::string_view frame_openings[] = {sequence::begin_update.bytes, sequence::hide_cursor.bytes};

}  // namespace

void RepeatTrial::append_frame(std::string& out, ScreenEncoder& encoder, KeyDecoder& decoder, const Cells& cells,
                               Position cursor)
{
    const bool whole = encoder.repaints_whole();
    const std::string& frame = encoder.frame(cells, cursor);
    const std::size_t start = out.size();
    out += frame;
    if (!due_ || !whole || frame.empty()) return;
    due_ = false;
    std::size_t at = 0;
    for (const std::string_view opening : frame_openings)
        if (std::string_view{frame}.substr(at).starts_with(opening)) at += opening.size();
    out.insert(start + at, repeat_probe);
    decoder.await_cursor_report(repeat_probe_row);
}

void RepeatTrial::take_answer(KeyDecoder& decoder, ScreenEncoder& encoder)
{
    if (const auto report = decoder.take_cursor_report()) encoder.set_repeat(repeat_proven(report->row, report->column));
}

void RepeatTrial::input_lost(const KeyDecoder& decoder)
{
    if (decoder.cursor_report_awaited()) due_ = true;
}
