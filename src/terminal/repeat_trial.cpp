#include "terminal/repeat_trial.h"

#include <string_view>

#include "frames/repeat_probe.h"
#include "frames/sequences.h"

namespace {

// What a whole frame opens with, where it has them: the trial goes after them, so that
// it too is inside the update and drawn with the cursor hidden.
constexpr std::string_view frame_openings[] = {sequence::begin_update.bytes, sequence::hide_cursor.bytes};

}  // namespace

std::string RepeatTrial::frame(ScreenEncoder& encoder, KeyDecoder& decoder, const Cells& cells, Position cursor)
{
    const bool whole = encoder.repaints_whole();
    std::string bytes = encoder.frame(cells, cursor);
    if (!due_ || !whole || bytes.empty()) return bytes;
    due_ = false;
    std::size_t at = 0;
    for (const std::string_view opening : frame_openings)
        if (std::string_view{bytes}.substr(at).starts_with(opening)) at += opening.size();
    bytes.insert(at, repeat_probe);
    decoder.await_cursor_report(repeat_probe_row);
    return bytes;
}

void RepeatTrial::take_answer(KeyDecoder& decoder, ScreenEncoder& encoder)
{
    if (const auto report = decoder.take_cursor_report()) encoder.set_repeat(repeat_proven(report->row, report->column));
}

void RepeatTrial::input_lost(const KeyDecoder& decoder)
{
    if (decoder.cursor_report_awaited()) due_ = true;
}
