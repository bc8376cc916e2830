// tornavex-puzzles: the command-line companion of the editor, for bulk work on the puzzle
// file. The command line is read by CLI11; the usage text is the tool's own, the same for
// --help and for every usage error.

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "tool/listing.h"
#include "tool/tool_io.h"
#include "tool/transfer.h"
#include "tool/usage.h"

namespace {

int usage_error(std::string_view what)
{
    std::cerr << program_name << ": " << what << "\n\n" << usage_text();
    return exit_trouble;
}

int run(int argc, char** argv)
{
    CLI::App app{"", std::string(program_name)};
    // Help is the tool's own usage text, for the program and for each command alike.
    app.set_help_flag();
    bool help = false;
    bool version = false;
    std::string directory;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    app.add_option("-C", directory);
    app.require_subcommand(0, 1);

    std::optional<std::int32_t> first;
    std::optional<std::int32_t> last;
    std::string text;
    std::string file;
    bool dry_run = false;
    CLI::App* list = app.add_subcommand("list");
    list->add_option("FIRST", first)->check(CLI::Range(1, 32767));
    list->add_option("LAST", last)->check(CLI::Range(1, 32767));
    CLI::App* find = app.add_subcommand("find");
    find->add_option("TEXT", text)->required();
    CLI::App* export_command = app.add_subcommand("export");
    export_command->add_option("FILE", file);
    CLI::App* import = app.add_subcommand("import");
    import->add_flag("--dry-run", dry_run);
    import->add_option("FILE", file)->required();
    CLI::App* check = app.add_subcommand("check");
    CLI::App* champions = app.add_subcommand("champions");
    for (CLI::App* command : app.get_subcommands({})) command->add_flag("-h,--help", help);

    // CLI11 reports a usage error only by throwing; this is the one place that catches it.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return usage_error(error.what());
    }
    if (help) {
        std::cout << usage_text();
        return exit_done;
    }
    if (version) {
        std::cout << program_name << " " << TORNAVEX_VERSION << '\n';
        return exit_done;
    }
    if (app.get_subcommands().empty()) return usage_error("a command is missing");
    if (first && last && *last < *first) return usage_error("LAST comes before FIRST");
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
        std::cerr << program_name << ": " << directory << ": " << std::strerror(errno) << '\n';
        return exit_trouble;
    }

    ToolIo io{std::cout, std::cerr};
    if (list->parsed()) return list_puzzles(io, first, last);
    if (find->parsed()) return find_puzzles(io, text);
    if (export_command->parsed()) return export_puzzles(io, file);
    if (import->parsed()) return import_puzzles(io, file, dry_run);
    if (check->parsed()) return check_files(io);
    if (champions->parsed()) return show_champions(io);
    return usage_error("a command is missing");
}

}  // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const int status = run(argc, argv);
    // Data that could not be written (a full disk, a closed pipe) is a failure too.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << program_name << ": standard output: " << std::strerror(errno) << '\n';
        return exit_trouble;
    }
    return status;
}
