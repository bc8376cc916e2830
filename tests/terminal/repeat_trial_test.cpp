#include "terminal/repeat_trial.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "frames/random_screens.h"
#include "frames/repeat_probe.h"
#include "support/emulator.h"

namespace {

// A terminal of the abilities most descriptions claim, CSI n b among them, played by the
// model terminal; its answers reach the decoder only when the case lets them.
struct TrialRun {
    explicit TrialRun(Emulator::Repeats repeats, bool synchronized = false) : terminal(true, true)
    {
        terminal.repeats = repeats;
        encoder.set_synchronized(synchronized);
    }
    // The next frame, replayed on the terminal; gives its bytes.
    std::string show(const Cells& cells, Position cursor)
    {
        std::string bytes;
        trial.append_frame(bytes, encoder, decoder, cells, cursor);
        terminal.replay(bytes);
        return bytes;
    }
    // What the terminal sent back so far reaches the editor.
    void answer(std::string_view bytes)
    {
        decoder.feed(bytes);
        trial.take_answer(decoder, encoder);
    }

    Emulator terminal;
    ScreenEncoder encoder{ColorMode::Ansi16, {.erase_in_background = true, .scroll_region = true, .control_moves = true}};
    KeyDecoder decoder;
    RepeatTrial trial{true};
};

// Whether a frame repeats a glyph, the trial's own repeat left aside.
bool repeats_a_glyph(std::string bytes)
{
    if (const auto at = bytes.find(repeat_probe); at != std::string::npos) bytes.erase(at, repeat_probe.size());
    static const std::regex repeat{"\x1b\\[[0-9]*b"};
    return std::regex_search(bytes, repeat);
}

// The screens of a run: random changes, and a run of double lines and one of dashes on
// another row each time, which a terminal that repeats gets as a glyph and a repeat.
void change(Cells& cells, Position& cursor, RandomNumbers& random, int frame)
{
    make_random_change(cells, cursor, random);
    auto& lines = cells[static_cast<std::size_t>(frame % 12)];
    for (int column = 10; column < 50; ++column) lines[static_cast<std::size_t>(column)] = Cell{0xCD, 0x1F};
    auto& dashes = cells[static_cast<std::size_t>(12 + frame % 12)];
    for (int column = 5; column < 30; ++column) dashes[static_cast<std::size_t>(column)] = Cell{'-', 0x17};
}

constexpr int frames = 14;

// Every frame from the first to the last shows the cells exactly, on a terminal that
// repeats every glyph, one that drops the repeat and one that repeats ASCII alone,
// whichever frame the answer follows; frames repeat only once the terminal has shown it.
TEST(RepeatTrial, EveryFrameShowsTheCellsWhereverTheRepeatFails)
{
    struct Case {
        Emulator::Repeats repeats;
        std::optional<int> answer_after;  // the frame after which the answer is read
        bool synchronized;
    };
    using enum Emulator::Repeats;
    const Case cases[] = {
        {Every, 1, false}, {Every, 2, false},   {Every, 10, true},   {Every, std::nullopt, false},
        {None, 1, false},  {None, 2, true},     {None, 10, false},   {None, std::nullopt, false},
        {AsciiOnly, 1, true}, {AsciiOnly, 2, false}, {AsciiOnly, 10, false}, {AsciiOnly, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "repeats " << static_cast<int>(c.repeats) << ", answer after "
                                          << c.answer_after.value_or(0) << (c.synchronized ? ", synchronized" : ""));
        TrialRun run{c.repeats, c.synchronized};
        Cells cells = filled(' ', 0x17);
        Position cursor{24, 59};
        RandomNumbers random{7};
        bool answered = false;
        for (int frame = 1; frame <= frames; ++frame) {
            SCOPED_TRACE(frame);
            if (frame > 1) change(cells, cursor, random, frame);
            const std::string bytes = run.show(cells, cursor);
            expect_shows(run.terminal, cells, cursor);
            // The trial is drawn with the cursor hidden, and only with the first frame.
            if (frame == 1) {
                EXPECT_LT(bytes.find("\x1b[?25l"), bytes.find(repeat_probe));
            } else {
                EXPECT_EQ(bytes.find(repeat_probe), std::string::npos);
            }
            const bool proven = answered && c.repeats == Every;
            if (!proven) {
                EXPECT_FALSE(repeats_a_glyph(bytes));
            } else if (frame > *c.answer_after + 1) {
                // Past the answer of a terminal that repeats, the runs go as repeats again.
                EXPECT_TRUE(repeats_a_glyph(bytes));
            }
            if (c.answer_after == frame) {
                run.answer(run.terminal.answers);
                answered = true;
            }
        }
        EXPECT_EQ(run.encoder.repeats(), c.repeats == Every && c.answer_after.has_value());
    }
}

// The model terminals do show the fault the trial keeps away: a frame that trusts the
// description's repeat loses its runs on them.
TEST(RepeatTrial, TrustedRepeatLosesRunsOnTheTerminalsThatFailIt)
{
    for (const auto repeats : {Emulator::Repeats::None, Emulator::Repeats::AsciiOnly}) {
        Emulator terminal{true, true};
        terminal.repeats = repeats;
        ScreenEncoder encoder{ColorMode::Ansi16, {.erase_in_background = true, .repeat = true}};
        Cells cells = filled(' ', 0x17);
        for (int column = 10; column < 50; ++column) cells[1][static_cast<std::size_t>(column)] = Cell{0xCD, 0x17};
        terminal.replay(encoder.frame(cells, {1, 1}));
        EXPECT_EQ(terminal.screen[1][10].glyph, U'═');
        EXPECT_NE(terminal.screen[1][49].glyph, U'═') << static_cast<int>(repeats);
    }
}

// Answers that are garbled, or never come, leave frames without the repeat for good; the
// frames stay right all the same.
TEST(RepeatTrial, GarbledAnswerLeavesTheRepeatOff)
{
    const std::string_view answers[] = {"\x1b[25R", "\x1b[25;0R", "\x1b[25;4R", "\x1b[25;3;1R", "\x1b[24;3R", ""};
    for (const std::string_view answer : answers) {
        SCOPED_TRACE(::testing::PrintToString(std::string{answer}));
        TrialRun run{Emulator::Repeats::Every};
        Cells cells = filled(' ', 0x17);
        Position cursor{1, 1};
        RandomNumbers random{11};
        run.show(cells, cursor);
        run.answer(answer);
        for (int frame = 2; frame <= 5; ++frame) {
            change(cells, cursor, random, frame);
            EXPECT_FALSE(repeats_a_glyph(run.show(cells, cursor)));
            expect_shows(run.terminal, cells, cursor);
        }
        EXPECT_FALSE(run.encoder.repeats());
    }
}

// The answer thrown away with the input at a stop is asked for again with the screen's
// repaint; once it has come, a repaint asks nothing.
TEST(RepeatTrial, AnswerLostAtAStopIsAskedForAgainWithTheRepaint)
{
    TrialRun run{Emulator::Repeats::Every};
    const Cells cells = filled(0xCD, 0x17);
    run.show(cells, {1, 1});
    EXPECT_EQ(run.terminal.answers, "\x1b[25;3R");
    run.terminal.answers.clear();
    run.trial.input_lost(run.decoder);
    run.encoder.invalidate();
    EXPECT_NE(run.show(cells, {1, 1}).find(repeat_probe), std::string::npos);
    run.answer(run.terminal.answers);
    EXPECT_TRUE(run.encoder.repeats());
    run.trial.input_lost(run.decoder);
    run.encoder.invalidate();
    EXPECT_EQ(run.show(cells, {1, 1}).find(repeat_probe), std::string::npos);
    expect_shows(run.terminal, cells, {1, 1});
}

}  // namespace
