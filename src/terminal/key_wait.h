#pragma once
// How long the key wait may sleep in poll: until the earliest of the end of the wait the
// caller asked for, the moment a sequence that stopped half-way is to be read as the keys
// it began with, and, during a pause on the Linux console, the next look at the keys held.
// Pure, so the arithmetic can be tried from a table.

#include <algorithm>
#include <chrono>
#include <optional>

using KeyWaitClock = std::chrono::steady_clock;

// A wait of no time (a check point between two steps of a drawing) asks the terminal for
// input at most this often: a key pressed earlier than that before it is seen there, and
// a drawing with many check points costs one system call rather than one each.
inline constexpr std::chrono::microseconds check_point_interval = std::chrono::milliseconds{1};

// The longest single sleep: a wait of weeks is made of sleeps of a day.
inline constexpr std::chrono::milliseconds longest_key_wait_sleep = std::chrono::hours{24};

// Milliseconds from `now` to a deadline, rounded up so a sleep never ends early; 0 once due.
constexpr int milliseconds_until(KeyWaitClock::time_point deadline, KeyWaitClock::time_point now)
{
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    return static_cast<int>(std::min(left, longest_key_wait_sleep).count());
}

// Shift, Ctrl and Alt alone send no bytes on the Linux console; while a pause runs the
// keys held are looked at this often, so that a press of one ends it. A tap lasts longer.
inline constexpr std::chrono::milliseconds held_keys_look_interval{10};

// The poll timeout in milliseconds; -1 (sleep until a byte or a signal comes) when there
// is neither a wait's end, nor a pending sequence, nor a look due, so that an idle screen
// costs no processor time.
constexpr int key_wait_timeout(KeyWaitClock::time_point now, std::optional<KeyWaitClock::time_point> wait_ends,
                               std::optional<KeyWaitClock::time_point> flush_at,
                               std::optional<KeyWaitClock::time_point> look_at = std::nullopt)
{
    int timeout = -1;
    for (const auto moment : {wait_ends, flush_at, look_at}) {
        if (!moment) continue;
        const int due_in = milliseconds_until(*moment, now);
        timeout = timeout < 0 ? due_in : std::min(timeout, due_in);
    }
    return timeout;
}
