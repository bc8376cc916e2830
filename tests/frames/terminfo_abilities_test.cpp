#include "frames/terminfo_abilities.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Runs `task` in a child process and gives the text it returned. A child still running
// after a few seconds is ended, so that a reader which waits fails its test instead of
// holding up the suite.
std::string in_child(const std::function<std::string()>& task)
{
    int answer_pipe[2];
    if (pipe(answer_pipe) != 0) return "(no pipe)";
    const pid_t child = fork();
    if (child < 0) return "(no child)";
    if (child == 0) {
        close(answer_pipe[0]);
        alarm(3);
        const std::string answer = task();
        std::size_t written = 0;
        while (written < answer.size()) {
            const ssize_t count = write(answer_pipe[1], answer.data() + written, answer.size() - written);
            if (count <= 0) break;
            written += static_cast<std::size_t>(count);
        }
        _exit(0);
    }
    close(answer_pipe[1]);
    std::string answer;
    char bytes[256];
    for (ssize_t count; (count = read(answer_pipe[0], bytes, sizeof bytes)) > 0;)
        answer.append(bytes, static_cast<std::size_t>(count));
    close(answer_pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "(still waiting after 3 s)";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the child failed)";
    return answer;
}

constexpr std::string_view no_namespace = "(no mount namespace of its own)";

// Puts each of `folders` in the place of the system folder of the same index, for this
// process alone: a mount namespace of its own, its mounts kept from the rest of the
// machine, where the folders are bound over the system's. Gives no_namespace where the
// machine allows none (then nothing has changed).
std::string_view own_system_folders(const std::vector<std::filesystem::path>& folders)
{
    static constexpr const char* system_folders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return no_namespace;
    // Without this, a bind over a shared mount would show in every namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return no_namespace;
    for (std::size_t i = 0; i < folders.size() && i < std::size(system_folders); ++i)
        if (mount(folders[i].c_str(), system_folders[i], nullptr, MS_BIND, nullptr) != 0) return no_namespace;
    return "";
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

TEST(TerminfoAbilities, AnEntryThatIsNoRegularFileCountsAsMissing)
{
    // A FIFO waits for a writer, and a terminal, read, for a key: the search goes on past
    // either, to the entry of a later folder. (The terminfo library would wait, so it is
    // no reference here.)
    TempDir place;
    const std::filesystem::path first = place.path() / "first", later = place.path() / "later",
                                home = place.path() / "home", bare_home = place.path() / "bare";
    std::filesystem::create_directories(bare_home);
    const std::string later_entry = compiled(Entry{flags_with({{bce, 1}}), strings_with({rep})});
    install(later, "probe", later_entry);
    const std::string expected = describe(entry_abilities(later_entry).value());

    // A terminal that never sends a byte.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string terminal_name = ptsname(terminal);

    struct Kind {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Kind kinds[] = {
        {"a FIFO", [](const std::filesystem::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"a link to a terminal",
         [&](const std::filesystem::path& path) { std::filesystem::create_symlink(terminal_name, path); }},
        {"a folder", [](const std::filesystem::path& path) { std::filesystem::create_directories(path); }},
    };
    struct Place {
        const char* what;
        std::optional<std::string> terminfo;
        std::string home;
        std::string dirs;
        std::filesystem::path folder;  // where the entry that is no file lies
    };
    const Place places[] = {
        {"TERMINFO", first.string(), bare_home.string(), later.string(), first},
        {"~/.terminfo", std::nullopt, home.string(), later.string(), home / ".terminfo"},
        {"TERMINFO_DIRS", std::nullopt, bare_home.string(), first.string() + ":" + later.string(), first},
    };
    for (const Place& where : places) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.what) + " through " + where.what);
            const std::filesystem::path entry = where.folder / "p" / "probe";
            std::filesystem::create_directories(entry.parent_path());
            kind.make(entry);
            const Environment terminfo{"TERMINFO", where.terminfo ? where.terminfo->c_str() : nullptr};
            const Environment home_folder{"HOME", where.home.c_str()};
            const Environment dirs{"TERMINFO_DIRS", where.dirs.c_str()};
            EXPECT_EQ(in_child([] { return describe(terminfo_abilities("probe")); }), expected);
            std::filesystem::remove(entry);
        }
    }
    close(terminal);
}

TEST(TerminfoAbilities, AnEmptyMemberOfTheFoldersStandsForTheLibrarysDefaultFolder)
{
    // Each system folder, and one of the test's own, holds an entry of the same name with
    // other abilities, so the abilities tell which folder was read. The system's folders
    // are replaced in a child's own mount namespace, never on the machine.
    TempDir place;
    const std::filesystem::path etc = place.path() / "etc", lib = place.path() / "lib",
                                share = place.path() / "share", empty = place.path() / "empty",
                                own = place.path() / "own", bare_home = place.path() / "bare";
    install(etc, "probe", compiled(Entry{flags_with({{bce, 1}}), strings_with({})}));
    install(lib, "probe", compiled(Entry{flags_with({}), strings_with({rep})}));
    install(share, "probe", compiled(Entry{flags_with({}), strings_with({csr, il, dl})}));
    install(own, "probe", compiled(Entry{flags_with({{bce, 1}}), strings_with({csr, il1, dl1, rep})}));
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(bare_home);
    const std::string e = empty.string(), o = own.string();
    const std::optional<std::string> cases[] = {
        ":" + o, e + "::" + o, e + ":", o + ":", ":", std::nullopt,
    };
    const Environment no_terminfo{"TERMINFO", nullptr};
    const Environment home_folder{"HOME", bare_home.c_str()};
    for (const auto& folders : cases) {
        SCOPED_TRACE("TERMINFO_DIRS=" + folders.value_or("(unset)"));
        const Environment dirs{"TERMINFO_DIRS", folders ? folders->c_str() : nullptr};
        const std::string answer = in_child([&] {
            if (const std::string_view refused = own_system_folders({etc, lib, share}); !refused.empty())
                return std::string(refused);
            return describe(terminfo_abilities("probe")) + " / " + describe(library_abilities("probe"));
        });
        if (answer == no_namespace) GTEST_SKIP() << "this machine gives a process no mount namespace of its own";
        const std::size_t slash = answer.find(" / ");
        ASSERT_NE(slash, std::string::npos) << answer;
        EXPECT_EQ(answer.substr(0, slash), answer.substr(slash + 3));
    }
}
