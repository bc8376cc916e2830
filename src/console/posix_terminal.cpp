#include "console/posix_terminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string_view>

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/console_locks.h"
#include "console/terminfo_abilities.h"

namespace {

constexpr int input_fd = STDIN_FILENO;
constexpr int output_fd = STDOUT_FILENO;

// One mode the editor changes at start and the bytes that give it back.
struct ModeChange {
    std::string_view enter;
    std::string_view leave;
};

// In the order they are made; they are undone last first. The colours a frame sets are
// given back first of all, and the alternate screen is left last, so that the normal
// screen comes back with the terminal's own colours and modes.
constexpr std::array<ModeChange, 6> mode_changes = {{
    {"\x1b[?1049h", "\x1b[?1049l"},  // the alternate screen, so the shell's screen comes back
    {"\x1b=", "\x1b>"},              // application keypad: the keypad's keys tell themselves apart
    {"\x1b[?2004h", "\x1b[?2004l"},  // bracketed paste: pasted text cannot pass for keys
    {"\x1b[?7l", "\x1b[?7h"},        // no autowrap: row 25, column 80 is written without a scroll
    {"\x1b[?25l", "\x1b[?25h"},      // the cursor, hidden until the first frame places it
    {"", "\x1b[0m"},                 // the colours, set by every frame
}};

// CAN first: it ends any escape sequence that a signal cut short in the middle of a frame.
constexpr std::string_view cancel_sequence = "\x18";

// Ends a synchronized update that a signal cut short, so the terminal shows its screen again.
constexpr std::string_view end_of_update = "\x1b[?2026l";

// For KDSETLED: any value above 7 makes the console's lights follow its lock flags again.
constexpr unsigned long lights_follow_flags = 0xFF;

constexpr std::size_t sequence_room = 128;

// What the signal handlers need, set up before any of them can run. The handlers read
// only this and call only async-signal-safe functions.
struct Session {
    termios saved{};  // the terminal's modes as found
    termios raw{};    // the editor's
    std::array<char, sequence_room> enter{};
    std::size_t enter_length = 0;
    std::array<char, sequence_room> leave{};
    std::size_t leave_length = 0;
    // Modes changed once the terminal's answers came: its key protocol, synchronized output.
    std::array<ModeChange, 2> late_changes{};
    std::size_t late_change_count = 0;
    // A Linux console whose lights did not follow its lock flags: its fd and the lights it
    // showed, given back at the end; -1 otherwise.
    int console_fd = -1;
    int lights_to_restore = -1;
    volatile std::sig_atomic_t active = 0;  // the terminal is in the editor's modes
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
    int wake_read = -1;  // a pipe that wakes the key wait when a signal was noted
    int wake_write = -1;
};

Session session;

// Room for the crash handlers when the fault was running out of stack.
alignas(16) std::array<char, 64 * 1024> signal_stack;

const std::array<int, 4> ending_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
const std::array<int, 8> crash_signals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGXCPU, SIGXFSZ};

sigset_t handled_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : ending_signals) sigaddset(&set, sig);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
}

// Signals that must not come between the bytes of a frame or a change of the session.
class SignalBlock {
public:
    explicit SignalBlock(const sigset_t& set) { sigprocmask(SIG_BLOCK, &set, &old_); }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t old_;
};

sigset_t frame_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
}

// Async-signal-safe: writes as much as the terminal takes, and gives up quietly on a
// terminal that is gone.
void write_raw(const char* bytes, std::size_t length)
{
    std::size_t done = 0;
    int stalls = 0;
    while (done < length) {
        const ssize_t written = write(output_fd, bytes + done, length - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN && ++stalls < 50) {
            pollfd out{output_fd, POLLOUT, 0};
            poll(&out, 1, 100);
            continue;
        }
        return;
    }
}

void append(std::array<char, sequence_room>& to, std::size_t& length, std::string_view bytes)
{
    for (const char byte : bytes)
        if (length < to.size()) to[length++] = byte;
}

// Call with the handled signals blocked, or before any handler is installed.
void build_sequences()
{
    session.enter_length = 0;
    session.leave_length = 0;
    append(session.leave, session.leave_length, cancel_sequence);
    // The late changes were made last, on the alternate screen; they are undone first, so
    // that the kitty flags come off the stack of the screen they were pushed on.
    for (std::size_t i = session.late_change_count; i-- > 0;)
        append(session.leave, session.leave_length, session.late_changes[i].leave);
    for (auto change = mode_changes.rbegin(); change != mode_changes.rend(); ++change)
        append(session.leave, session.leave_length, change->leave);
    for (const ModeChange& change : mode_changes) append(session.enter, session.enter_length, change.enter);
    for (std::size_t i = 0; i < session.late_change_count; ++i)
        append(session.enter, session.enter_length, session.late_changes[i].enter);
}

// Async-signal-safe. Gives the terminal back as it was found; a second call does nothing.
void restore_terminal()
{
    if (!session.active) return;
    session.active = 0;
    write_raw(session.leave.data(), session.leave_length);
    // The lock flags stay as the editor set them; the lights go back to what they showed.
    if (session.lights_to_restore >= 0)
        ioctl(session.console_fd, KDSETLED, static_cast<unsigned long>(session.lights_to_restore));
    // TCSAFLUSH: keys typed for the editor must not reach the shell.
    tcsetattr(input_fd, TCSAFLUSH, &session.saved);
}

// Async-signal-safe. Takes the terminal over again after a stop. The modes come first:
// in the background that stops the editor until it is brought to the foreground.
void reenter_terminal()
{
    tcsetattr(input_fd, TCSADRAIN, &session.raw);
    write_raw(session.enter.data(), session.enter_length);
    if (session.lights_to_restore >= 0) ioctl(session.console_fd, KDSETLED, lights_follow_flags);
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

// A terminating or crash signal: the terminal back, then the signal's own action, so the
// program ends as the signal asks (a core for a crash). The raised signal is blocked
// while the handler runs and strikes as soon as it returns.
void on_ending_signal(int sig)
{
    restore_terminal();
    set_default_action(sig);
    raise(sig);
}

void install(int sig, void (*handler)(int), int flags);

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
    if (session.active) tcsetattr(input_fd, TCSADRAIN, &session.raw);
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

void install(int sig, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled_signals();
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

bool ignored(int sig)
{
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

void install_handlers()
{
    stack_t stack{};
    stack.ss_sp = signal_stack.data();
    stack.ss_size = signal_stack.size();
    sigaltstack(&stack, nullptr);
    // A signal the editor was started to ignore (as by nohup) stays ignored.
    for (const int sig : ending_signals)
        if (!ignored(sig)) install(sig, on_ending_signal, 0);
    for (const int sig : crash_signals) install(sig, on_ending_signal, SA_RESETHAND | SA_ONSTACK);
    if (!ignored(SIGTSTP)) install(SIGTSTP, on_stop_signal, SA_RESTART);
    install(SIGCONT, on_continue_signal, SA_RESTART);
    install(SIGWINCH, on_window_signal, SA_RESTART);
    std::set_terminate([] {
        restore_terminal();
        std::abort();
    });
}

// Raw input: every byte as typed, Ctrl+C, Ctrl+Z, Ctrl+\, Ctrl+S and Ctrl+Q included, no
// echo, and reads that never wait (the waiting is done by poll). A break on the line is
// marked FF 00 00, which UTF-8 never contains, so it can be read as Ctrl+Break.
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

// The terminal is gone (a hangup): nothing can be shown or read any more.
[[noreturn]] void end_without_terminal()
{
    restore_terminal();
    std::exit(0);
}

void write_all(std::string_view bytes)
{
    const SignalBlock block{frame_signals()};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(output_fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            // Someone made the terminal non-blocking: wait until it takes more.
            pollfd out{output_fd, POLLOUT, 0};
            poll(&out, 1, -1);
            continue;
        }
        end_without_terminal();
    }
}

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Milliseconds from now to a deadline, rounded up so a wait never ends early; 0 once due.
int milliseconds_until(std::chrono::steady_clock::time_point deadline, std::chrono::steady_clock::time_point now)
{
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<decltype(left)>(left, 24 * 60 * 60 * 1000));
}

}  // namespace

bool standard_streams_are_terminal() { return isatty(input_fd) == 1 && isatty(output_fd) == 1; }

std::optional<ConsoleKeyboard> ConsoleKeyboard::of(int fd)
{
    // Only a virtual console knows the keyboard type request.
    char type = 0;
    if (ioctl(fd, KDGKBTYPE, &type) != 0) return std::nullopt;
    return ConsoleKeyboard{fd};
}

std::optional<std::uint8_t> ConsoleKeyboard::lock_state() const
{
    char flags = 0;
    if (ioctl(fd_, KDGKBLED, &flags) != 0) return std::nullopt;
    return lock_state_of_console(static_cast<std::uint8_t>(flags));
}

std::optional<std::uint8_t> ConsoleKeyboard::lights() const
{
    char lights = 0;
    if (ioctl(fd_, KDGETLED, &lights) != 0) return std::nullopt;
    return static_cast<std::uint8_t>(lights);
}

void ConsoleKeyboard::set_lock_state(std::uint8_t lock_state) const
{
    char current = 0;
    if (ioctl(fd_, KDGKBLED, &current) != 0) return;
    const std::uint8_t flags = console_lock_flags(lock_state, static_cast<std::uint8_t>(current));
    if (ioctl(fd_, KDSKBLED, static_cast<unsigned long>(flags)) != 0) return;
    ioctl(fd_, KDSETLED, lights_follow_flags);
}

PosixTerminal::PosixTerminal()
    : decoder_(key_dialect_for_term(environment("TERM"))),
      encoder_(color_mode_for(environment("COLORTERM")), terminfo_abilities(environment("TERM")))
{
    if (tcgetattr(input_fd, &session.saved) != 0) {
        constexpr std::string_view message = "tornavex-editor: cannot read the terminal's modes\n";
        [[maybe_unused]] const ssize_t ignored_result = write(STDERR_FILENO, message.data(), message.size());
        std::exit(1);
    }
    session.raw = raw_modes(session.saved);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        session.wake_read = wake[0];
        session.wake_write = wake[1];
    }
    {
        // Every undo is in place before the first change is made.
        const SignalBlock block{handled_signals()};
        build_sequences();
        install_handlers();
        session.active = 1;
    }
    console_keyboard_ = ConsoleKeyboard::of(input_fd);
    if (console_keyboard_) {
        const auto lights = console_keyboard_->lights();
        const auto locks = console_keyboard_->lock_state();
        // Lights that do not show the locks were set on their own, by someone: they get
        // back what they showed, once the editor has made them follow the locks.
        if (lights && locks && *lights != console_lock_flags(*locks, 0)) {
            const SignalBlock block{handled_signals()};
            session.console_fd = console_keyboard_->fd();
            session.lights_to_restore = *lights;
        }
        take_console_locks();
    }
    tcsetattr(input_fd, TCSADRAIN, &session.raw);
    write_all({session.enter.data(), session.enter_length});
    write_all(terminal_queries);
    last_input_ = std::chrono::steady_clock::now();
    measure_window();
    if (too_small_) redraw();
}

PosixTerminal::~PosixTerminal()
{
    restore_terminal();
    if (session.wake_read >= 0) close(session.wake_read);
    if (session.wake_write >= 0) close(session.wake_write);
    session.wake_read = session.wake_write = -1;
}

void PosixTerminal::measure_window()
{
    winsize size{};
    // A terminal that does not tell its size is taken to be large enough.
    if (ioctl(output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        window_rows_ = size.ws_row;
        window_columns_ = size.ws_col;
        too_small_ = window_rows_ < screen_rows || window_columns_ < screen_columns;
    } else {
        too_small_ = false;
    }
}

void PosixTerminal::redraw()
{
    encoder_.invalidate();
    if (too_small_) {
        const std::string notice = small_window_notice(window_rows_, window_columns_);
        write_all(encoder_.synchronized() ? synchronized_update(notice) : notice);
        return;
    }
    if (have_cells_) write_all(encoder_.frame(cells_, cursor_));
}

void PosixTerminal::take_signals()
{
    if (!session.resized && !session.continued) return;
    // The answers may have been thrown away with the input when the editor was stopped.
    if (session.continued && !protocols_settled_) write_all(terminal_queries);
    session.resized = 0;
    session.continued = 0;
    measure_window();
    redraw();
}

void PosixTerminal::settle_protocols()
{
    if (protocols_settled_ || !decoder_.replies().device_attributes) return;
    protocols_settled_ = true;
    const KeyProtocol protocol = protocol_for(decoder_.replies());
    const bool synchronized = decoder_.replies().synchronized_output;
    {
        const SignalBlock block{handled_signals()};
        if (protocol != KeyProtocol::Legacy)
            session.late_changes[session.late_change_count++] = {protocol_enter(protocol), protocol_leave(protocol)};
        if (synchronized) session.late_changes[session.late_change_count++] = {"", end_of_update};
        build_sequences();
    }
    // The terminal sends the new events only once it has read this, so every byte still
    // to come reads right under the new protocol, and the legacy bytes before them too.
    write_all(protocol_enter(protocol));
    decoder_.set_protocol(protocol);
    encoder_.set_synchronized(synchronized);
}

void PosixTerminal::take_console_locks()
{
    if (!console_keyboard_) return;
    const auto locks = console_keyboard_->lock_state();
    if (!locks) return;
    decoder_.set_num_lock((*locks & state_num_lock) != 0);
    decoder_.set_caps_lock((*locks & state_caps_lock) != 0);
}

void PosixTerminal::show(const Cells& cells, Position cursor)
{
    cells_ = cells;
    cursor_ = cursor;
    have_cells_ = true;
    take_signals();
    if (too_small_) return;
    write_all(encoder_.frame(cells, cursor));
}

void PosixTerminal::read_input(bool hung_up)
{
    std::array<char, 4096> buffer;
    const ssize_t count = read(input_fd, buffer.data(), buffer.size());
    if (count > 0) {
        empty_reads_ = 0;
        // The locks as they stand after these keys: near enough, since a lock key is
        // rarely read together with the key after it.
        take_console_locks();
        decoder_.feed({buffer.data(), static_cast<std::size_t>(count)});
        settle_protocols();
        last_input_ = std::chrono::steady_clock::now();
        return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (count < 0) end_without_terminal();  // EIO: the terminal hung up
    // Nothing to read although poll said there was: a hung-up terminal, or input that a
    // stop in between flushed (the terminal is given back with TCSAFLUSH). Only the first
    // ends the editor; many in a row would mean a terminal that never blocks again.
    if (hung_up || ++empty_reads_ > 100) end_without_terminal();
}

std::optional<KeyPress> PosixTerminal::next_press(Wait wait)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
        take_signals();
        if (auto press = decoder_.take()) return press;

        const auto now = Clock::now();
        const auto quiet = decoder_.quiet_timeout();
        // Without a deadline and with nothing pending, poll sleeps until a byte or a
        // signal comes: an idle screen costs no processor time.
        int timeout = -1;
        if (wait) timeout = milliseconds_until(start + *wait, now);
        if (quiet) {
            const int flush_in = milliseconds_until(last_input_ + *quiet, now);
            timeout = timeout < 0 ? flush_in : std::min(timeout, flush_in);
        }

        std::array<pollfd, 2> watched{{{input_fd, POLLIN, 0}, {session.wake_read, POLLIN, 0}}};
        const int ready = poll(watched.data(), session.wake_read >= 0 ? 2 : 1, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            end_without_terminal();
        }
        if (watched[1].revents & POLLIN) {
            std::array<char, 64> drained;
            while (read(session.wake_read, drained.data(), drained.size()) > 0) {
            }
        }
        const bool hung_up = (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (watched[0].revents & POLLIN) {
            read_input(hung_up);
            continue;
        }
        if (hung_up) end_without_terminal();
        if (ready > 0) continue;

        const auto after = Clock::now();
        if (quiet && after >= last_input_ + *quiet) {
            decoder_.flush();
            continue;
        }
        if (wait && after >= start + *wait) return std::nullopt;
    }
}

void PosixTerminal::bell() { write_all("\a"); }

void PosixTerminal::set_lock_state(std::uint8_t flags)
{
    // A terminal emulator gives no way to the keyboard's locks, so the lock-state byte
    // changes nothing there. The Linux console's locks are set, and the decoder reads the
    // keys by them from now on (Num Lock decides what the keypad's keys are).
    if (!console_keyboard_) return;
    console_keyboard_->set_lock_state(flags);
    take_console_locks();
}

void PosixTerminal::end_program(const std::string& last_words)
{
    restore_terminal();
    // On the normal screen again, so the message stays after the editor has gone.
    std::string text = terminal_safe_text(last_words);
    if (!text.empty()) {
        text += '\n';
        write_raw(text.data(), text.size());
    }
    std::exit(0);
}
