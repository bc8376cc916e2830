// Bytes written to the terminal for the editor's own screens, beside a curses library
// redrawing exactly the same screens in the same order. The editor runs a scripted
// session through a fake terminal that keeps every screen it is shown; each screen is
// then encoded by the editor's frame encoder and drawn by ncurses (wide-character build)
// into a file, both for the same terminal type, and the bytes between two keys are set
// side by side with the goal for that change, and with a lower bound that no encoder
// using the same operations can go below (frame_bound.h).
//
// Usage: frame_bytes [TERM, default xterm-256color]

#define NCURSES_WIDECHAR 1

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <curses.h>

#include "frames/repeat_probe.h"
#include "frames/screen_encode.h"
#include "frames/terminfo_abilities.h"
#include "data/cp437.h"
#include "support/fake_terminal.h"
#include "frame_bound.h"
#include "screens/screens.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

struct Shown {
    Cells cells;
    Position cursor;
    int presses;  // keys read before this screen was shown
};

// A scripted terminal that keeps every screen it is shown, with the number of keys read
// before it, so that the screens of one key's change can be told apart.
class RecordingTerminal : public FakeTerminal {
public:
    using FakeTerminal::FakeTerminal;

    void show(const Cells& cells, Position at) override
    {
        screens.push_back({cells, at, presses_});
        FakeTerminal::show(cells, at);
    }

    std::optional<KeyPress> next_press(Wait wait) override
    {
        auto press = FakeTerminal::next_press(wait);
        if (press) ++presses_;
        return press;
    }

    std::vector<Shown> screens;

private:
    int presses_ = 0;
};

enum class Change { FirstFrame, Cleared, MovedOne, Paged, Typed, Other };

struct Step {
    KeyPress press;
    Change change;  // what the key does to the screen
};

// A session on a file of fifty puzzles: through the menus, the lookup of a puzzle by its
// number, the viewer moved by one line and by a page, and the add screen typed at.
std::vector<Step> session()
{
    const auto c = [](char key, Change change) { return Step{character_press(key), change}; };
    std::vector<Step> steps = {
        c('2', Change::Cleared),   // the edit menu
        c('2', Change::Cleared),   // the lookup by number
        c('3', Change::Typed),
        c('\r', Change::Cleared),  // the EDIT screen of puzzle 3
        c('4', Change::Cleared),   // stored: the edit menu
        c('3', Change::Cleared),   // the viewer's start number
        c('1', Change::Typed),
        c('\r', Change::Other),    // the list from puzzle 1
        {keypad_press(80), Change::MovedOne},
        {keypad_press(80), Change::MovedOne},
        {keypad_press(72), Change::MovedOne},
        {keypad_press(81), Change::Paged},
        {keypad_press(73), Change::Paged},
        c('\x1b', Change::Cleared),  // the edit menu
        c('5', Change::Cleared),     // the main menu
        c('1', Change::Cleared),     // the add screen
    };
    for (const char key : std::string("ANIMALS")) steps.push_back(c(key, Change::Typed));
    return steps;
}

std::vector<Shown> screens_of(const std::vector<Step>& steps)
{
    Script script;
    for (const Step& step : steps) script.push_back(after(1ms, step.press));
    RecordingTerminal terminal{script};
    Console con{terminal};
    try {
        run_editor(con);
    } catch (const ProgramEnded&) {
    }
    return terminal.screens;
}

// The bytes of each key's change (index 0: start-up), through the editor's encoder.
std::vector<std::size_t> editor_bytes(const std::vector<Shown>& screens, std::size_t changes, ColorMode mode,
                                      FrameAbilities abilities)
{
    std::vector<std::size_t> bytes(changes, 0);
    ScreenEncoder encoder{mode, abilities};
    for (const Shown& shown : screens)
        bytes[static_cast<std::size_t>(shown.presses)] += encoder.frame(shown.cells, shown.cursor).size();
    return bytes;
}

// The least bytes of each change, frame by frame, for a terminal with these abilities.
std::vector<std::size_t> bound_bytes(const std::vector<Shown>& screens, std::size_t changes, FrameAbilities abilities)
{
    std::vector<std::size_t> bytes(changes, 0);
    const Shown* before = nullptr;
    for (const Shown& shown : screens) {
        bytes[static_cast<std::size_t>(shown.presses)] +=
            frame_lower_bound(before ? &before->cells : nullptr, before ? before->cursor : Position{},
                              shown.cells, shown.cursor, abilities);
        before = &shown;
    }
    return bytes;
}

// The same screens drawn by ncurses, which writes into a file; the bytes of each change.
std::vector<std::size_t> curses_bytes(const std::vector<Shown>& screens, std::size_t changes, const char* term)
{
    std::vector<std::size_t> bytes(changes, 0);
    FILE* out = std::tmpfile();
    FILE* in = std::fopen("/dev/null", "r");
    if (!out || !in) return bytes;
    // The size from the environment: the output is a file, not a terminal.
    use_env(TRUE);
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    SCREEN* screen = newterm(term, out, in);
    if (!screen) {
        std::fprintf(stderr, "frame_bytes: ncurses knows no terminal %s\n", term);
        std::exit(1);
    }
    start_color();
    // A colour pair for each colour byte that is used, in the editor's colours.
    std::vector<short> pair_of(256, 0);
    short pairs = 0;
    const auto curses_color = [](int pc) {
        const int ansi = (pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1);
        return static_cast<short>(ansi | (pc & 8));
    };
    std::fflush(out);
    long written = std::ftell(out);
    for (const Shown& shown : screens) {
        for (int r = 0; r < screen_rows; ++r) {
            for (int c = 0; c < screen_columns; ++c) {
                const Cell cell = shown.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                short& pair = pair_of[cell.color];
                if (pair == 0) {
                    pair = ++pairs;
                    init_pair(pair, curses_color(cell.color & 15), curses_color(cell.color >> 4));
                }
                const wchar_t glyph[2] = {static_cast<wchar_t>(cp437_glyph(cell.character)), 0};
                cchar_t wide;
                setcchar(&wide, glyph, A_NORMAL, pair, nullptr);
                mvadd_wch(r, c, &wide);
            }
        }
        move(shown.cursor.row - 1, std::min(shown.cursor.column, screen_columns) - 1);
        refresh();
        std::fflush(out);
        const long now = std::ftell(out);
        bytes[static_cast<std::size_t>(shown.presses)] += static_cast<std::size_t>(now - written);
        written = now;
    }
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
    return bytes;
}

// Every frame of the session on its own line: the key it followed, its bytes, the
// bound's, and the frame plan that came out shortest.
void print_each_frame(const std::vector<Shown>& screens, FrameAbilities abilities)
{
    std::printf("%-6s %4s %8s %12s   %s\n", "frame", "key", "editor", "lower bound", "plan");
    ScreenEncoder encoder{ColorMode::Ansi16, abilities};
    const Shown* before = nullptr;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Shown& shown = screens[i];
        const std::size_t bytes = encoder.frame(shown.cells, shown.cursor).size();
        const std::size_t least = frame_lower_bound(before ? &before->cells : nullptr,
                                                    before ? before->cursor : Position{}, shown.cells, shown.cursor,
                                                    abilities);
        const std::string_view plan = encoder.last_plan();
        std::printf("%-6zu %4d %8zu %12zu   %.*s\n", i + 1, shown.presses, bytes, least, static_cast<int>(plan.size()),
                    plan.data());
        before = &shown;
    }
    std::printf("\n");
}

double median(std::vector<std::size_t> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? double(values[middle]) : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* term = argc > 1 ? argv[1] : "xterm-256color";
    std::setlocale(LC_ALL, "C.UTF-8");
    TempDir dir;
    std::string fifty;
    for (int n = 1; n <= 50; ++n) fifty += record("CATEGORY " + std::to_string(n), "PUZZLE " + std::to_string(n));
    write_file("TORNAVEX.DAT", fifty);

    const std::vector<Step> steps = session();
    const std::vector<Shown> screens = screens_of(steps);
    const std::size_t changes = steps.size() + 1;
    const FrameAbilities abilities = terminfo_abilities(term);
    const auto editor = editor_bytes(screens, changes, ColorMode::Ansi16, abilities);
    const auto plain = editor_bytes(screens, changes, ColorMode::Ansi16, {});
    const auto curses = curses_bytes(screens, changes, term);
    const auto bound = bound_bytes(screens, changes, abilities);

    // Each kind of change: the figure (the largest, or the median), for each side.
    struct Row {
        const char* what;
        Change change;
        bool use_median;
        const char* goal;
        bool judged_by_bound;  // the goal is at most 1.1 times the lower bound
    };
    const Row rows[] = {
        {"viewer moved one puzzle (largest)", Change::MovedOne, false, "at most 90", false},
        {"main menu, first frame", Change::FirstFrame, false, "at most 400", false},
        {"screen cleared to another (median)", Change::Cleared, true, "at most 1.1 x lower bound", true},
        {"one character typed (largest)", Change::Typed, false, "1", false},
        {"viewer paged (largest)", Change::Paged, false, "no more than with no abilities", false},
    };
    std::printf("== bytes per change of the screen, TERM=%s (erase in background %s, repeat %s, scroll region %s, "
                "control moves %s)\n",
                term, abilities.erase_in_background ? "yes" : "no", abilities.repeat ? "yes" : "no",
                abilities.scroll_region ? "yes" : "no", abilities.control_moves ? "yes" : "no");
    std::printf("%-38s %8s %8s %14s %12s   %s\n", "change", "editor", "ncurses", "no abilities", "lower bound",
                "goal");
    for (const Row& row : rows) {
        std::vector<std::size_t> ours, theirs, bare, least;
        for (std::size_t i = 0; i < changes; ++i) {
            const Change change = i == 0 ? Change::FirstFrame : steps[i - 1].change;
            if (change != row.change) continue;
            ours.push_back(editor[i]);
            theirs.push_back(curses[i]);
            bare.push_back(plain[i]);
            least.push_back(bound[i]);
        }
        const auto figure = [&](const std::vector<std::size_t>& values) {
            return row.use_median ? median(values) : double(*std::max_element(values.begin(), values.end()));
        };
        // The bound of the change whose figure is shown, the same way as the editor's:
        // the median of the bounds, or the bound of the largest change.
        double least_figure = figure(least);
        if (!row.use_median) {
            const auto largest = std::max_element(ours.begin(), ours.end()) - ours.begin();
            least_figure = double(least[static_cast<std::size_t>(largest)]);
        }
        const bool at_or_below = figure(ours) <= figure(theirs);
        std::string judged;
        if (row.judged_by_bound) {
            const double ratio = least_figure > 0 ? figure(ours) / least_figure : 0;
            char text[64];
            std::snprintf(text, sizeof text, " (%.2f x): %s", ratio, ratio <= 1.1 ? "yes" : "NO");
            judged = text;
        }
        std::printf("%-38s %8.0f %8.0f %14.0f %12.0f   %s%s, at or below ncurses: %s (%zu changes)\n", row.what,
                    figure(ours), figure(theirs), figure(bare), least_figure, row.goal, judged.c_str(),
                    at_or_below ? "yes" : "NO", ours.size());
    }
    std::size_t editor_total = 0, curses_total = 0, bound_total = 0;
    for (std::size_t i = 0; i < changes; ++i) {
        editor_total += editor[i];
        curses_total += curses[i];
        bound_total += bound[i];
    }
    std::printf("%-38s %8zu %8zu %14s %12zu\n", "the whole session", editor_total, curses_total, "", bound_total);
    if (abilities.repeat) {
        // The first frame goes before the terminal has shown that it repeats a glyph: it
        // repeats nothing, and carries the trial of the repeat.
        FrameAbilities untried = abilities;
        untried.repeat = false;
        const std::size_t first = editor_bytes(screens, changes, ColorMode::Ansi16, untried)[0];
        const std::size_t with_trial = first + repeat_probe.size();
        std::printf("main menu, first frame before the repeat is proven: %zu with its %zu bytes of trial, "
                    "beside %zu trusting the description: %zu more\n",
                    with_trial, repeat_probe.size(), editor[0], with_trial - editor[0]);
    }
    const auto rgb = editor_bytes(screens, changes, ColorMode::TrueColor, abilities);
    std::printf("main menu, first frame, RGB colours: %zu\n\n", rgb[0]);
    print_each_frame(screens, abilities);
    return 0;
}
