// The editor's entry point: the real terminal, the console on it, and the screens.

#include <cstdio>

#include "console/console.h"
#include "terminal/posix_terminal.h"
#include "screens/screens.h"

int main()
{
    // Without a terminal there is no screen to draw and no keyboard to read, and nothing
    // is touched: not even TORNAVEX.DAT is created.
    if (!standard_streams_are_terminal()) {
        std::fputs("tornavex-editor: standard input and output must be a terminal\n", stderr);
        return 1;
    }
    PosixTerminal terminal;
    Console con{terminal};
    run_editor(con);
}
