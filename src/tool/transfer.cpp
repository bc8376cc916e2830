#include "tool/transfer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <span>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/puzzle_file.h"
#include "tool/csv.h"
#include "tool/import_plan.h"
#include "tool/puzzle_text.h"

namespace {

// The CSV text of an import. A regular file is read a piece at a time as its lines are
// judged, so that its text is never held whole: it reads as fast as the disk allows. Any
// other input (a pipe, a terminal) is read whole first, before the puzzle file is opened,
// so that a slow writer cannot keep the puzzle file open between its count and the
// import's records.
class ImportInput {
public:
    // The file, or standard input for "-".
    ImportInput(ToolIo& io, const std::string& name)
        : io_(io), standard_input_(name == "-"), shown_(standard_input_ ? "standard input" : name)
    {
        fd_ = standard_input_ ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            report_system_error(io, name, errno);
            return;
        }
        struct stat status {};
        if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
            reader_.emplace([this](std::span<char> bytes) { return read_piece(bytes); });
        } else if (read_whole()) {
            reader_.emplace(std::string_view(whole_));
        }
    }
    ~ImportInput()
    {
        if (fd_ >= 0 && !standard_input_) ::close(fd_);
    }
    // The reader's source points back here.
    ImportInput(const ImportInput&) = delete;
    ImportInput& operator=(const ImportInput&) = delete;

    // False once a message has been given: the input could not be opened, or a read
    // failed, so that the text read so far ended early.
    bool good() const { return reader_.has_value() && !failed_; }
    CsvReader& reader() { return *reader_; }
    // The input as messages name it.
    const std::string& shown() const { return shown_; }

private:
    // As much of the file as fills `bytes`, so that each piece but the last is whole.
    std::size_t read_piece(std::span<char> bytes)
    {
        std::size_t filled = 0;
        while (filled < bytes.size() && !failed_) {
            const ssize_t got = ::read(fd_, bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failed_ = report(errno);
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
        return filled;
    }

    // The whole of a stream: its text grows by doubling, once its room is full.
    bool read_whole()
    {
        std::size_t room = 65536;
        std::size_t filled = 0;
        whole_.resize(room);
        for (;;) {
            if (filled == whole_.size()) whole_.resize(filled + room);
            const ssize_t got = ::read(fd_, whole_.data() + filled, whole_.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return !report(errno);
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
            room = std::max<std::size_t>(65536, filled);
        }
        whole_.resize(filled);
        return true;
    }

    bool report(int error_number)
    {
        report_system_error(io_, shown_, error_number);
        return true;
    }

    ToolIo& io_;
    bool standard_input_;
    std::string shown_;
    int fd_ = -1;
    bool failed_ = false;
    std::string whole_;
    std::optional<CsvReader> reader_;
};

// Where an export's text goes: standard output, or a file, created or emptied when this is
// made. The text is handed over in runs as it is made, so that the text of a large file is
// never held whole.
class ExportOutput {
public:
    // Standard output for an empty name or "-".
    ExportOutput(ToolIo& io, const std::string& name) : io_(io), name_(name)
    {
        if (name.empty() || name == "-") return;
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) failed_ = report(errno);
    }
    ~ExportOutput()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    ExportOutput(const ExportOutput&) = delete;
    ExportOutput& operator=(const ExportOutput&) = delete;

    // False once a message has been given: nothing more is written then.
    bool good() const { return !failed_; }

    void write(std::string_view text)
    {
        if (failed_) return;
        if (fd_ < 0) {
            io_.out << text;
            return;
        }
        while (!text.empty()) {
            const ssize_t put = ::write(fd_, text.data(), text.size());
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                failed_ = report(errno);
                return;
            }
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    // Closes the file; true when all of the text went out.
    bool finish()
    {
        if (fd_ >= 0 && ::close(fd_) != 0 && !failed_) failed_ = report(errno);
        fd_ = -1;
        return !failed_;
    }

private:
    bool report(int error_number)
    {
        report_system_error(io_, name_, error_number);
        return true;
    }

    ToolIo& io_;
    const std::string& name_;
    int fd_ = -1;
    bool failed_ = false;
};

// The most bytes that a stored field of `width` bytes takes as a CSV field: a byte's glyph
// takes at most three bytes of UTF-8.
constexpr std::size_t longest_exported_field(std::size_t width) { return longest_csv_field(3 * width); }

// A stored field written at `out` as one CSV field of UTF-8 text, without its padding; gives
// the end of what was written. A field of printable ASCII alone (`ascii`), the usual kind,
// is already its own UTF-8 and goes straight from the record; any other is turned into
// glyphs in `scratch` first.
char* put_exported_field(char* out, std::string_view field, bool ascii, std::string& scratch)
{
    const std::string_view text = without_padding(field);
    if (ascii) return put_csv_field(out, text);
    scratch.clear();
    append_as_utf8(scratch, text);
    return put_csv_field(out, scratch);
}

// The import on the puzzle file, created when missing: counted, read, the input judged
// against it, and the accepted records appended; in a dry run nothing is written. None when
// the input could not be read to its end, and then nothing is added: the file is left as
// it was, and not left behind when the import made it.
std::optional<ImportPlan> import_into_file(ToolIo& io, ImportInput& input, bool existed, bool dry_run)
{
    ToolFailure on_failure{io, puzzle_file_name};
    PuzzleFile file = open_puzzle_file(on_failure);
    const AllPuzzles stored = read_all_records(file);
    ImportPlan plan = plan_import_lines(input.reader(), stored.records, stored.count);
    if (input.good() && !dry_run && plan.added > 0) {
        on_failure.restore_on_failure(puzzle_file_length(file), !existed);
        write_records(file, stored.count + 1, plan.new_records());
    }
    // The close syncs what was written: the records are on the disk before they are
    // reported added.
    close_puzzle_file(file);
    // An import that adds nothing leaves no file behind that it made.
    if (!existed && (plan.added == 0 || !input.good())) ::unlink(puzzle_file_name);
    if (!input.good()) return std::nullopt;
    return plan;
}

void report_import(ToolIo& io, const ImportPlan& plan, bool dry_run)
{
    for (const ImportRefusal& refusal : plan.refused)
        io.err << "line " << refusal.line << ": " << refusal.reason << '\n';
    io.err << (dry_run ? "would add " : "added ") << counted(plan.added, "puzzle") << ", refused "
           << counted(static_cast<std::int64_t>(plan.refused.size()), "line")
           << (dry_run ? " (a dry run: nothing was written)" : "") << '\n';
}

}  // namespace

int export_puzzles(ToolIo& io, const std::string& file_name)
{
    if (!data_file_exists(puzzle_file_name)) return report_missing(io, puzzle_file_name);
    ToolFailure on_failure{io, puzzle_file_name};
    const std::string records = read_all_puzzles(on_failure).records;
    ExportOutput output{io, file_name};
    // The lines are gathered in a run of about this many bytes before they are handed over:
    // few writes (each one also updates the file's times, which costs more than the
    // bytes), and a buffer that the processor's cache still holds.
    constexpr std::size_t run_size = 512 * 1024;
    std::string run;
    run.reserve(run_size);
    append_csv_record(run, {"category", "puzzle"});
    // Each line is put together in a buffer of its own, then added to the run whole: one
    // addition to the run a record rather than one a field and separator.
    constexpr std::size_t longest_line =
        longest_exported_field(category_width) + 1 + longest_exported_field(puzzle_width) + 2;
    std::array<char, longest_line> line;
    std::string scratch;
    for (std::size_t at = 0; at < records.size() && output.good(); at += puzzle_record_size) {
        // The record as append_csv_record writes one: the fields, a comma between, CRLF.
        const std::string_view record = std::string_view(records).substr(at, puzzle_record_size);
        // The padding is printable ASCII too, so one look at the whole record does for both
        // fields.
        const std::span<const char, puzzle_record_size> whole_record(record.data(), puzzle_record_size);
        const bool ascii = is_printable_ascii_record(whole_record);
        char* end = put_exported_field(line.data(), record.substr(0, category_width), ascii, scratch);
        *end++ = ',';
        end = put_exported_field(end, record.substr(category_width), ascii, scratch);
        *end++ = '\r';
        *end++ = '\n';
        run.append(line.data(), end);
        if (run.size() >= run_size - longest_line) {
            output.write(run);
            run.clear();
        }
    }
    output.write(run);
    return output.finish() ? exit_done : exit_trouble;
}

int import_puzzles(ToolIo& io, const std::string& input_name, bool dry_run)
{
    ImportInput input{io, input_name};
    if (!input.good()) return exit_trouble;
    // A wrong header stops the import before the puzzle file is opened, or created.
    const std::string header_error = read_import_header(input.reader());
    if (!input.good()) return exit_trouble;
    if (!header_error.empty()) {
        io.err << program_name << ": " << input.shown() << ": " << header_error << '\n';
        return exit_trouble;
    }
    const bool existed = data_file_exists(puzzle_file_name);
    std::optional<ImportPlan> plan;
    if (existed || !dry_run) {
        plan = import_into_file(io, input, existed, dry_run);
    } else {
        plan = plan_import_lines(input.reader(), {}, 0);
        if (!input.good()) plan.reset();
    }
    if (!plan) return exit_trouble;
    report_import(io, *plan, dry_run);
    return plan->refused.empty() ? exit_done : exit_found_wanting;
}
