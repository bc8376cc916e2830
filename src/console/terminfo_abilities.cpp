#include "console/terminfo_abilities.h"

#include <string>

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
    del_curterm(cur_term);
    return abilities;
}
