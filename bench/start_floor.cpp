// The floor of the editor's start: a program that does the least any full-screen program
// must do before its first frame (be executed, put the terminal in raw mode, write once)
// and then waits for a key like the main menu. Linked the same way as the editor, so that
// the time from its exec to its one write, measured beside the editor's in the same run,
// is what the machine charges for a start whatever the program does.

#include <termios.h>
#include <unistd.h>

#include <string_view>

int main()
{
    termios found{};
    if (tcgetattr(STDIN_FILENO, &found) != 0) return 1;
    termios raw = found;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // The texts the probe waits for: the menu's last line and the end of a frame.
    constexpr std::string_view frame = "[Select a MENU Option Number]\x1b[?25h";
    if (write(STDOUT_FILENO, frame.data(), frame.size()) < 0) return 1;
    char key = 0;
    const ssize_t got = read(STDIN_FILENO, &key, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
    return got == 1 ? 0 : 1;
}
