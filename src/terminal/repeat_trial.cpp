#include "terminal/repeat_trial.h"

#include "frames/repeat_probe.h"

namespace {

constexpr std::string_view begin_of_update = "\x1b[?2026h";

}  // namespace

std::string RepeatTrial::whole_frame(std::string_view frame, KeyDecoder& decoder)
{
    std::string bytes{frame};
    if (!due_ || frame.empty()) return bytes;
    due_ = false;
    const std::size_t at = frame.starts_with(begin_of_update) ? begin_of_update.size() : 0;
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
