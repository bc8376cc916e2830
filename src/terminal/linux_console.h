#pragma once
// The keyboard of a Linux virtual console, reached through the console's ioctls on a file
// descriptor of it: its lock flags and their lights. Anything else (a pseudo-terminal, a
// serial line, a file) has none. Which lock-state bit is which console flag is in
// console_locks.h.

#include <cstdint>
#include <optional>

class ConsoleKeyboard {
public:
    // The console keyboard behind `fd`; none when fd is not a virtual console.
    static std::optional<ConsoleKeyboard> of(int fd);

    // The locks in force, as lock-state byte bits (Scroll Lock, Num Lock, Caps Lock).
    std::optional<std::uint8_t> lock_state() const;
    // The lights as shown, in the console's lock-flag bits.
    std::optional<std::uint8_t> lights() const;
    // Lights that do not show the locks were set on their own, by someone: what they show,
    // to be given back once the editor has made them follow the locks. None while they
    // follow the locks, or where the console does not tell.
    std::optional<std::uint8_t> lights_set_apart() const;
    // The keys held (Shift, Ctrl, Alt), in the bits of the console's shift state. The
    // console tells only its controlling terminal's processes, like the editor.
    std::optional<std::uint8_t> held_keys() const;
    // Sets the locks to those of the lock-state byte and makes the lights follow them.
    // Changes nothing where the console refuses: the editor must have it as its
    // controlling terminal.
    void set_lock_state(std::uint8_t lock_state) const;
    int fd() const { return fd_; }

private:
    explicit ConsoleKeyboard(int fd) : fd_(fd) {}
    int fd_;
};
