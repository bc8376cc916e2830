#pragma once
// The terminal session: the terminal's modes as the editor found them and as it runs
// them, the bytes that enter and leave every mode it changed, and the signal handlers that
// give the terminal back on every way out.
//
// The rule of this file: everything in it may run inside a signal handler, or be cut
// short by one. So it allocates no memory, takes no lock, and calls only functions that
// POSIX lists as async-signal-safe (write, read, poll, fcntl, clock_gettime, tcgetattr,
// tcsetattr, tcflush, tcflow, sigaction, sigprocmask, raise and their like) and ioctl, a bare
// system call. Three calls are outside that list, pipe2, std::set_terminate and the C
// library's count of the real-time signals: all are made once, as the session begins,
// never from a handler. The session is one static object, filled before any handler can
// run and changed afterwards only with the handled signals blocked. A handler leaves what
// it noted (a new window size, a return from a stop) in flags for the key wait, and wakes
// that wait through a pipe.
//
// Invariant: from begin_session on, every mode the editor changes has its undo in the
// leave sequence before the change is made, and restore_terminal writes that sequence and
// puts the found modes back once for each time the editor took the terminal over.

#include <csignal>
#include <cstddef>
#include <string_view>

#include <termios.h>
#include <unistd.h>

// The terminal is that of standard input and output.
inline constexpr int terminal_input = STDIN_FILENO;
inline constexpr int terminal_output = STDOUT_FILENO;

// One mode the editor changes and the bytes that give it back.
struct ModeChange {
    std::string_view enter;
    std::string_view leave;
    // Whether the terminal may still send reports made under the mode after it has read
    // the leave bytes (a key's release, reported once the key comes up): then the way out
    // fences them off before the shell can read them.
    bool reports_after_leaving = false;
};

// How long the way out waits for the terminal's answer that fences off its last reports.
inline constexpr int fence_wait_ms = 500;

// Finds the end of a terminal's answer to a device attributes request (CSI ? ... c) in
// bytes that come in pieces, whatever comes before it.
class AnswerFinder {
public:
    // Whether this byte ends the answer.
    bool feed(char byte)
    {
        if (byte == '\x1b') {
            state_ = 1;
        } else if (state_ == 1) {
            state_ = byte == '[' ? 2 : 0;
        } else if (state_ == 2) {
            state_ = byte == '?' ? 3 : 0;
        } else if (state_ == 3) {
            if (byte == 'c') {
                state_ = 0;
                return true;
            }
            if (!((byte >= '0' && byte <= '9') || byte == ';')) state_ = 0;
        }
        return false;
    }

private:
    int state_ = 0;  // 0 nothing, 1 ESC, 2 ESC [, 3 ESC [ ? and parameters
};

// How long a write waits while the terminal takes nothing (a non-blocking terminal that is
// full): `stalls` waits of `stall_ms` each, then it gives up; 0 stalls wait for ever.
struct WritePatience {
    int stall_ms;
    int stalls;
};
inline constexpr WritePatience patience_for_ever{-1, 0};
// On the way out: a terminal that stopped reading must not hold the editor for more
// than about five seconds.
inline constexpr WritePatience patience_on_the_way_out{100, 50};

// The one write loop to the terminal: writes all of `bytes` to `fd`, again after an
// interruption, waiting as `patience` allows while the terminal takes nothing. False when
// not everything was written: the terminal is gone, or it stalled past the patience.
bool write_fully(int fd, std::string_view bytes, WritePatience patience);

// The signals that the session's handlers take: while they are blocked, no handler runs.
sigset_t handled_signals();
// The signals that must not come between the bytes of a frame: a stop, a return from one,
// a new window size (each of them writes to the terminal or asks for a redraw).
sigset_t frame_signals();

// Holds a set of signals back for as long as it lives; they strike once it is gone.
class SignalBlock {
public:
    explicit SignalBlock(const sigset_t& set) { sigprocmask(SIG_BLOCK, &set, &old_); }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t old_;
};

// Raw input: every byte as typed, Ctrl+C, Ctrl+Z, Ctrl+\, Ctrl+S and Ctrl+Q included, no
// echo, and reads that never wait (the waiting is done by poll). A break on the line is
// marked FF 00 00, which UTF-8 never contains, so it can be read as Ctrl+Break.
termios raw_modes(termios modes);

// Takes over the terminal of standard input and output: reads its modes as found, builds
// the sequences and installs the handlers, so that every undo is in place before the
// first change. False, with nothing changed, when the terminal's modes cannot be read.
// Call once.
bool begin_session();

// Puts the editor's raw modes in force; the enter sequence is for the caller to write.
void apply_raw_modes();
// The bytes that make the start-up changes (and any late ones), in order.
std::string_view enter_sequence();

// A mode changed once the terminal's answers came (its key protocol, synchronized
// output): undone first on the way out, made again after a stop. At most two.
void add_late_change(ModeChange change);

// A Linux console whose lights did not follow its lock flags: they get back what they
// showed on every way out, and follow the flags again after a stop.
void keep_console_lights(int console_fd, int lights);

// A Linux console's output, which its Scroll Lock holds (the kernel stops it, as Ctrl+S
// would): from now on the editor's writes there never wait, and a write that finds the
// output held starts it again, so the editor never hangs in a write. The output's own
// blocking mode is given back on every way out.
void restart_held_output();

// Gives the terminal back as it was found: the leave sequence, written without blocking,
// the lights, the modes, set at once (dropping the keys typed for the editor). Where a
// mode left may still send reports, the terminal is first asked for its device
// attributes, and everything it sends up to the answer is dropped, waiting at most
// fence_wait_ms: a terminal answers in order, so nothing it sent under the mode comes
// after the answer. A second call does nothing.
void restore_terminal();

// Writes bytes on the way out, never blocking: a terminal that takes nothing gets what
// it took within patience_on_the_way_out. False when not everything was written.
bool write_on_the_way_out(std::string_view bytes);

// The end of the editor's run on its normal ways out: holds the handled signals back for
// the rest of the run, restores the terminal and closes the wake pipe.
void end_session();

// What the handlers noted since the last call; noting a thing again clears it.
struct NotedSignals {
    bool resized = false;
    bool continued = false;
};
NotedSignals take_noted_signals();

// The end of the pipe that a handler writes to, to wake the key wait; -1 without one.
int wake_fd();
// Empties the wake pipe once the key wait has woken.
void drain_wakes();
