#include "frames/terminfo_abilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <curses.h>
#include <term.h>

#include "support/temp_dir.h"

// The terminfo library drops its copy of a search folder from the environment when the
// environment changes, as these tests change it, without freeing it: its leak, not the
// editor's, which never calls the library.
extern "C" const char* __lsan_default_suppressions() { return "leak:_nc_first_db\n"; }

namespace {

// What the system's terminfo library gives for the same name, read as the editor once
// read it: the reference the editor's own reader is held to.
FrameAbilities library_abilities(const std::string& term)
{
    const auto has_string = [](const char* name) {
        const char* value = tigetstr(name);
        return value != nullptr && value != reinterpret_cast<const char*>(-1);
    };
    int status = 0;
    const bool set_up = setupterm(term.c_str(), STDOUT_FILENO, &status) == OK;
    const auto string_is = [&](const char* name, std::string_view expected) {
        return has_string(name) && std::string_view(tigetstr(name)) == expected;
    };
    FrameAbilities abilities;
    if (set_up) {
        abilities.erase_in_background = tigetflag("bce") > 0;
        abilities.repeat = has_string("rep");
        abilities.scroll_region =
            has_string("csr") && (has_string("il") || has_string("il1")) && (has_string("dl") || has_string("dl1"));
        abilities.control_moves = string_is("cr", "\r") && string_is("cud1", "\n") && string_is("cub1", "\b");
    }
    // The library keeps an entry it refused as the current one too.
    if (cur_term) del_curterm(cur_term);
    return abilities;
}

std::string describe(const FrameAbilities& abilities)
{
    return std::string("bce ") + (abilities.erase_in_background ? "yes" : "no") + ", rep " +
           (abilities.repeat ? "yes" : "no") + ", scroll region " + (abilities.scroll_region ? "yes" : "no") +
           ", control moves " + (abilities.control_moves ? "yes" : "no");
}

// An environment variable set or removed for a test's length, put back afterwards.
class Environment {
public:
    Environment(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A compiled entry made by hand: the flags' bytes, the string offsets (-1 absent, -2
// cancelled) into the table, and the format's magic number.
struct Entry {
    std::vector<std::int8_t> flags;
    std::vector<std::int16_t> strings;
    std::string table{"x\0", 2};
    std::string names = "probe|a terminal made by hand";
    int magic = 0432;
    int number_count = 3;
};

void put_short(std::string& out, int value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

std::string compiled(const Entry& entry)
{
    std::string out;
    put_short(out, entry.magic);
    put_short(out, static_cast<int>(entry.names.size() + 1));
    put_short(out, static_cast<int>(entry.flags.size()));
    put_short(out, entry.number_count);
    put_short(out, static_cast<int>(entry.strings.size()));
    put_short(out, static_cast<int>(entry.table.size()));
    out += entry.names;
    out += '\0';
    for (const std::int8_t flag : entry.flags) out += static_cast<char>(flag);
    if (out.size() % 2) out += '\0';
    const std::size_t number_size = entry.magic == 01036 ? 4 : 2;
    out.append(static_cast<std::size_t>(entry.number_count) * number_size, '\xff');
    for (const std::int16_t offset : entry.strings) put_short(out, offset);
    out += entry.table;
    return out;
}

void install(const std::filesystem::path& folder, const std::string& name, const std::string& bytes)
{
    const std::filesystem::path leaf = folder / name.substr(0, 1);
    std::filesystem::create_directories(leaf);
    std::ofstream(leaf / name, std::ios::binary) << bytes;
}

// The offsets of an entry whose strings are all absent but those given, set to offset 0.
std::vector<std::int16_t> strings_with(std::initializer_list<std::size_t> present, std::size_t count = 130)
{
    std::vector<std::int16_t> strings(count, -1);
    for (const std::size_t index : present) strings[index] = 0;
    return strings;
}

std::vector<std::int8_t> flags_with(std::initializer_list<std::pair<std::size_t, std::int8_t>> set)
{
    std::vector<std::int8_t> flags(30, 0);
    for (const auto& [index, value] : set) flags[index] = value;
    return flags;
}

// The places of the capabilities in the format's order.
constexpr std::size_t gn = 6, hc = 7, bce = 28;
constexpr std::size_t cr = 2, csr = 3, cud1 = 11, cub1 = 14, dl1 = 22, il1 = 53, dl = 106, il = 110, rep = 121;

}  // namespace

TEST(TerminfoAbilities, EveryEntryOfTheSystemReadsAsTheTerminfoLibraryReadsIt)
{
    TempDir home;
    const Environment no_terminfo{"TERMINFO", nullptr};
    const Environment no_dirs{"TERMINFO_DIRS", nullptr};
    const Environment bare_home{"HOME", home.path().c_str()};
    int entries = 0;
    for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code missing;
        for (const auto& file : std::filesystem::recursive_directory_iterator(folder, missing)) {
            if (!file.is_regular_file()) continue;
            const std::string name = file.path().filename().string();
            SCOPED_TRACE(name);
            EXPECT_EQ(describe(terminfo_abilities(name)), describe(library_abilities(name)));
            ++entries;
        }
    }
    // The common entries that the frames depend on are among them.
    EXPECT_GT(entries, 0);
    EXPECT_EQ(describe(terminfo_abilities("xterm-256color")), "bce yes, rep yes, scroll region yes, control moves yes");
    EXPECT_EQ(describe(terminfo_abilities("screen")), "bce no, rep no, scroll region yes, control moves yes");
}

TEST(TerminfoAbilities, EntriesMadeByHandReadAsTheTerminfoLibraryReadsThem)
{
    struct Case {
        const char* name;
        Entry entry;
    };
    const auto with = [](std::vector<std::int8_t> flags, std::vector<std::int16_t> strings) {
        Entry entry;
        entry.flags = std::move(flags);
        entry.strings = std::move(strings);
        return entry;
    };
    Entry long_numbers = with(flags_with({{bce, 1}}), strings_with({rep}));
    long_numbers.magic = 01036;
    Entry odd_names = with(flags_with({{bce, 1}}), strings_with({csr, il, dl}));
    odd_names.names = "odd";
    odd_names.flags.resize(29);
    Entry past_table = with(flags_with({}), strings_with({}));
    past_table.strings[rep] = 2;  // the end of a table of two bytes
    Entry beyond_table = with(flags_with({}), strings_with({}));
    beyond_table.strings[rep] = 3;
    Entry unterminated = with(flags_with({}), strings_with({csr, il, dl, rep}));
    unterminated.table = "x";
    Entry in_second_string = with(flags_with({}), strings_with({csr, il, dl}));
    in_second_string.table = std::string("ab\0c", 4);
    in_second_string.strings[rep] = 3;  // the "c" after the NUL has none of its own
    Entry short_lists = with({0, 0, 0}, {-1, -1});
    // CR, LF and BS as the moves, and the same with another move back.
    Entry control_moves = with(flags_with({}), strings_with({}));
    control_moves.table = std::string("\r\0\n\0\b\0\x1b[D\0", 10);
    control_moves.strings[cr] = 0;
    control_moves.strings[cud1] = 2;
    control_moves.strings[cub1] = 4;
    Entry other_move_back = control_moves;
    other_move_back.strings[cub1] = 6;
    Entry bad_magic = with(flags_with({{bce, 1}}), strings_with({rep}));
    bad_magic.magic = 0433;
    const Case cases[] = {
        {"everything", with(flags_with({{bce, 1}}), strings_with({csr, il, dl, rep}))},
        {"one-line moves", with(flags_with({{bce, 1}}), strings_with({csr, il1, dl1}))},
        {"no deletion", with(flags_with({}), strings_with({csr, il, il1}))},
        {"no region", with(flags_with({}), strings_with({il, dl}))},
        {"cancelled", with(flags_with({{bce, -2}}), [] {
             auto strings = strings_with({csr, il, dl});
             strings[rep] = -2;
             strings[dl] = -2;
             return strings;
         }())},
        {"generic", with(flags_with({{gn, 1}, {bce, 1}}), strings_with({rep}))},
        {"generic cancelled", with(flags_with({{gn, -2}, {bce, 1}}), strings_with({rep}))},
        {"hardcopy", with(flags_with({{hc, 1}, {bce, 1}}), strings_with({csr, il, dl}))},
        {"hardcopy cancelled", with(flags_with({{hc, -2}, {bce, 1}}), strings_with({csr, il, dl}))},
        {"flag of two", with(flags_with({{bce, 2}}), strings_with({}))},
        {"generic of two", with(flags_with({{gn, 2}, {bce, 1}}), strings_with({rep}))},
        {"unterminated", unterminated},
        {"in second string", in_second_string},
        {"long numbers", long_numbers},
        {"odd names", odd_names},
        {"past table", past_table},
        {"beyond table", beyond_table},
        {"short lists", short_lists},
        {"control moves", control_moves},
        {"other move back", other_move_back},
        {"bad magic", bad_magic},
    };
    TempDir place;
    const Environment terminfo{"TERMINFO", place.path().c_str()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("probe-") + c.name;
        install(place.path(), name, compiled(c.entry));
        EXPECT_EQ(describe(terminfo_abilities(name)), describe(library_abilities(name)));
    }
    EXPECT_TRUE(terminfo_abilities("probe-control moves").control_moves);
    EXPECT_FALSE(terminfo_abilities("probe-other move back").control_moves);
    // Bytes that are no entry at all: a header cut short, a table past the file's end.
    EXPECT_FALSE(entry_abilities("\x1a\x01\x02"));
    const std::string whole = compiled(with(flags_with({{bce, 1}}), strings_with({rep})));
    EXPECT_TRUE(entry_abilities(whole));
    EXPECT_FALSE(entry_abilities(std::string_view(whole).substr(0, whole.size() - 1)));
}

TEST(TerminfoAbilities, TheEntryIsFoundWhereTheTerminfoLibraryFindsIt)
{
    // The same name in every folder, with other abilities in each, so the abilities tell
    // which folder's entry was read.
    TempDir place;
    const std::filesystem::path own = place.path() / "own", home = place.path() / "home", first = place.path() / "first",
                                second = place.path() / "second";
    install(own, "probe", compiled(Entry{flags_with({{bce, 1}}), strings_with({})}));
    install(home / ".terminfo", "probe", compiled(Entry{flags_with({}), strings_with({rep})}));
    install(first, "probe", compiled(Entry{flags_with({}), strings_with({csr, il, dl})}));
    install(second, "probe", compiled(Entry{flags_with({{bce, 1}}), strings_with({rep})}));
    install(second, "second-only", compiled(Entry{flags_with({{bce, 1}}), strings_with({csr, il1, dl1})}));
    std::filesystem::create_directories(place.path() / "empty");
    // A broken entry where the search starts: the search goes on past it.
    install(own, "broken", "\x1a\x01");
    install(second, "broken", compiled(Entry{flags_with({}), strings_with({rep})}));

    struct Case {
        const char* terminfo;
        const char* home;
        const char* dirs;
        const char* term;
    };
    const std::string own_s = own.string(), home_s = home.string(), first_s = first.string(),
                      second_s = second.string(), both = first_s + ":" + second_s, empty_member = ":" + second_s,
                      bare_home = (place.path() / "empty").string();
    const Case cases[] = {
        {own_s.c_str(), home_s.c_str(), both.c_str(), "probe"},
        {nullptr, home_s.c_str(), both.c_str(), "probe"},
        {"", home_s.c_str(), both.c_str(), "probe"},
        {nullptr, bare_home.c_str(), both.c_str(), "probe"},
        {nullptr, bare_home.c_str(), both.c_str(), "second-only"},
        {nullptr, bare_home.c_str(), empty_member.c_str(), "probe"},
        {nullptr, bare_home.c_str(), empty_member.c_str(), "xterm-256color"},
        {own_s.c_str(), bare_home.c_str(), second_s.c_str(), "broken"},
        {nullptr, bare_home.c_str(), nullptr, "screen"},
        {nullptr, bare_home.c_str(), nullptr, "no-such-terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " TERMINFO=" + (c.terminfo ? c.terminfo : "(unset)") +
                     " HOME=" + c.home + " TERMINFO_DIRS=" + (c.dirs ? c.dirs : "(unset)"));
        const Environment terminfo{"TERMINFO", c.terminfo};
        const Environment home_folder{"HOME", c.home};
        const Environment dirs{"TERMINFO_DIRS", c.dirs};
        EXPECT_EQ(describe(terminfo_abilities(c.term)), describe(library_abilities(c.term)));
    }
}

TEST(TerminfoAbilities, NamesThatAreNoTerminalsGiveNone)
{
    TempDir place;
    install(place.path(), "probe", compiled(Entry{flags_with({{bce, 1}}), strings_with({rep})}));
    const Environment terminfo{"TERMINFO", place.path().c_str()};
    const std::string too_long(513, 'x');
    for (const std::string name : {"", ".", "..", "p/probe", "../probe", "probe:", too_long.c_str()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(describe(terminfo_abilities(name)), describe(FrameAbilities{}));
        // The library takes an empty name for the one in TERM.
        if (!name.empty()) {
            EXPECT_EQ(describe(terminfo_abilities(name)), describe(library_abilities(name)));
        }
    }
    EXPECT_EQ(describe(terminfo_abilities("probe")), "bce yes, rep yes, scroll region no, control moves no");
}
