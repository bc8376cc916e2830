// The time from the exec of a program to the end of its first complete main menu, read
// on the master side of a pseudo-terminal of 80x25, from a process that is small and does
// nothing else meanwhile: the child takes the clock immediately before its execve, and
// this side takes it right after the blocking read that brings the frame's end. So the
// figure holds the kernel's exec, the program's own start and the pseudo-terminal's
// delivery, and nothing of a driver's own wakeups.
//
// With --floor PATH, a bare start (bench/start_floor.cpp) is timed in turn with the
// program, so that a slow spell of the machine falls on both.
//
// Usage: start_probe [--floor path/to/start_floor] path/to/tornavex-editor [starts, default 20]
//
// The editor asks the terminal for its key protocols and its device attributes at start,
// but draws its first frame without waiting for the answers; the probe answers nothing,
// as a terminal that is slow to answer would, so the answers cannot land in the middle of
// the start and the figure is the start alone.

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr std::string_view menu_last_text = "[Select a MENU Option Number]";
constexpr std::string_view frame_end = "\x1b[?25h";  // a frame ends by showing the cursor

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "start_probe: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

double now_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The environment the program starts with: this one, TERM set, COLORTERM gone.
std::vector<std::string> start_environment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        if (text.starts_with("TERM=") || text.starts_with("COLORTERM=")) continue;
        entries.emplace_back(text);
    }
    entries.emplace_back("TERM=xterm-256color");
    return entries;
}

// A page shared with the child, where it leaves the moment just before its exec.
struct Moment {
    double seconds;
};

class Probe {
public:
    explicit Probe(std::filesystem::path scratch) : scratch_(std::move(scratch))
    {
        for (const std::string& entry : environment_) environment_pointers_.push_back(const_cast<char*>(entry.c_str()));
        environment_pointers_.push_back(nullptr);
        void* page = mmap(nullptr, sizeof(Moment), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) fail("mmap");
        moment_ = static_cast<Moment*>(page);
    }

    // Seconds from the exec of `program` to the end of its first main menu.
    double start(const std::string& program)
    {
        std::string directory = (scratch_ / "startXXXXXX").string();
        if (!mkdtemp(directory.data())) fail("mkdtemp");
        // An operator's start finds its puzzle file there; the first start in a folder
        // also creates it and puts it on the disk with its folder, which costs two syncs.
        const int puzzles = open((std::filesystem::path(directory) / "TORNAVEX.DAT").c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (puzzles < 0) fail("open TORNAVEX.DAT");
        close(puzzles);
        int master = -1;
        int slave = -1;
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) fail("openpty");
        fcntl(master, F_SETFD, FD_CLOEXEC);

        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        moment_->seconds = 0;
        // vfork, not fork: the child borrows this process's memory until its exec, so the
        // exec has no copied address space to tear down and the fork copies no page
        // tables; this side sleeps meanwhile and disturbs nothing. Measured against fork
        // from this same small process, vfork gave the lower and steadier figures for
        // both programs. The child only makes system calls and writes the shared page.
        const pid_t pid = vfork();
        if (pid < 0) fail("vfork");
        if (pid == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
            if (slave > 2) close(slave);
            if (chdir(directory.c_str()) != 0) _exit(126);
            timespec moment{};
            clock_gettime(CLOCK_MONOTONIC, &moment);
            moment_->seconds = static_cast<double>(moment.tv_sec) + static_cast<double>(moment.tv_nsec) * 1e-9;
            execve(program.c_str(), arguments, environment_pointers_.data());
            _exit(127);
        }
        close(slave);

        std::string output;
        const std::optional<double> ended = read_first_menu(master, output);
        const double started = moment_->seconds;
        // Any key ends the bare start; "4" quits the editor from its main menu.
        if (write(master, "4", 1) != 1) fail("write to the terminal");
        drain(master);
        close(master);
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) fail("waitpid");
        std::filesystem::remove_all(directory);
        if (!ended) {
            std::fprintf(stderr, "start_probe: %s ended before its main menu (status %d)\n", program.c_str(),
                         status);
            std::exit(1);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "start_probe: %s ended with status %d\n", program.c_str(), status);
            std::exit(1);
        }
        return *ended - started;
    }

private:
    // Blocking reads until the menu's last text and a frame's end after it; the moment
    // right after the read that completed them, or nothing if the program ended first.
    static std::optional<double> read_first_menu(int master, std::string& output)
    {
        std::size_t text_end = std::string::npos;
        char buffer[65536];
        for (;;) {
            const ssize_t count = read(master, buffer, sizeof buffer);
            const double moment = now_seconds();
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return std::nullopt;  // EIO: every slave is closed
            const std::size_t from = output.size();
            output.append(buffer, static_cast<std::size_t>(count));
            if (text_end == std::string::npos) {
                const std::size_t back = std::min(from, menu_last_text.size());
                const std::size_t at = output.find(menu_last_text, from - back);
                if (at == std::string::npos) continue;
                text_end = at + menu_last_text.size();
            }
            if (output.find(frame_end, std::max(text_end, from - std::min(from, frame_end.size()))) !=
                std::string::npos)
                return moment;
        }
    }

    // What the program writes on its way out, until it has closed the terminal.
    static void drain(int master)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return;
        }
    }

    std::filesystem::path scratch_;
    std::vector<std::string> environment_ = start_environment();
    std::vector<char*> environment_pointers_;
    Moment* moment_ = nullptr;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string floor;
    if (arguments.size() > 1 && arguments[0] == "--floor") {
        floor = std::filesystem::absolute(arguments[1]).string();
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty() || arguments.size() > 2) {
        std::fputs("usage: start_probe [--floor path/to/start_floor] path/to/tornavex-editor [starts]\n", stderr);
        return 2;
    }
    const std::string program = std::filesystem::absolute(arguments[0]).string();
    const int starts = arguments.size() > 1 ? std::atoi(arguments[1].c_str()) : 20;
    if (starts < 1) {
        std::fputs("start_probe: the number of starts must be at least 1\n", stderr);
        return 2;
    }

    std::string scratch = (std::filesystem::temp_directory_path() / "tornavex-start-XXXXXX").string();
    if (!mkdtemp(scratch.data())) fail("mkdtemp");
    Probe probe{scratch};
    std::vector<double> times;
    std::vector<double> floor_times;
    for (int i = 0; i < starts; ++i) {
        if (!floor.empty()) floor_times.push_back(probe.start(floor));
        times.push_back(probe.start(program));
    }
    std::filesystem::remove_all(scratch);

    std::printf("exec to first complete main menu (start_probe: blocking reads, vfork from a small process): "
                "median %.3f ms, min %.3f ms, max %.3f ms (%d starts)\n",
                median(times) * 1e3, least(times) * 1e3, *std::max_element(times.begin(), times.end()) * 1e3,
                starts);
    if (!floor_times.empty())
        std::printf("the same for a bare start (raw mode and one write, linked alike), in turn: "
                    "median %.3f ms, min %.3f ms; the editor's own share: %.3f ms\n",
                    median(floor_times) * 1e3, least(floor_times) * 1e3,
                    (median(times) - median(floor_times)) * 1e3);
}
