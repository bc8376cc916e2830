#include "terminal/posix_terminal.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include <poll.h>
#include <time.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "terminal/console_locks.h"
#include "terminal/key_wait.h"
#include "terminal/normal_screen.h"
#include "terminal/terminal_session.h"
#include "frames/sequences.h"
#include "frames/terminfo_abilities.h"

namespace {

// How long the key wait rests before it polls again after a poll that failed for want of
// memory.
constexpr int poll_retry_ms = 10;

// The terminal is gone (a hangup): nothing can be shown or read any more.
[[noreturn]] void end_without_terminal()
{
    end_session();
    std::exit(0);
}

// Frames and the editor's other bytes: whole, or the editor ends.
void write_all(std::string_view bytes)
{
    const SignalBlock block{frame_signals()};
    if (!write_fully(terminal_output, bytes, patience_for_ever)) end_without_terminal();
}

// The editor cannot start: the reason on standard error, status 1, and nothing touched.
[[noreturn]] void refuse_to_start(const std::string& reason)
{
    const std::string line = "tornavex-editor: " + reason + "\n";
    [[maybe_unused]] const ssize_t ignored_result = write(STDERR_FILENO, line.data(), line.size());
    std::exit(1);
}

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The questions asked of the terminal at start: the kitty keyboard flags, whether modes
// 2026 (synchronized output) and 9001 (win32-input-mode) are known, and DA1 last. A
// terminal ignores what it does not know; the DA1 answer marks the end of the answers.
constexpr auto terminal_queries = BuiltSequence<32>::of([](auto& out) {
    for (const FixedSequence* query : {&sequence::ask_kitty_keyboard, &sequence::ask_synchronized_output,
                                       &sequence::ask_win32_input, &sequence::device_attributes})
        query->write(out);
});

// What switches the terminal to the protocol, and back; empty for the legacy sequences.
static_assert(kitty_keyboard_flags == 31, "the flags pushed are those the decoder reads by");
std::string_view protocol_enter(KeyProtocol protocol)
{
    switch (protocol) {
    case KeyProtocol::Kitty: return sequence::push_kitty_keyboard.bytes;
    case KeyProtocol::Win32: return sequence::win32_input_on.bytes;
    case KeyProtocol::Legacy: break;
    }
    return "";
}

std::string_view protocol_leave(KeyProtocol protocol)
{
    switch (protocol) {
    case KeyProtocol::Kitty: return sequence::pop_kitty_keyboard.bytes;
    case KeyProtocol::Win32: return sequence::win32_input_off.bytes;
    case KeyProtocol::Legacy: break;
    }
    return "";
}

}  // namespace

bool standard_streams_are_terminal() { return isatty(terminal_input) == 1 && isatty(terminal_output) == 1; }

PosixTerminal::PosixTerminal()
    : decoder_(key_dialect_for_term(environment("TERM"))),
      encoder_(color_mode_for(environment("COLORTERM")), terminfo_abilities(environment("TERM"))),
      repeat_trial_(encoder_.repeats())
{
    // The description's word on the repeat waits for the terminal's own.
    encoder_.set_repeat(false);
    // A terminal that says it is dumb, or says nothing, may not place the cursor or show
    // colours: the screen would arrive there as a stream of escape sequences.
    const std::string_view term = environment("TERM");
    if (term.empty() || term == "dumb")
        refuse_to_start(std::string{"TERM is "} + (term.empty() ? "empty or not set" : "dumb") +
                        ": the editor needs a terminal that draws a screen");
    if (!begin_session()) refuse_to_start("cannot read the terminal's modes");
    console_keyboard_ = ConsoleKeyboard::of(terminal_input);
    alternate_screen_ = has_alternate_screen(term, console_keyboard_.has_value());
    if (console_keyboard_) {
        if (const auto lights = console_keyboard_->lights_set_apart())
            keep_console_lights(console_keyboard_->fd(), *lights);
        if (ConsoleKeyboard::of(terminal_output)) restart_held_output();
        take_console_locks();
    }
    apply_raw_modes();
    // One write for both: the queries go out with the modes, in the order they always had.
    std::string start{enter_sequence()};
    start += terminal_queries.view();
    write_all(start);
    last_input_ = std::chrono::steady_clock::now();
    measure_window();
    if (too_small_) redraw();
}

PosixTerminal::~PosixTerminal() { end_session(); }

void PosixTerminal::measure_window()
{
    winsize size{};
    // A terminal that does not tell its size is taken to be large enough.
    if (ioctl(terminal_output, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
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
    if (!have_cells_) return;
    std::string bytes;
    repeat_trial_.append_frame(bytes, encoder_, decoder_, cells_, cursor_);
    write_all(bytes);
}

void PosixTerminal::take_signals()
{
    const NotedSignals noted = take_noted_signals();
    if (!noted.resized && !noted.continued) return;
    // The answers may have been thrown away with the input when the editor was stopped.
    if (noted.continued && !protocols_settled_) write_all(terminal_queries.view());
    if (noted.continued) repeat_trial_.input_lost(decoder_);
    measure_window();
    redraw();
}

void PosixTerminal::settle_protocols()
{
    if (protocols_settled_ || !decoder_.replies().device_attributes) return;
    protocols_settled_ = true;
    const KeyProtocol protocol = protocol_for(decoder_.replies());
    const bool synchronized = decoder_.replies().synchronized_output;
    // A key protocol reports a key's release, which may come after the protocol is left.
    if (protocol != KeyProtocol::Legacy) add_late_change({protocol_enter(protocol), protocol_leave(protocol), true});
    // Ends a synchronized update that a signal cut short, so the terminal shows its screen again.
    if (synchronized) add_late_change({"", sequence::end_update.bytes});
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

void PosixTerminal::follow_num_lock_key(const KeyPress& press)
{
    if (!console_keyboard_ || !is_num_lock_key(press)) return;
    // The console leaves its Num Lock as it was, while the application keypad is on; the
    // editor switches it, and its light, as the key asks. The decoder has switched its own
    // already, for the keys that came with this one.
    const auto locks = console_keyboard_->lock_state();
    if (locks) console_keyboard_->set_lock_state(*locks ^ state_num_lock);
}

void PosixTerminal::show(const Cells& cells, Position cursor)
{
    cells_ = cells;
    cursor_ = cursor;
    have_cells_ = true;
    take_signals();
    if (too_small_) return;
    // A bell still waiting goes first, as it came before the frame's changes.
    std::string bytes = bell_pending_ ? std::string{sequence::bell.bytes} : std::string{};
    repeat_trial_.append_frame(bytes, encoder_, decoder_, cells_, cursor_);
    bell_pending_ = false;
    write_all(bytes);
}

void PosixTerminal::read_input(bool hung_up)
{
    std::array<char, 4096> buffer;
    const ssize_t count = read(terminal_input, buffer.data(), buffer.size());
    if (count > 0) {
        empty_reads_ = 0;
        // The locks as they stand after these keys: near enough, since a lock key is
        // rarely read together with the key after it.
        take_console_locks();
        decoder_.feed({buffer.data(), static_cast<std::size_t>(count)});
        settle_protocols();
        repeat_trial_.take_answer(decoder_, encoder_);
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
    using Clock = KeyWaitClock;
    const auto start = Clock::now();
    // A bounded wait is a pause (or a stop's settling). On the Linux console the keys held
    // are looked at meanwhile: Shift, Ctrl or Alt pressed alone sends no byte, yet ends a
    // pause. An unbounded wait never looks, so an idle screen costs no processor time.
    std::optional<std::uint8_t> held;
    if (wait && wait->count() > 0 && console_keyboard_) held = console_keyboard_->held_keys();
    std::optional<Clock::time_point> wait_ends;
    if (wait) wait_ends = start + *wait;
    // A wait of no time is a check point: it asks the terminal at most once in an interval.
    const bool check_point = wait && wait->count() <= 0;
    for (;;) {
        take_signals();
        if (auto press = decoder_.take()) {
            follow_num_lock_key(*press);
            return press;
        }

        const auto quiet = decoder_.quiet_timeout();
        std::optional<Clock::time_point> flush_at;
        if (quiet) flush_at = last_input_ + *quiet;
        const auto now = Clock::now();
        if (check_point && now - last_asked_ < check_point_interval) {
            if (flush_if_due(flush_at, now)) continue;
            return std::nullopt;
        }
        last_asked_ = now;

        std::optional<Clock::time_point> look_at;
        if (held) look_at = now + held_keys_look_interval;
        const InputWait input = wait_for_input(key_wait_timeout(now, wait_ends, flush_at, look_at));
        if (input.interrupted) continue;
        if (held && held_key_went_down(held)) return KeyPress{.kind = KeyPress::Kind::NoText};
        if (input.readable) {
            read_input(input.hung_up);
            continue;
        }
        if (input.hung_up) end_without_terminal();
        if (input.woken) continue;

        const auto after = Clock::now();
        if (flush_if_due(flush_at, after)) continue;
        if (wait_ends && after >= *wait_ends) return std::nullopt;
    }
}

PosixTerminal::InputWait PosixTerminal::wait_for_input(int timeout)
{
    std::array<pollfd, 2> watched{{{terminal_input, POLLIN, 0}, {wake_fd(), POLLIN, 0}}};
    if (timeout != 0) ring_pending_bell();
    const int ready = poll(watched.data(), wake_fd() >= 0 ? 2 : 1, timeout);
    if (ready < 0) {
        // The kernel short of memory for a moment: the keys typed so far are worth a
        // short wait and another try. A signal is taken before the wait goes on.
        if (errno == EAGAIN || errno == ENOMEM) {
            const timespec rest{0, poll_retry_ms * 1'000'000L};
            nanosleep(&rest, nullptr);
        } else if (errno != EINTR) {
            end_without_terminal();
        }
        return {.interrupted = true};
    }
    if (watched[1].revents & POLLIN) drain_wakes();
    return {.readable = (watched[0].revents & POLLIN) != 0,
            .hung_up = (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0,
            .woken = ready > 0};
}

bool PosixTerminal::held_key_went_down(std::optional<std::uint8_t>& held)
{
    const auto held_now = console_keyboard_->held_keys();
    if (held_now && held_key_pressed(*held, *held_now)) return true;
    // A console that stops answering is not looked at again in this wait.
    held = held_now;
    return false;
}

bool PosixTerminal::flush_if_due(std::optional<KeyWaitClock::time_point> flush_at, KeyWaitClock::time_point now)
{
    // An escape sequence's bytes arrive together; once none has come for a while, what was
    // begun is taken as keys of its own (a lone Esc).
    if (!flush_at || now < *flush_at) return false;
    decoder_.flush();
    return true;
}

// Bells wait for the frame they fall into, so that a paste refused character by character
// rings once, not once a character.
void PosixTerminal::bell() { bell_pending_ = true; }

void PosixTerminal::ring_pending_bell()
{
    if (!bell_pending_) return;
    bell_pending_ = false;
    write_all(sequence::bell.bytes);
}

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
    ring_pending_bell();
    end_session();
    // Back on the normal screen, the message is written again so that it stays after the
    // editor has gone. A terminal of one screen still shows it where the editor put it.
    std::string text = alternate_screen_ ? terminal_safe_text(last_words) : std::string{};
    if (!text.empty()) {
        text += '\n';
        write_on_the_way_out(text);
    }
    std::exit(0);
}
