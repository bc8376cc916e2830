/*
 * Wraps each console request in an ioctl on the stored descriptor. A query that the console
 * refuses gives an empty optional, so a caller can tell no answer from a byte of zero.
 */
#include "terminal/linux_console.h"

#include <linux/kd.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>

#include "terminal/console_locks.h"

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

std::optional<std::uint8_t> ConsoleKeyboard::lights_set_apart() const
{
    const auto shown = lights();
    const auto locks = lock_state();
    // The 0 leaves the reset flags out, so only the three lock bits are compared. With Num Lock
    // alone on, lights of 0x02 match and give none, while 0x04 is returned.
    if (!shown || !locks || *shown == console_lock_flags(*locks, 0)) return std::nullopt;
    return shown;
}

std::optional<std::uint8_t> ConsoleKeyboard::held_keys() const
{
    // The request's subcode goes in the byte that the answer comes back in.
    char state = TIOCL_GETSHIFTSTATE;
    if (ioctl(fd_, TIOCLINUX, &state) != 0) return std::nullopt;
    return static_cast<std::uint8_t>(state);
}

void ConsoleKeyboard::set_lock_state(std::uint8_t lock_state) const
{
    char current = 0;
    if (ioctl(fd_, KDGKBLED, &current) != 0) return;
    // KDSKBLED takes the reset flags in the same byte, so they are read first and carried over;
    // otherwise setting a lock would clear them.
    const std::uint8_t flags = console_lock_flags(lock_state, static_cast<std::uint8_t>(current));
    if (ioctl(fd_, KDSKBLED, static_cast<unsigned long>(flags)) != 0) return;
    ioctl(fd_, KDSETLED, console_lights_follow_flags);
}
