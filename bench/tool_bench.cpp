// Timings of tornavex-puzzles' import and export of a full file of 32,767 puzzles, each
// beside a floor measured in the same run: the same bytes read and written with bare
// read and write calls, and nothing else.
//
// - import into an empty directory, against reading the CSV and writing the 1,966,020
//   bytes of TORNAVEX.DAT that it makes; the import syncs its records to the disk before
//   it reports them, so the floor syncs too. The same pair without the sync (the tool's
//   sync replaced through the file-call seam) shows the tool's own work apart from the disk.
// - export, against reading TORNAVEX.DAT and writing the CSV bytes that the export makes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "data/record_file.h"
#include "support/temp_dir.h"
#include "tool/tool_io.h"
#include "tool/transfer.h"

namespace {

constexpr int full_count = 32767;

class QuietIo : public ToolIo {
public:
    QuietIo() : ToolIo(sink_, sink_) {}
    void clear() { sink_.str({}); }

private:
    std::ostringstream sink_;
};

std::string whole_file(const char* name)
{
    std::string bytes(std::size_t{4} << 20, '\0');
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
}

// What the floor does: one file read whole into a buffer of its own, as any program that
// reads it must, and another written whole.
void bare_copy(const char* from, std::size_t from_size, const char* to, const std::string& bytes, bool sync)
{
    std::string buffer(from_size, '\0');
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    std::size_t got = 0;
    while (got < from_size) {
        const ssize_t n = ::read(in, buffer.data() + got, buffer.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(in);
    benchmark::DoNotOptimize(buffer.data());
    const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(::write(out, bytes.data(), bytes.size()));
    if (sync) ::fsync(out);
    ::close(out);
}

struct Files {
    std::string puzzle_file;  // TORNAVEX.DAT of 32,767 puzzles
    std::string csv;          // its export
};

Files* files = nullptr;

void import_full(benchmark::State& bench, bool sync)
{
    write_file("in.csv", files->csv);
    QuietIo io;
    if (!sync) file_calls().sync = [](int) { return 0; };
    for (auto _ : bench) {
        ::unlink("TORNAVEX.DAT");
        io.clear();
        benchmark::DoNotOptimize(import_puzzles(io, "in.csv", false));
    }
    file_calls() = real_file_calls();
    if (file_bytes("TORNAVEX.DAT") != files->puzzle_file) bench.SkipWithError("the import made other bytes");
}

void import_floor(benchmark::State& bench, bool sync)
{
    write_file("in.csv", files->csv);
    for (auto _ : bench) {
        ::unlink("TORNAVEX.DAT");
        bare_copy("in.csv", files->csv.size(), "TORNAVEX.DAT", files->puzzle_file, sync);
    }
}

void export_full(benchmark::State& bench)
{
    write_file("TORNAVEX.DAT", files->puzzle_file);
    QuietIo io;
    for (auto _ : bench) benchmark::DoNotOptimize(export_puzzles(io, "out.csv"));
    if (file_bytes("out.csv") != files->csv) bench.SkipWithError("the export made other bytes");
}

void export_floor(benchmark::State& bench)
{
    write_file("TORNAVEX.DAT", files->puzzle_file);
    for (auto _ : bench) bare_copy("TORNAVEX.DAT", files->puzzle_file.size(), "out.csv", files->csv, false);
}

// Keeps the mean of each benchmark's repetitions (or its one run) to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const double seconds = run.GetAdjustedRealTime() / 1e3;  // the unit is milliseconds
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
                mean_[name] = seconds;
            } else if (run.run_type == Run::RT_Iteration) {
                single_[name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratio(const char* what, const std::string& measured, const std::string& floor) const
    {
        const double m = figure(measured);
        const double f = figure(floor);
        if (m <= 0 || f <= 0) return;
        std::printf("%-40s %8.2f ms   floor %8.2f ms   ratio %.2f (aim: at most 3)\n", what, m * 1e3, f * 1e3, m / f);
    }

private:
    double figure(const std::string& name) const
    {
        if (const auto found = mean_.find(name); found != mean_.end()) return found->second;
        if (const auto found = single_.find(name); found != single_.end()) return found->second;
        return 0;
    }

    std::map<std::string, double> mean_, single_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TempDir dir;
    Files made;
    for (int n = 1; n <= full_count; ++n)
        made.puzzle_file += record("CATEGORY " + std::to_string(n), "PUZZLE, \"NUMBER\" " + std::to_string(n));
    write_file("TORNAVEX.DAT", made.puzzle_file);
    {
        QuietIo io;
        export_puzzles(io, "made.csv");
    }
    made.csv = whole_file("made.csv");
    files = &made;

    benchmark::RegisterBenchmark("import", import_full, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("import_floor", import_floor, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("import_unsynced", import_full, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("import_unsynced_floor", import_floor, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("export", export_full)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("export_floor", export_floor)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    reporter.print_ratio("import of 32767 puzzles, synced", "import", "import_floor");
    reporter.print_ratio("import of 32767 puzzles, without the sync", "import_unsynced", "import_unsynced_floor");
    reporter.print_ratio("export of 32767 puzzles", "export", "export_floor");
    return 0;
}
