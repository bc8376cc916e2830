#include "tool/commands.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/champion_file.h"
#include "data/cp437.h"
#include "data/puzzle_file.h"
#include "data/text.h"
#include "tool/check.h"
#include "tool/csv.h"
#include "tool/import_plan.h"
#include "tool/puzzle_text.h"

namespace {

constexpr std::string_view program_name = "tornavex-puzzles";

// Records go to the disk in runs of this many: few calls for a large import, and more
// than one for a failure in the middle to show in the tests.
constexpr std::int32_t records_per_write = 1024;

bool file_exists(const char* name)
{
    struct stat status {};
    return ::stat(name, &status) == 0;
}

int report_system_error(ToolIo& io, std::string_view name, int error_number)
{
    io.err << program_name << ": " << name << ": " << std::strerror(error_number) << '\n';
    return exit_trouble;
}

// The list, the search and the export never create the puzzle file: only an import does.
int report_missing(ToolIo& io, std::string_view name) { return report_system_error(io, name, ENOENT); }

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

std::string counted(std::int64_t n, std::string_view thing)
{
    return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

std::size_t digits_of(std::int64_t number) { return std::to_string(std::max<std::int64_t>(number, 1)).size(); }

// "  12  ANIMALS               A FISH": the number right-aligned to the widest number, the
// category at its full width, the puzzle; the padding at the end of the line dropped.
void append_listing_line(std::string& out, std::int32_t number, std::size_t width, std::string_view record)
{
    const std::string shown_number = std::to_string(number);
    const std::size_t start = out.size();
    out.append(width - std::min(width, shown_number.size()), ' ');
    out += shown_number;
    out += "  ";
    out += cp437_to_utf8(record.substr(0, category_width));
    out += "  ";
    out += shown_field(record.substr(category_width));
    const std::size_t last = out.find_last_not_of(' ');
    out.resize(std::max(start, last + 1));
    out += '\n';
}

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

// All the whole records of the open file and the count; a short last record, which the
// count takes in, reads with NUL bytes as the editor reads it.
std::string read_all_puzzles(PuzzleFile& file, std::int16_t count)
{
    if (count == 0) return {};
    return file.records().read_run(1, count, std::source_location::current());
}

struct StoredPuzzles {
    std::int16_t count = 0;
    std::string records;
};

// One task on the puzzle file: open, count, read every record, close.
StoredPuzzles read_stored_puzzles(ToolIo& io)
{
    ToolFailure on_failure{io, puzzle_file_name};
    PuzzleFile file = open_puzzle_file(on_failure);
    StoredPuzzles stored;
    stored.count = count_records(file);
    stored.records = read_all_puzzles(file, stored.count);
    close_puzzle_file(file);
    return stored;
}

}  // namespace

void ToolIo::end_program(int status)
{
    out.flush();
    err.flush();
    std::exit(status);
}

void ToolFailure::restore_on_failure(off_t length, bool created)
{
    restore_ = true;
    length_ = length;
    created_ = created;
}

void ToolFailure::fail(std::string_view message, std::source_location)
{
    const int error_number = errno;
    // The data layer closed the file before it reported the failure.
    if (restore_ && created_) ::unlink(file_name_.c_str());
    if (restore_ && !created_) ::truncate(file_name_.c_str(), length_);
    io_.err << program_name << ": " << file_name_ << ": " << message;
    // The messages of a refused system call; the others ("Bad record number", "Too many
    // puzzles") are the data layer's own findings.
    const bool from_system = message == "Disk full" || message == "Permission denied" ||
                             message == "Too many files" || message == "Path/File access error";
    if (from_system && error_number != 0) io_.err << " (" << std::strerror(error_number) << ")";
    io_.err << '\n';
    io_.end_program(exit_trouble);
    std::abort();  // end_program never comes back; the call is virtual, so say so here too
}

std::string folded_case(std::string_view bytes)
{
    std::string folded = upper_case(bytes);
    for (char& c : folded) {
        switch (static_cast<unsigned char>(c)) {
        case 0x87: c = '\x80'; break;  // ç Ç
        case 0x81: c = '\x9A'; break;  // ü Ü
        case 0x82: c = '\x90'; break;  // é É
        case 0x84: c = '\x8E'; break;  // ä Ä
        case 0x86: c = '\x8F'; break;  // å Å
        case 0x91: c = '\x92'; break;  // æ Æ
        case 0x94: c = '\x99'; break;  // ö Ö
        case 0xA4: c = '\xA5'; break;  // ñ Ñ
        default: break;
        }
    }
    return folded;
}

int list_puzzles(ToolIo& io, std::optional<std::int32_t> first, std::optional<std::int32_t> last)
{
    if (!file_exists(puzzle_file_name)) return report_missing(io, puzzle_file_name);
    ToolFailure on_failure{io, puzzle_file_name};
    std::string records;
    std::int16_t count = 0;
    const std::int32_t from = first.value_or(1);
    std::int32_t to = 0;
    {
        PuzzleFile file = open_puzzle_file(on_failure);
        count = count_records(file);
        to = std::min<std::int32_t>(last.value_or(count), count);
        if (from <= to) records = file.records().read_run(from, to - from + 1, std::source_location::current());
        close_puzzle_file(file);
    }
    std::string out;
    const std::size_t width = digits_of(count);
    for (std::int32_t n = from; n <= to; ++n) {
        const auto at = static_cast<std::size_t>(n - from) * puzzle_record_size;
        append_listing_line(out, n, width, std::string_view(records).substr(at, puzzle_record_size));
    }
    io.out << out;
    return exit_done;
}

int find_puzzles(ToolIo& io, std::string_view text)
{
    TypedText typed;
    read_typed_text(text, "text", typed);
    if (!typed.refusal.empty()) {
        io.err << program_name << ": " << typed.refusal << ", so no puzzle holds it\n";
        return exit_found_wanting;
    }
    if (!file_exists(puzzle_file_name)) return report_missing(io, puzzle_file_name);
    const auto [count, records] = read_stored_puzzles(io);
    const std::string wanted = folded_case(typed.bytes);
    const auto holds = [&](std::string_view field) {
        return folded_case(without_padding(field)).find(wanted) != std::string::npos;
    };
    std::string out;
    const std::size_t width = digits_of(count);
    for (std::int32_t n = 1; n <= count; ++n) {
        const std::string_view record =
            std::string_view(records).substr(static_cast<std::size_t>(n - 1) * puzzle_record_size, puzzle_record_size);
        if (holds(record.substr(0, category_width)) || holds(record.substr(category_width)))
            append_listing_line(out, n, width, record);
    }
    io.out << out;
    return out.empty() ? exit_found_wanting : exit_done;
}

int export_puzzles(ToolIo& io, const std::string& file_name)
{
    if (!file_exists(puzzle_file_name)) return report_missing(io, puzzle_file_name);
    const auto [count, records] = read_stored_puzzles(io);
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
    const std::string input_shown = input_name == "-" ? "standard input" : input_name;
    // A wrong header stops the import before the puzzle file is opened, or created.
    const std::string header_error = read_import_header(input.reader());
    if (!input.good()) return exit_trouble;
    if (!header_error.empty()) {
        io.err << program_name << ": " << input_shown << ": " << header_error << '\n';
        return exit_trouble;
    }

    const bool existed = file_exists(puzzle_file_name);
    ToolFailure on_failure{io, puzzle_file_name};
    ImportPlan plan;
    if (!existed && dry_run) {
        plan = plan_import_lines(input.reader(), {}, 0);
        if (!input.good()) return exit_trouble;
    } else {
        PuzzleFile file = open_puzzle_file(on_failure);
        const std::int16_t count = count_records(file);
        plan = plan_import_lines(input.reader(), read_all_puzzles(file, count), count);
        if (!input.good()) {
            // An input that could not be read to its end adds nothing: the puzzle file is
            // left as it was, and not left behind when the import made it.
            close_puzzle_file(file);
            if (!existed) ::unlink(puzzle_file_name);
            return exit_trouble;
        }
        if (!dry_run && plan.added > 0) {
            on_failure.restore_on_failure(file.records().length(std::source_location::current()), !existed);
            const std::string_view records = plan.new_records();
            for (std::int32_t i = 0; i < plan.added; i += records_per_write) {
                const auto run = static_cast<std::size_t>(std::min(records_per_write, plan.added - i));
                // A short write sets no error number: the failure's reason is then none
                // rather than one left over from an earlier call.
                errno = 0;
                file.records().write_run(count + 1 + i,
                                         records.substr(static_cast<std::size_t>(i) * puzzle_record_size,
                                                        run * puzzle_record_size),
                                         std::source_location::current());
            }
            // The records are on the disk before they are reported added.
            errno = 0;
            file.records().sync(std::source_location::current());
        }
        close_puzzle_file(file);
        // An import that adds nothing leaves no file behind that it made.
        if (!existed && plan.added == 0 && !dry_run) ::unlink(puzzle_file_name);
    }
    for (const ImportRefusal& refusal : plan.refused)
        io.err << "line " << refusal.line << ": " << refusal.reason << '\n';
    io.err << (dry_run ? "would add " : "added ") << counted(plan.added, "puzzle") << ", refused "
           << counted(static_cast<std::int64_t>(plan.refused.size()), "line")
           << (dry_run ? " (a dry run: nothing was written)" : "") << '\n';
    return plan.refused.empty() ? exit_done : exit_found_wanting;
}

int check_files(ToolIo& io)
{
    if (!file_exists(puzzle_file_name)) return report_missing(io, puzzle_file_name);
    std::string puzzle_bytes;
    {
        ToolFailure on_failure{io, puzzle_file_name};
        PuzzleFile file = open_puzzle_file(on_failure);
        const auto length = static_cast<std::size_t>(file.records().length(std::source_location::current()));
        const auto records = static_cast<std::int32_t>((length + puzzle_record_size - 1) / puzzle_record_size);
        if (records > 0) puzzle_bytes = file.records().read_run(1, records, std::source_location::current());
        puzzle_bytes.resize(length);
        close_puzzle_file(file);
    }
    std::string champion_bytes;
    const bool champions_exist = file_exists(champion_file_name);
    if (champions_exist) {
        ToolFailure on_failure{io, champion_file_name};
        ChampionFile file = open_champion_file(on_failure);
        const auto length = static_cast<std::size_t>(file.records().length(std::source_location::current()));
        const auto records = static_cast<std::int32_t>((length + champion_record_size - 1) / champion_record_size);
        if (records > 0) champion_bytes = file.records().read_run(1, records, std::source_location::current());
        champion_bytes.resize(length);
        close_champion_file(file);
    }

    bool sound = true;
    const auto report = [&](std::string_view name, const std::vector<std::string>& findings, std::int64_t records) {
        for (const std::string& finding : findings) io.out << name << ": " << finding << '\n';
        if (findings.empty()) io.out << name << ": nothing wrong (" << counted(records, "record") << ")\n";
        sound = sound && findings.empty();
    };
    report(puzzle_file_name, check_puzzle_bytes(puzzle_bytes),
           static_cast<std::int64_t>(puzzle_bytes.size() / puzzle_record_size));
    if (champions_exist) {
        report(champion_file_name, check_champion_bytes(champion_bytes),
               static_cast<std::int64_t>(champion_bytes.size() / champion_record_size));
    } else {
        report(champion_file_name, {"missing; the editor's Clear top ten writes it"}, 0);
    }
    return sound ? exit_done : exit_found_wanting;
}

int show_champions(ToolIo& io)
{
    if (!file_exists(champion_file_name)) return report_missing(io, champion_file_name);
    std::string records;
    {
        ToolFailure on_failure{io, champion_file_name};
        ChampionFile file = open_champion_file(on_failure);
        const auto whole = static_cast<std::int32_t>(file.records().length(std::source_location::current()) / champion_record_size);
        if (whole > 0) records = file.records().read_run(1, whole, std::source_location::current());
        close_champion_file(file);
    }
    // "  1  PLAYER 1                   0": rank, the name at its full width, the score
    // right-aligned as stored.
    const std::size_t count = records.size() / champion_record_size;
    const std::size_t width = digits_of(static_cast<std::int64_t>(count));
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view record = std::string_view(records).substr(i * champion_record_size, champion_record_size);
        const std::string rank = std::to_string(i + 1);
        out.append(width - rank.size(), ' ');
        out += rank + "  " + cp437_to_utf8(record.substr(0, name_width)) + "  " +
               cp437_to_utf8(record.substr(name_width));
        out += '\n';
    }
    io.out << out;
    return exit_done;
}
