#include "terminal/repeat_trial.h"

#include <string_view>

#include "frames/repeat_probe.h"

namespace {

constexpr std::string_view begin_of_update = "\x1b[?2026h";

}  // namespace

std::string RepeatTrial::frame(ScreenEncoder& encoder, KeyDecoder& decoder, const Cells& cells, Position cursor)
{
    const bool whole = encoder.repaints_whole();
    std::string bytes = encoder.frame(cells, cursor);
    if (!due_ || !whole || bytes.empty()) return bytes;
    due_ = false;
    const std::size_t at = bytes.starts_with(begin_of_update) ? begin_of_update.size() : 0;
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
