/*
 * Checks, through tables of cases, which bytes of a text are let through to the terminal and which
 * terminals are held to have an alternate screen.
 */
#include "terminal/normal_screen.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(NormalScreen, LastWordsReachTheTerminalWithoutControls)
{
    struct Case {
        std::string_view text, safe;
    };
    // Without its ESC the rest of a sequence, such as [2J, is plain text and stays. The line feed
    // stays too, while CR goes. Bytes that form no valid UTF-8 character are dropped, but the
    // ASCII beside them is kept.
    const Case cases[] = {
        {"Disk full in puzzle_file.cpp line 90", "Disk full in puzzle_file.cpp line 90"},
        {"\xe2\x95\x94\xe2\x95\x90\n *Break*", "\xe2\x95\x94\xe2\x95\x90\n *Break*"},
        {"a\x1b[2Jb\x07\r\x7f", "a[2Jb"},
        {"c\xc2\x9b" "2Jd", "c2Jd"},  // the one-byte CSI of C1
        {"\xc3(\xe2\x95\xed\xa0\x80\xc0\xaf!", "(!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.safe);
        EXPECT_EQ(terminal_safe_text(c.text), c.safe);
    }
}

// Either sign is enough for a no: a virtual console, or the name linux, alone or followed by a
// hyphen.
TEST(NormalScreen, OnlyTheLinuxConsoleHasNoAlternateScreen)
{
    struct Case {
        std::string_view term;
        bool virtual_console;
        bool alternate;
    };
    const Case cases[] = {
        {"linux", true, false},
        {"linux", false, false},          // the console's terminal description, reached otherwise
        {"linux-16color", false, false},
        {"xterm-256color", true, false},  // a virtual console whatever TERM says
        {"xterm-256color", false, true},
        {"tmux-256color", false, true},
        {"linuxish", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(has_alternate_screen(c.term, c.virtual_console), c.alternate);
    }
}
