// The test's agent inside the virtual machine of the virtual console test: the first
// program after the init script. It answers one request per line on a serial port, and
// runs the editor on the first virtual console as that console's controlling terminal,
// under an ordinary user, as a login would. What the console shows is read from its
// screen memory (/dev/vcsa1); its keyboard's lock flags and lights through its ioctls.
//
// Requests (numbers decimal, bytes and texts in hex):
//   put PATH HEX       write a file (and its folder) owned by the editor's user
//   get PATH           OK HEX, or MISSING
//   reset              end the editor, if it runs, and reset the console as for a login
//   run DIR            start the editor in DIR
//   wait MS            OK exit N / OK signal N once the editor has ended, or TIMEOUT
//   stop               end the editor, if it still runs
//   screen             OK CLOCK HEX: the console's screen memory (rows, columns, cursor
//                      column, cursor row, then a character and a colour byte per cell)
//   find MS HEX        OK CLOCK HEX once the screen shows the text, or TIMEOUT CLOCK HEX
//   lose MS HEX        the same once the screen no longer shows it
//   shows HEX          YES or NO: whether the screen shows the text now (a short answer,
//                      for a quick look in a tight loop)
//   modes              OK FLAGS: the file status flags (octal) of the console's opening
//                      that the session leader shares with the editor, as the shell would
//   locks              OK FLAGS LIGHTS SHIFTS: the lock flags, the lights, the keys held
//   setlocks N         set the lock flags (the lights follow them)
//   setlights N        set the lights apart from the flags
//   sh HEX             OK STATUS HEX: a busybox shell command run as root, its exit
//                      status and what it wrote to its standard output
// CLOCK is the machine's monotonic clock in milliseconds when the screen was read.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* console_path = "/dev/tty1";
constexpr const char* screen_path = "/dev/vcsa1";
constexpr const char* editor_path = "/bin/tornavex-editor";
constexpr uid_t editor_user = 1000;
constexpr gid_t editor_group = 1000;

int link_fd = -1;
termios console_modes{};  // the console's modes as the kernel made them, given to every run

// The console opened for one request: a hangup of an earlier session leaves an older
// opening of it dead.
struct Console {
    int fd = open(console_path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console()
    {
        if (fd >= 0) close(fd);
    }
};

long long clock_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void send_line(const std::string& line)
{
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(link_fd, text.data() + done, text.size() - done);
        if (written > 0) done += static_cast<std::size_t>(written);
        else if (written < 0 && errno != EINTR) return;
    }
}

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        out += digits[value >> 4];
        out += digits[value & 15];
    }
    return out;
}

std::optional<std::string> unhex(std::string_view text)
{
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::string pair(text.substr(i, 2));
        char* end = nullptr;
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) return std::nullopt;
        out += static_cast<char>(value);
    }
    return out;
}

std::optional<std::string> read_file(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) bytes.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR) break;
    }
    close(fd);
    return bytes;
}

bool give_to_editor_user(const std::string& path) { return chown(path.c_str(), editor_user, editor_group) == 0; }

void make_folders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) == 0 && !give_to_editor_user(folder)) std::perror(folder.c_str());
    }
}

bool write_file(const std::string& path, const std::string& bytes)
{
    make_folders(path);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return whole && give_to_editor_user(path);
}

std::string screen_reply(const char* word)
{
    const auto screen = read_file(screen_path);
    return std::string(word) + " " + std::to_string(clock_ms()) + " " + hex(screen.value_or(""));
}

// Whether the screen's characters hold `text` somewhere, read row after row.
bool screen_shows(const std::string& text)
{
    const auto screen = read_file(screen_path);
    if (!screen || screen->size() < 4) return false;
    std::string characters;
    for (std::size_t i = 4; i < screen->size(); i += 2) characters += (*screen)[i];
    return characters.find(text) != std::string::npos;
}

std::string await_screen(long timeout_ms, const std::string& text, bool shown)
{
    const long long deadline = clock_ms() + timeout_ms;
    for (;;) {
        if (screen_shows(text) == shown) return screen_reply("OK");
        if (clock_ms() >= deadline) return screen_reply("TIMEOUT");
        usleep(10 * 1000);
    }
}

// The editor's session: its leader stands in for a login shell that runs the editor in its
// own foreground, reports how it ended through a pipe, and stays, so that the console is
// not hung up when the editor ends. -1 while no editor was started.
pid_t session_leader = -1;
int ending_pipe = -1;
std::string editor_ending;

[[noreturn]] void lead_session(const std::string& folder, int report_fd)
{
    // A session of its own whose first terminal opened is the console: it becomes the
    // controlling terminal, with this process group in its foreground.
    setsid();
    const int fd = open(console_path, O_RDWR);
    if (fd < 0) _exit(120);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2) close(fd);
    if (chdir(folder.c_str()) != 0) _exit(121);
    if (setgid(editor_group) != 0 || setuid(editor_user) != 0) _exit(122);
    const pid_t editor = fork();
    if (editor == 0) {
        close(report_fd);
        char* const arguments[] = {const_cast<char*>(editor_path), nullptr};
        char* const environment[] = {const_cast<char*>("TERM=linux"), const_cast<char*>("HOME=/tmp"),
                                     const_cast<char*>("PATH=/bin"), nullptr};
        execve(editor_path, arguments, environment);
        _exit(127);
    }
    int status = 0;
    while (editor > 0 && waitpid(editor, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string ending = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                                 : "signal " + std::to_string(WTERMSIG(status));
    [[maybe_unused]] const ssize_t ignored = write(report_fd, ending.data(), ending.size());
    close(report_fd);
    for (;;) pause();
}

std::string await_editor(long timeout_ms)
{
    if (session_leader < 0) return "NONE";
    if (ending_pipe >= 0) {
        pollfd ended{ending_pipe, POLLIN, 0};
        if (poll(&ended, 1, static_cast<int>(timeout_ms)) <= 0) return "TIMEOUT";
        char buffer[64];
        const ssize_t count = read(ending_pipe, buffer, sizeof buffer);
        editor_ending = count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : "lost";
        close(ending_pipe);
        ending_pipe = -1;
    }
    return "OK " + editor_ending;
}

void stop_editor()
{
    if (session_leader < 0) return;
    kill(-session_leader, SIGKILL);
    int status = 0;
    waitpid(session_leader, &status, 0);
    session_leader = -1;
    if (ending_pipe >= 0) close(ending_pipe);
    ending_pipe = -1;
}

// The kernel sets the lights a moment after the flags change, from a deferred task; a
// request that changed them answers once they show what they were set to.
void await_lights(int console_fd, std::optional<int> lights)
{
    for (int tries = 0; tries < 100; ++tries) {
        char flags = 0;
        char shown = 0;
        if (ioctl(console_fd, KDGKBLED, &flags) != 0 || ioctl(console_fd, KDGETLED, &shown) != 0) return;
        if (shown == lights.value_or(flags & 7)) return;
        usleep(10 * 1000);
    }
}

// The console as a fresh login finds it: the kernel's modes, a reset screen and keyboard
// (the reset brings back the default lock flags), lights that follow the flags.
void reset_console(int console_fd)
{
    tcsetattr(console_fd, TCSANOW, &console_modes);
    constexpr std::string_view reset = "\x1b" "c";
    [[maybe_unused]] const ssize_t ignored = write(console_fd, reset.data(), reset.size());
    tcdrain(console_fd);
    ioctl(console_fd, KDSETLED, 0xFFUL);
    await_lights(console_fd, std::nullopt);
}

std::string run_editor(const std::string& folder)
{
    stop_editor();
    make_folders(folder + "/");
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return "FAILED pipe";
    const pid_t child = fork();
    if (child < 0) return "FAILED fork";
    if (child == 0) {
        close(report[0]);
        lead_session(folder, report[1]);
    }
    close(report[1]);
    session_leader = child;
    ending_pipe = report[0];
    return "OK " + std::to_string(child);
}

std::string locks()
{
    const Console console;
    const int console_fd = console.fd;
    char flags = 0;
    char lights = 0;
    char shifts = 6;  // TIOCL_GETSHIFTSTATE; the answer comes back in the same byte
    if (ioctl(console_fd, KDGKBLED, &flags) != 0 || ioctl(console_fd, KDGETLED, &lights) != 0 ||
        ioctl(console_fd, TIOCLINUX, &shifts) != 0)
        return "FAILED " + std::string(std::strerror(errno));
    return "OK " + std::to_string(static_cast<unsigned char>(flags)) + " " +
           std::to_string(static_cast<unsigned char>(lights)) + " " +
           std::to_string(static_cast<unsigned char>(shifts));
}

std::string run_shell(const std::string& command)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "FAILED";
    const pid_t shell = fork();
    if (shell == 0) {
        dup2(out[1], 1);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        char* const arguments[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                                   const_cast<char*>(command.c_str()), nullptr};
        execv("/bin/busybox", arguments);
        _exit(127);
    }
    close(out[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(out[0], buffer, sizeof buffer);
        if (count > 0) output.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR) break;
    }
    close(out[0]);
    int status = 0;
    while (shell > 0 && waitpid(shell, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return "OK " + std::to_string(code) + " " + hex(output);
}

std::string answer(const std::string& line)
{
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    const std::size_t second = rest.find(' ');
    const std::string first = rest.substr(0, second);
    const std::string after = second == std::string::npos ? "" : rest.substr(second + 1);

    if (word == "put") {
        const auto bytes = unhex(after);
        return bytes && write_file(first, *bytes) ? "OK" : "FAILED";
    }
    if (word == "get") {
        const auto bytes = read_file(first);
        return bytes ? "OK " + hex(*bytes) : "MISSING";
    }
    if (word == "reset") {
        stop_editor();
        const Console console;
        reset_console(console.fd);
        return "OK";
    }
    if (word == "run") return run_editor(first);
    if (word == "wait") return await_editor(std::atol(first.c_str()));
    if (word == "stop") {
        stop_editor();
        return "OK";
    }
    if (word == "screen") return screen_reply("OK");
    if (word == "find" || word == "lose") {
        const auto text = unhex(after);
        if (!text) return "FAILED";
        return await_screen(std::atol(first.c_str()), *text, word == "find");
    }
    if (word == "shows") {
        const auto text = unhex(first);
        if (!text) return "FAILED";
        return screen_shows(*text) ? "YES" : "NO";
    }
    if (word == "sh") {
        const auto command = unhex(first);
        return command ? run_shell(*command) : "FAILED";
    }
    if (word == "locks") return locks();
    if (word == "modes") {
        if (session_leader < 0) return "NONE";
        const auto info = read_file("/proc/" + std::to_string(session_leader) + "/fdinfo/0");
        const std::size_t at = info ? info->find("flags:") : std::string::npos;
        if (at == std::string::npos) return "FAILED";
        const std::size_t start = info->find_first_not_of(" \t", at + 6);
        return "OK " + info->substr(start, info->find('\n', start) - start);
    }
    if (word == "setlocks" || word == "setlights") {
        const Console console;
        const bool flags = word == "setlocks";
        const unsigned long value = std::strtoul(first.c_str(), nullptr, 10);
        if (ioctl(console.fd, flags ? KDSKBLED : KDSETLED, value) != 0) return "FAILED";
        await_lights(console.fd, flags ? std::nullopt : std::optional<int>(static_cast<int>(value)));
        return "OK";
    }
    return "UNKNOWN " + word;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vconsole-probe SERIAL_PORT\n");
        return 2;
    }
    link_fd = open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    const Console console;
    if (link_fd < 0 || console.fd < 0) {
        std::perror("vconsole-probe");
        return 1;
    }
    termios link{};
    tcgetattr(link_fd, &link);
    cfmakeraw(&link);
    cfsetspeed(&link, B115200);
    tcsetattr(link_fd, TCSANOW, &link);
    tcgetattr(console.fd, &console_modes);

    send_line("READY");
    std::string line;
    char byte = 0;
    for (;;) {
        const ssize_t count = read(link_fd, &byte, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return 1;
        if (byte == '\r') continue;
        if (byte != '\n') {
            line += byte;
            continue;
        }
        send_line(answer(line));
        line.clear();
    }
}
