// The Linux console's keyboard requests on what is not a virtual console: a
// pseudo-terminal (what every terminal emulator, tmux and ssh give the editor), a pipe,
// a file. None of them has the console's keyboard, so the editor leaves the locks alone.

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "terminal/linux_console.h"

TEST(ConsoleKeyboard, NoneBehindAPseudoTerminalAPipeOrAFile)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int null = open("/dev/null", O_RDWR);
    ASSERT_GE(null, 0);
    for (const int fd : {master, slave, pipe_ends[0], pipe_ends[1], null}) {
        SCOPED_TRACE(fd);
        EXPECT_FALSE(ConsoleKeyboard::of(fd).has_value());
    }
    for (const int fd : {master, slave, pipe_ends[0], pipe_ends[1], null}) close(fd);
}
