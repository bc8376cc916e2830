// The editor with its data files' syncs taken out, for the power-cut test to show that it
// notices a save that never reached the disk. Never installed: only that test links it.

#include <cstdio>

#include "console/console.h"
#include "data/record_file.h"
#include "screens/screens.h"
#include "terminal/posix_terminal.h"

int main()
{
    if (!standard_streams_are_terminal()) {
        std::fputs("unsynced-editor: standard input and output must be a terminal\n", stderr);
        return 1;
    }
    file_calls().sync = [](int) { return 0; };
    file_calls().sync_folder = [] { return 0; };
    PosixTerminal terminal;
    Console con{terminal};
    run_editor(con);
}
