#include "frames/terminfo_abilities.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The places of the capabilities in a compiled entry: their order in the terminfo
// format, the same in every entry and every version of the format.
constexpr std::size_t generic_flag = 6;          // gn
constexpr std::size_t hardcopy_flag = 7;         // hc
constexpr std::size_t erase_in_background = 28;  // bce
constexpr std::size_t carriage_return = 2;       // cr
constexpr std::size_t scroll_region = 3;         // csr
constexpr std::size_t cursor_down = 11;          // cud1
constexpr std::size_t cursor_left = 14;          // cub1
constexpr std::size_t delete_line = 22;          // dl1
constexpr std::size_t insert_line = 53;          // il1
constexpr std::size_t delete_lines = 106;        // dl
constexpr std::size_t insert_lines = 110;        // il
constexpr std::size_t repeat_glyph = 121;        // rep

// The two formats of a compiled entry: numbers of 16 bits, and of 32 bits.
constexpr int magic_short_numbers = 0432;
constexpr int magic_long_numbers = 01036;

// The largest entry the terminfo library reads; the rest of a longer file is not read.
constexpr std::size_t largest_entry = 32768;

// The longest name the terminfo library takes.
constexpr std::size_t longest_name = 512;

// The database the terminfo library was built with, in its order of search, after the
// folders the environment names; and the one an empty member of TERMINFO_DIRS stands for:
// the library's own default folder, the first of them.
constexpr std::array<std::string_view, 3> system_folders = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
constexpr std::string_view default_folder = system_folders.front();

int little_endian_short(std::string_view bytes, std::size_t at)
{
    const auto low = static_cast<std::uint8_t>(bytes[at]);
    const auto high = static_cast<std::uint8_t>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// The value of a variable that the terminfo library takes from the environment: not in
// a program run with more privileges than its user's, where the user's environment
// could point it at a file of the user's own.
std::string_view environment(const char* name)
{
    const char* value = secure_getenv(name);
    return value ? value : "";
}

// The whole file, up to the largest entry; nothing when it cannot be opened or is no
// regular file, as for a missing one. The opening never waits: a FIFO would wait for a
// writer, and a terminal, read, for a key, before the editor has taken the terminal or
// set up its way out. Nor does it make a terminal the program's own.
std::optional<std::string> file_bytes(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    // Room for a common entry first, more only for a file that fills it.
    std::string bytes(4096, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size == largest_entry) break;
            bytes.resize(std::min(size * 2, largest_entry));
        }
        const ssize_t count = read(fd, bytes.data() + size, bytes.size() - size);
        if (count <= 0) break;
        size += static_cast<std::size_t>(count);
    }
    close(fd);
    bytes.resize(size);
    return bytes;
}

// Calls `look` with each folder the terminfo library searches, in its order, until it
// says it found what it looked for.
template <typename Look>
void for_each_folder(Look look)
{
    if (const std::string_view terminfo = environment("TERMINFO"); !terminfo.empty() && look(terminfo)) return;
    if (const std::string_view home = environment("HOME"); !home.empty() && look(std::string(home) + "/.terminfo"))
        return;
    std::string_view folders = environment("TERMINFO_DIRS");
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        if (look(folder.empty() ? default_folder : folder)) return;
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    for (const std::string_view folder : system_folders)
        if (look(folder)) return;
}

}  // namespace

std::optional<FrameAbilities> entry_abilities(std::string_view entry)
{
    constexpr std::size_t header_size = 12;
    if (entry.size() < header_size) return std::nullopt;
    const int magic = little_endian_short(entry, 0);
    const int name_size = little_endian_short(entry, 2);
    const int flag_count = little_endian_short(entry, 4);
    const int number_count = little_endian_short(entry, 6);
    const int string_count = little_endian_short(entry, 8);
    const int table_size = little_endian_short(entry, 10);
    if (magic != magic_short_numbers && magic != magic_long_numbers) return std::nullopt;
    if (name_size < 0 || flag_count < 0 || number_count < 0 || string_count < 0 || table_size < 0) return std::nullopt;
    const std::size_t number_size = magic == magic_long_numbers ? 4 : 2;
    const std::size_t flags_at = header_size + static_cast<std::size_t>(name_size);
    // The numbers start on an even byte.
    const std::size_t flags_end = flags_at + static_cast<std::size_t>(flag_count);
    const std::size_t numbers_at = flags_end + flags_end % 2;
    const std::size_t strings_at = numbers_at + static_cast<std::size_t>(number_count) * number_size;
    const std::size_t table_at = strings_at + static_cast<std::size_t>(string_count) * 2;
    if (table_at + static_cast<std::size_t>(table_size) > entry.size()) return std::nullopt;

    // A flag is on when its byte is 1: a cancelled one (-2), or any other value, is off.
    const auto flag = [&](std::size_t index) {
        return index < static_cast<std::size_t>(flag_count) && entry[flags_at + index] == 1;
    };
    // A string is there when it starts within the table and ends there with a NUL: an
    // offset of -1 is absent, -2 cancelled.
    const std::string_view table = entry.substr(table_at, static_cast<std::size_t>(table_size));
    const auto string_at = [&](std::size_t index) -> std::optional<std::string_view> {
        if (index >= static_cast<std::size_t>(string_count)) return std::nullopt;
        const int offset = little_endian_short(entry, strings_at + index * 2);
        if (offset < 0) return std::nullopt;
        const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
        if (end == std::string_view::npos) return std::nullopt;
        return table.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset));
    };
    const auto has_string = [&](std::size_t index) { return string_at(index).has_value(); };
    const auto string_is = [&](std::size_t index, std::string_view expected) { return string_at(index) == expected; };
    if (flag(generic_flag) || flag(hardcopy_flag)) return FrameAbilities{};
    FrameAbilities abilities;
    abilities.erase_in_background = flag(erase_in_background);
    abilities.repeat = has_string(repeat_glyph);
    abilities.scroll_region = has_string(scroll_region) && (has_string(insert_lines) || has_string(insert_line)) &&
                              (has_string(delete_lines) || has_string(delete_line));
    // The plain control bytes, where the entry gives them as the moves: the editor turns
    // off the terminal driver's output processing, so they reach the terminal as they are.
    abilities.control_moves =
        string_is(carriage_return, "\r") && string_is(cursor_down, "\n") && string_is(cursor_left, "\b");
    return abilities;
}

FrameAbilities terminfo_abilities(std::string_view term)
{
    // A name that could leave the folder of its first letter is no terminal's name.
    if (term.empty() || term.size() > longest_name || term == "." || term == ".." ||
        term.find_first_of("/:") != std::string_view::npos)
        return {};
    std::optional<FrameAbilities> found;
    for_each_folder([&](std::string_view folder) {
        std::string path{folder};
        path += '/';
        path += term.front();
        path += '/';
        path += term;
        if (const auto bytes = file_bytes(path)) found = entry_abilities(*bytes);
        return found.has_value();
    });
    return found.value_or(FrameAbilities{});
}
