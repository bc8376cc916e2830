#include "terminal/terminal_session.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>

#include "terminal/console_locks.h"
#include "frames/sequences.h"

namespace {

// In the order they are made; they are undone last first. The colours a frame sets are
// given back first of all, and the alternate screen is left last, so that the normal
// screen comes back with the terminal's own colours and modes.
constexpr std::array<ModeChange, 6> mode_changes = {{
    // the alternate screen, so the shell's screen comes back
    {sequence::enter_alternate_screen.bytes, sequence::leave_alternate_screen.bytes},
    // application keypad: the keypad's keys tell themselves apart
    {sequence::application_keypad.bytes, sequence::numeric_keypad.bytes},
    // bracketed paste: pasted text cannot pass for keys
    {sequence::bracketed_paste_on.bytes, sequence::bracketed_paste_off.bytes},
    // no autowrap: row 25, column 80 is written without a scroll
    {sequence::autowrap_off.bytes, sequence::autowrap_on.bytes},
    // the cursor, hidden until the first frame places it
    {sequence::hide_cursor.bytes, sequence::show_cursor.bytes},
    // the colours, set by every frame
    {"", sequence::reset_colors.bytes},
}};

// CAN first: it ends any escape sequence that a signal cut short in the middle of a frame.
constexpr std::string_view cancel_sequence = sequence::cancel.bytes;

constexpr std::size_t sequence_room = 128;

// A sequence built in place, since the handlers may not allocate; what does not fit is
// dropped (the room is more than every mode together needs).
struct Sequence {
    std::array<char, sequence_room> bytes{};
    std::size_t length = 0;

    void clear() { length = 0; }
    void append(std::string_view more)
    {
        for (const char byte : more)
            if (length < bytes.size()) bytes[length++] = byte;
    }
    std::string_view view() const { return {bytes.data(), length}; }
};

// What the signal handlers need, set up before any of them can run.
struct Session {
    termios saved{};  // the terminal's modes as found
    termios raw{};    // the editor's
    Sequence enter{};
    Sequence leave{};
    // Modes changed once the terminal's answers came: its key protocol, synchronized output.
    std::array<ModeChange, 2> late_changes{};
    std::size_t late_change_count = 0;
    bool fence_on_leaving = false;  // a late change may report after it is left
    // A Linux console whose lights did not follow its lock flags: its fd and the lights it
    // showed, given back at the end; -1 otherwise.
    int console_fd = -1;
    int lights_to_restore = -1;
    // A console whose held output is started again: the file status flags its output had,
    // given back at the end; -1 otherwise.
    int output_flags = -1;
    sigset_t handled{};  // every signal a handler takes, gathered once before any is installed
    volatile std::sig_atomic_t active = 0;  // the terminal is in the editor's modes
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
    int wake_read = -1;  // a pipe that wakes the key wait when a signal was noted
    int wake_write = -1;
};

Session session;

// Room for the crash handlers when the fault was running out of stack.
alignas(16) std::array<char, 64 * 1024> signal_stack;

// Every signal whose default action ends the program, other than the crashes below and
// SIGXFSZ: the real-time ones too (each from the first that the C library leaves free).
// SIGPIPE among them, since the output is a terminal and no write of the editor's raises
// it: it can only come from outside.
const std::array<int, 13> ending_signals = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                            SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
const std::array<int, 8> crash_signals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGXCPU, SIGTRAP};

// Calls `act` with every ending signal, the real-time ones included.
template <typename Act>
void for_each_ending_signal(Act act)
{
    for (const int sig : ending_signals) act(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) act(sig);
}

// Call with the handled signals blocked, or before any handler is installed.
void build_sequences()
{
    session.enter.clear();
    session.leave.clear();
    session.leave.append(cancel_sequence);
    // The late changes were made last, on the alternate screen; they are undone first, so
    // that the kitty flags come off the stack of the screen they were pushed on.
    for (std::size_t i = session.late_change_count; i-- > 0;) session.leave.append(session.late_changes[i].leave);
    for (auto change = mode_changes.rbegin(); change != mode_changes.rend(); ++change)
        session.leave.append(change->leave);
    for (const ModeChange& change : mode_changes) session.enter.append(change.enter);
    session.fence_on_leaving = false;
    for (std::size_t i = 0; i < session.late_change_count; ++i) {
        session.enter.append(session.late_changes[i].enter);
        session.fence_on_leaving = session.fence_on_leaving || session.late_changes[i].reports_after_leaving;
    }
}

long milliseconds_since(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Asks for the device attributes and drops what the terminal sends up to the answer, or
// until the wait runs out or the terminal is gone. Still in raw modes, so reads never wait.
void fence_off_reports()
{
    if (!write_on_the_way_out(sequence::device_attributes.bytes)) return;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    AnswerFinder answer;
    std::array<char, 256> bytes;
    for (;;) {
        const long left = fence_wait_ms - milliseconds_since(start);
        if (left <= 0) return;
        pollfd in{terminal_input, POLLIN, 0};
        const int ready = poll(&in, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        const ssize_t count = read(terminal_input, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        for (ssize_t i = 0; i < count; ++i)
            if (answer.feed(bytes[static_cast<std::size_t>(i)])) return;
    }
}

// Takes the terminal over again after a stop. The modes come first: in the background
// that stops the editor until it is brought to the foreground.
void reenter_terminal()
{
    tcsetattr(terminal_input, TCSADRAIN, &session.raw);
    if (session.output_flags >= 0) fcntl(terminal_output, F_SETFL, session.output_flags | O_NONBLOCK);
    write_fully(terminal_output, session.enter.view(), patience_on_the_way_out);
    if (session.lights_to_restore >= 0) ioctl(session.console_fd, KDSETLED, console_lights_follow_flags);
    session.active = 1;
}

void wake_key_wait()
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(session.wake_write, &byte, 1);
}

void set_default_action(int sig)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// An ending or crash signal: the terminal back, then the signal's own action, so the
// program ends as the signal asks (a core for a crash). The raised signal is blocked
// while the handler runs and strikes as soon as it returns.
void on_ending_signal(int sig)
{
    restore_terminal();
    set_default_action(sig);
    raise(sig);
}

void install(int sig, void (*handler)(int), int flags, struct sigaction* previous = nullptr);

// A stop asked for by a signal (Ctrl+Z arrives as a key, since the terminal is raw): the
// terminal back while stopped, and taken over and redrawn on going on again.
void on_stop_signal(int)
{
    const int saved_errno = errno;
    const bool was_active = session.active != 0;
    restore_terminal();
    set_default_action(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Going on again; with an orphaned process group the stop never happened.
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    if (was_active) reenter_terminal();
    session.continued = 1;
    wake_key_wait();
    errno = saved_errno;
}

// Going on after a stop the editor could not see coming: a shell may have changed the
// modes meanwhile and drawn on the screen.
void on_continue_signal(int)
{
    const int saved_errno = errno;
    if (session.active) tcsetattr(terminal_input, TCSADRAIN, &session.raw);
    session.continued = 1;
    wake_key_wait();
    errno = saved_errno;
}

void on_window_signal(int)
{
    const int saved_errno = errno;
    session.resized = 1;
    wake_key_wait();
    errno = saved_errno;
}

void install(int sig, void (*handler)(int), int flags, struct sigaction* previous)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled_signals();
    action.sa_flags = flags;
    sigaction(sig, &action, previous);
}

// Installs the handler unless the signal was ignored, as by nohup, which then stays
// ignored. One call where the signal was not ignored, which is nearly always: a start
// makes one for each of some forty signals. The signals are blocked meanwhile, and
// putting SIG_IGN back throws away one that came in between, so an ignored signal is
// never handled.
void install_unless_ignored(int sig, void (*handler)(int), int flags)
{
    struct sigaction previous {};
    install(sig, handler, flags, &previous);
    if (previous.sa_handler == SIG_IGN) sigaction(sig, &previous, nullptr);
}

void install_handlers()
{
    stack_t stack{};
    stack.ss_sp = signal_stack.data();
    stack.ss_size = signal_stack.size();
    sigaltstack(&stack, nullptr);
    for_each_ending_signal([](int sig) { install_unless_ignored(sig, on_ending_signal, 0); });
    for (const int sig : crash_signals) install(sig, on_ending_signal, SA_RESETHAND | SA_ONSTACK);
    // A write past the file-size limit then fails with EFBIG, which the data files report
    // as a full disk, instead of ending the editor.
    signal(SIGXFSZ, SIG_IGN);
    install_unless_ignored(SIGTSTP, on_stop_signal, SA_RESTART);
    install(SIGCONT, on_continue_signal, SA_RESTART);
    install(SIGWINCH, on_window_signal, SA_RESTART);
    std::set_terminate([] {
        restore_terminal();
        std::abort();
    });
}

}  // namespace

bool write_fully(int fd, std::string_view bytes, WritePatience patience)
{
    std::size_t done = 0;
    int stalls = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        // A console's output held by its Scroll Lock goes on at once. TCOON alone starts
        // only output that TCOOFF stopped; TCOOFF on held output only marks it so.
        if (written < 0 && errno == EAGAIN && fd == terminal_output && session.output_flags >= 0) {
            tcflow(fd, TCOOFF);
            tcflow(fd, TCOON);
        }
        // Someone made the terminal non-blocking: wait until it takes more.
        if (written < 0 && errno == EAGAIN && (patience.stalls == 0 || ++stalls < patience.stalls)) {
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, patience.stall_ms);
            continue;
        }
        return false;
    }
    return true;
}

sigset_t handled_signals() { return session.handled; }

sigset_t frame_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
}

termios raw_modes(termios modes)
{
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | ISTRIP | INLCR | IGNCR | ICRNL | IXON | INPCK);
    modes.c_iflag |= PARMRK;
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    return modes;
}

bool begin_session()
{
    if (tcgetattr(terminal_input, &session.saved) != 0) return false;
    session.raw = raw_modes(session.saved);
    sigemptyset(&session.handled);
    for_each_ending_signal([](int sig) { sigaddset(&session.handled, sig); });
    sigaddset(&session.handled, SIGTSTP);
    sigaddset(&session.handled, SIGCONT);
    sigaddset(&session.handled, SIGWINCH);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        session.wake_read = wake[0];
        session.wake_write = wake[1];
    }
    // Every undo is in place before the first change is made.
    const SignalBlock block{handled_signals()};
    build_sequences();
    install_handlers();
    session.active = 1;
    return true;
}

void apply_raw_modes() { tcsetattr(terminal_input, TCSADRAIN, &session.raw); }

std::string_view enter_sequence() { return session.enter.view(); }

void add_late_change(ModeChange change)
{
    const SignalBlock block{handled_signals()};
    if (session.late_change_count == session.late_changes.size()) return;
    session.late_changes[session.late_change_count++] = change;
    build_sequences();
}

void keep_console_lights(int console_fd, int lights)
{
    const SignalBlock block{handled_signals()};
    session.console_fd = console_fd;
    session.lights_to_restore = lights;
}

void restart_held_output()
{
    const SignalBlock block{handled_signals()};
    const int flags = fcntl(terminal_output, F_GETFL);
    if (flags < 0 || fcntl(terminal_output, F_SETFL, flags | O_NONBLOCK) != 0) return;
    session.output_flags = flags;
}

bool write_on_the_way_out(std::string_view bytes)
{
    // Without blocking: a terminal that stopped reading (frozen, or held by a flow-control
    // stop) would otherwise hold a write, and the signal handler making it, for as long
    // as it reads nothing. The flag belongs to the terminal's open file, which the shell
    // shares, so it goes back as it was at once.
    const int flags = fcntl(terminal_output, F_GETFL);
    const bool switched = flags >= 0 && (flags & O_NONBLOCK) == 0 &&
                          fcntl(terminal_output, F_SETFL, flags | O_NONBLOCK) == 0;
    const bool written = write_fully(terminal_output, bytes, patience_on_the_way_out);
    if (switched) fcntl(terminal_output, F_SETFL, flags);
    return written;
}

void restore_terminal()
{
    if (!session.active) return;
    session.active = 0;
    const bool written = write_on_the_way_out(session.leave.view());
    if (written && session.fence_on_leaving) fence_off_reports();
    if (session.output_flags >= 0) fcntl(terminal_output, F_SETFL, session.output_flags);
    // The lock flags stay as the editor set them; the lights go back to what they showed.
    if (session.lights_to_restore >= 0)
        ioctl(session.console_fd, KDSETLED, static_cast<unsigned long>(session.lights_to_restore));
    // At once, not after the output has drained, which a terminal that stopped reading
    // never lets happen. Then the keys typed for the editor go, so they do not reach the
    // shell; a key typed in between comes under the shell's settings and goes too.
    tcsetattr(terminal_input, TCSANOW, &session.saved);
    tcflush(terminal_input, TCIFLUSH);
}

void end_session()
{
    // From here the terminal is the shell's again, where Ctrl+C and Ctrl+\ raise their
    // signals: a key pressed in the moment before the exit must not end the editor by
    // signal. Held back, they die with the process.
    sigprocmask(SIG_BLOCK, &session.handled, nullptr);
    restore_terminal();
    if (session.wake_read >= 0) close(session.wake_read);
    if (session.wake_write >= 0) close(session.wake_write);
    session.wake_read = session.wake_write = -1;
}

NotedSignals take_noted_signals()
{
    const NotedSignals noted{session.resized != 0, session.continued != 0};
    session.resized = 0;
    session.continued = 0;
    return noted;
}

int wake_fd() { return session.wake_read; }

void drain_wakes()
{
    std::array<char, 64> drained;
    while (read(session.wake_read, drained.data(), drained.size()) > 0) {
    }
}
