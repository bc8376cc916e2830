// How long one drawing of the puzzle viewer takes on a file of 32,767 puzzles, beside the
// floor that its file steps set: twenty rounds of open, fstat, pread and close of one
// record, done by a bare loop. Prints both and their ratio.
//
// A visit of the viewer draws 101 times (the start window, then Down and Up fifty times
// each at the key wait); the time of a visit is divided among its drawings.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fake_terminal.h"
#include "screens/screens.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr int full_count = 32767;
constexpr int round_trips = 50;
constexpr int drawings_per_visit = 1 + 2 * round_trips;
constexpr int window_places = 20;
constexpr int window_start = 16384;

void write_full_file()
{
    std::string bytes;
    bytes.reserve(std::size_t{full_count} * 60);
    for (int n = 1; n <= full_count; ++n) bytes += record("CATEGORY " + std::to_string(n), "PUZZLE " + std::to_string(n));
    write_file("TORNAVEX.DAT", bytes);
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

benchmark::Counter per_drawing(double drawings)
{
    return benchmark::Counter(drawings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    bench.counters["per_drawing"] = per_drawing(drawings_per_visit);
}

void bare_file_steps(benchmark::State& bench)
{
    char bytes[60];
    for (auto _ : bench) {
        for (int n = window_start; n < window_start + window_places; ++n) {
            const int fd = ::open("TORNAVEX.DAT", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            struct stat status {};
            ::fstat(fd, &status);
            benchmark::DoNotOptimize(status.st_size);
            benchmark::DoNotOptimize(::pread(fd, bytes, sizeof bytes, off_t{n - 1} * 60));
            ::close(fd);
        }
    }
    bench.counters["per_drawing"] = per_drawing(1);
}

// Keeps the time per drawing of each benchmark as it is reported: the mean of the
// repetitions when there are several, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto counter = run.counters.find("per_drawing");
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
    benchmark::RegisterBenchmark("viewer_drawing", viewer_drawing)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_file_steps", bare_file_steps)->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto drawing = reporter.seconds.find("viewer_drawing");
    const auto floor = reporter.seconds.find("bare_file_steps");
    if (drawing != reporter.seconds.end() && floor != reporter.seconds.end() && floor->second > 0) {
        std::printf("one drawing: %.1f us; twenty bare file steps: %.1f us; ratio %.2f\n", drawing->second * 1e6,
                    floor->second * 1e6, drawing->second / floor->second);
    }
    return 0;
}
