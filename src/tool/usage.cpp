/*
 * Builds the help text from three constant tables of entry pairs. The accessors hand out views of
 * those tables, which live as long as the program, so a caller may keep them. usage_text walks the
 * same tables, so an entry added to one shows up in both places.
 */
#include "tool/usage.h"

#include "tool/tool_io.h"

namespace {

constexpr UsageEntry commands[] = {
    {"list [FIRST [LAST]]", "the puzzles numbered FIRST to LAST (all by default)"},
    {"find TEXT", "the puzzles whose category or puzzle contains TEXT"},
    {"export [FILE]", "every puzzle as CSV, to FILE or standard output"},
    {"import [--dry-run] FILE", "add puzzles from a CSV file; - reads standard input"},
    {"check", "what is wrong with TORNAVEX.DAT and CHAMP.DAT"},
    {"champions", "the champion list: rank, name and score"},
};

constexpr UsageEntry options[] = {
    {"-C DIR", "work on the files of DIR, not the current directory"},
    {"--dry-run", "import: report the outcome, and write nothing"},
    {"-h, --help", "show this text"},
    {"--version", "show the version of the program"},
};

constexpr UsageEntry exit_statuses[] = {
    {"0", "done, with nothing refused or found wrong"},
    {"1", "find matched nothing, check found a fault, import refused a line"},
    {"2", "a usage error, or a file that could not be read or written"},
};

// Each summary starts in the same column because the form is filled up with spaces to `width`. The
// width must be no less than the longest form: the subtraction is unsigned, and a longer form
// would ask for a huge run of spaces. "import [--dry-run] FILE" has 23 characters, so a width of
// 26 leaves three.
void append_entries(std::string& out, std::span<const UsageEntry> entries, std::size_t width)
{
    for (const UsageEntry& entry : entries) {
        out += "  ";
        out += entry.form;
        out.append(width - entry.form.size(), ' ');
        out += entry.summary;
        out += '\n';
    }
}

}  // namespace

std::span<const UsageEntry> usage_commands() { return commands; }
std::span<const UsageEntry> usage_options() { return options; }
std::span<const UsageEntry> usage_exit_statuses() { return exit_statuses; }

std::string usage_text()
{
    std::string out = "Usage: ";
    out += program_name;
    out += " [-C DIR] COMMAND [ARGUMENT...]\n       ";
    out += program_name;
    out += " --help | --version\n"
           "\n"
           "Works on TORNAVEX.DAT and CHAMP.DAT of the current directory.\n"
           "Text in and out is UTF-8; the files stay in code page 437.\n"
           "\n"
           "Commands:\n";
    append_entries(out, commands, 26);
    out += "\nOptions:\n";
    append_entries(out, options, 26);
    out += "\nExit status:\n";
    append_entries(out, exit_statuses, 3);
    return out;
}
