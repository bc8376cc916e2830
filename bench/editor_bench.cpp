// Figures of the editor's work: timings of the file-bound screens on a file of 32,767
// puzzles, each beside a floor measured in the same run: a bare loop of the
// file steps that the screen cannot do without (open, fstat, pread and close of one
// record). Prints every figure and each timing's ratio to its floor.
//
// - search: the search screen looking for the last puzzle, which opens, counts, reads and
//   closes the file once per record, against 32,767 bare rounds;
// - viewer: one drawing of twenty places, against twenty bare rounds. A visit of the
//   viewer draws 101 times (the start window, then Down and Up fifty times each at the
//   key wait); the time of a visit is divided among its drawings;
// - save: one record written over a stored one and the file closed, as the EDIT screen
//   saves, with the sync that puts it on the disk, against the same write and close
//   without a sync;
// - first record: a missing file created, its first record written and the file closed,
//   with the sync of the file and of its folder, against the same without either.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "data/puzzle_file.h"
#include "support/fake_terminal.h"
#include "screens/screens.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr int full_count = 32767;
constexpr int round_trips = 50;
constexpr int drawings_per_visit = 1 + 2 * round_trips;
constexpr int window_places = 20;
constexpr int window_start = 16384;

std::string category_of(int n) { return "CATEGORY " + std::to_string(n); }
std::string puzzle_of(int n) { return "PUZZLE " + std::to_string(n); }

void write_full_file()
{
    std::string bytes;
    bytes.reserve(std::size_t{full_count} * 60);
    for (int n = 1; n <= full_count; ++n) bytes += record(category_of(n), puzzle_of(n));
    write_file("TORNAVEX.DAT", bytes);
}

// The bare file steps for records first to last: what any screen that opens the file
// for each record must at least do.
void bare_rounds(int first, int last)
{
    char bytes[60];
    for (int n = first; n <= last; ++n) {
        const int fd = ::open("TORNAVEX.DAT", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        struct stat status {};
        ::fstat(fd, &status);
        benchmark::DoNotOptimize(status.st_size);
        benchmark::DoNotOptimize(::pread(fd, bytes, sizeof bytes, off_t{n - 1} * 60));
        ::close(fd);
    }
}

// A figure per benchmark: the time of one search, or of one drawing.
benchmark::Counter per(double times)
{
    return benchmark::Counter(times, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void search_for_last(benchmark::State& bench)
{
    // The last puzzle's text, typed in lower case as an operator might, then any key at
    // the match.
    std::string typed = puzzle_of(full_count);
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Script script = keys(typed, key_enter, "k");
    for (auto _ : bench) {
        FakeConsole t{script};
        EditorState state;
        state.puzzle_count = full_count;
        const Screen next = puzzle_search_screen(state, t.con);
        if (next != Screen::EditPuzzleScreen || state.current_number != full_count) {
            bench.SkipWithError("the search did not find the last puzzle");
            break;
        }
    }
    bench.counters["each"] = per(1);
}

void search_floor(benchmark::State& bench)
{
    for (auto _ : bench) bare_rounds(1, full_count);
    bench.counters["each"] = per(1);
}

Script visit_script()
{
    // The keypad's arrows are captured under the console's own key numbers, so the
    // visit needs no start-up. Each press waits for the key wait that follows a drawing.
    Script script = keys(std::to_string(window_start), key_enter);
    for (int i = 0; i < round_trips; ++i) {
        script.push_back(after(1ms, keypad_press(80)));
        script.push_back(after(1ms, keypad_press(72)));
    }
    script.push_back(after(1ms, character_press('\x1b')));
    return script;
}

void viewer_drawing(benchmark::State& bench)
{
    const Script script = visit_script();
    for (auto _ : bench) {
        FakeConsole t{script};
        EditorState state;
        state.puzzle_count = full_count;
        benchmark::DoNotOptimize(puzzle_viewer(state, t.con));
    }
    bench.counters["each"] = per(drawings_per_visit);
}

void viewer_floor(benchmark::State& bench)
{
    for (auto _ : bench) bare_rounds(window_start, window_start + window_places - 1);
    bench.counters["each"] = per(1);
}

// A failure of the timed file steps ends the benchmarks: their figures would mean nothing.
struct AbortingFailureHandler final : FailureHandler {
    [[noreturn]] void fail(std::string_view message, int, std::source_location) override
    {
        std::fprintf(stderr, "editor_bench: %.*s\n", static_cast<int>(message.size()), message.data());
        std::abort();
    }
};

// The save of the EDIT screen at the data files' level: record n written, the file synced
// and closed.
void save_with_sync(benchmark::State& bench)
{
    AbortingFailureHandler on_failure;
    for (auto _ : bench) {
        PuzzleFile file = open_puzzle_file(on_failure);
        write_record(file, window_start, category_of(window_start), puzzle_of(window_start));
        close_puzzle_file(file);
    }
    bench.counters["each"] = per(1);
}

// The same write without the sync: open, fstat (the length the write checks), pread (the
// old record it would put back), pwrite and close.
void save_floor(benchmark::State& bench)
{
    const std::string bytes = record(category_of(window_start), puzzle_of(window_start));
    char old[60];
    for (auto _ : bench) {
        const int fd = ::open("TORNAVEX.DAT", O_RDWR | O_CLOEXEC);
        struct stat status {};
        ::fstat(fd, &status);
        benchmark::DoNotOptimize(::pread(fd, old, sizeof old, off_t{window_start - 1} * 60));
        benchmark::DoNotOptimize(::pwrite(fd, bytes.data(), bytes.size(), off_t{window_start - 1} * 60));
        ::close(fd);
    }
    bench.counters["each"] = per(1);
}

// The first add to a missing file, in a folder of its own: created, one record written,
// the file and the folder synced, closed; then removed, untimed.
void first_record_with_sync(benchmark::State& bench)
{
    TempDir dir;
    AbortingFailureHandler on_failure;
    for (auto _ : bench) {
        PuzzleFile file = open_puzzle_file(on_failure);
        write_record(file, 1, category_of(1), puzzle_of(1));
        close_puzzle_file(file);
        bench.PauseTiming();
        ::unlink("TORNAVEX.DAT");
        bench.ResumeTiming();
    }
    bench.counters["each"] = per(1);
}

void first_record_floor(benchmark::State& bench)
{
    TempDir dir;
    const std::string bytes = record(category_of(1), puzzle_of(1));
    for (auto _ : bench) {
        const int fd = ::open("TORNAVEX.DAT", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        struct stat status {};
        ::fstat(fd, &status);
        benchmark::DoNotOptimize(::pwrite(fd, bytes.data(), bytes.size(), 0));
        ::close(fd);
        bench.PauseTiming();
        ::unlink("TORNAVEX.DAT");
        bench.ResumeTiming();
    }
    bench.counters["each"] = per(1);
}

// The kind of file system the files are on: a sync costs nothing on one kept in memory.
const char* file_system_kind()
{
    struct statfs status {};
    if (::statfs(".", &status) != 0) return "unknown";
    switch (status.f_type) {
    case 0xEF53: return "ext2/3/4";
    case 0x01021994: return "tmpfs (in memory: a sync costs nothing)";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    default: return "other";
    }
}

// Keeps the figure of each benchmark as it is reported: the mean of the repetitions
// when there are several, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only for a terminal, so that the figures read plainly in a log.
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto counter = run.counters.find("each");
            if (counter == run.counters.end()) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
                seconds[name] = counter->second.value;
                from_mean.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !from_mean.contains(name)) {
                seconds[name] = counter->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // One line: the figure, its floor and their ratio, and the ratio aimed at, if any.
    void print_ratio(const char* what, const std::string& measured, const std::string& floor,
                     const char* target = "") const
    {
        const auto m = seconds.find(measured);
        const auto f = seconds.find(floor);
        if (m == seconds.end() || f == seconds.end() || f->second <= 0) return;
        std::printf("%-34s %10.1f us   floor %10.1f us   ratio %.2f%s\n", what, m->second * 1e6, f->second * 1e6,
                    m->second / f->second, target);
    }

    std::map<std::string, double> seconds;
    std::set<std::string> from_mean;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TempDir dir;
    write_full_file();
    // The new file's pages go to the disk and every record is read once before anything
    // is timed, so that the first benchmark does not pay for the writing.
    ::sync();
    bare_rounds(1, full_count);
    benchmark::RegisterBenchmark("search_for_last", search_for_last)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("search_floor", search_floor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("viewer_drawing", viewer_drawing)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("viewer_floor", viewer_floor)->Unit(benchmark::kMicrosecond);
    // A sync waits for the disk, not for the processor: these four are timed by the clock.
    benchmark::RegisterBenchmark("save_with_sync", save_with_sync)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("save_floor", save_floor)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("first_record_with_sync", first_record_with_sync)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("first_record_floor", first_record_floor)->Unit(benchmark::kMicrosecond)->UseRealTime();
    std::printf("== file system of the timed files: %s\n\n", file_system_kind());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    reporter.print_ratio("search for the last of 32767", "search_for_last", "search_floor", " (target at most 1.05)");
    reporter.print_ratio("one viewer drawing of 20 places", "viewer_drawing", "viewer_floor", " (target at most 1.20)");
    reporter.print_ratio("a save, synced", "save_with_sync", "save_floor", " (floor: the same without a sync)");
    reporter.print_ratio("a first record, file and folder synced", "first_record_with_sync", "first_record_floor",
                         " (floor: the same without a sync)");
    return 0;
}
