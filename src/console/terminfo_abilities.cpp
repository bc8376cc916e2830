#include "console/terminfo_abilities.h"

#include <string>
#include <string_view>

#include <unistd.h>

#include <curses.h>
#include <term.h>

namespace {

bool has_string(const char* name)
{
    // terminfo marks a capability that is not a string with -1.
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

bool is_string(const char* name, std::string_view expected)
{
    return has_string(name) && std::string_view(tigetstr(name)) == expected;
}

}  // namespace

FrameAbilities terminfo_abilities(std::string_view term)
{
    if (term.empty()) return {};
    int status = 0;
    // The status argument keeps the library from printing or exiting on an unknown name.
    if (setupterm(std::string(term).c_str(), STDOUT_FILENO, &status) != OK) return {};
    FrameAbilities abilities;
    abilities.erase_in_background = tigetflag("bce") > 0;
    abilities.repeat = has_string("rep");
    abilities.scroll_region =
        has_string("csr") && (has_string("il") || has_string("il1")) && (has_string("dl") || has_string("dl1"));
    // The plain control bytes, where the description gives them as the moves: the editor
    // turns off the terminal driver's output processing, so they reach it as they are.
    abilities.control_moves = is_string("cr", "\r") && is_string("cud1", "\n") && is_string("cub1", "\b");
    del_curterm(cur_term);
    return abilities;
}
