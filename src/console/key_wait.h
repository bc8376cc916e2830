#pragma once
// How long the key wait may sleep in poll: until the earlier of two moments, the end of
// the wait the caller asked for and the moment a sequence that stopped half-way is to be
// read as the keys it began with. Pure, so the arithmetic can be tried from a table.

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

// The poll timeout in milliseconds; -1 (sleep until a byte or a signal comes) when there
// is neither a wait's end nor a pending sequence, so that an idle screen costs no
// processor time.
constexpr int key_wait_timeout(KeyWaitClock::time_point now, std::optional<KeyWaitClock::time_point> wait_ends,
                               std::optional<KeyWaitClock::time_point> flush_at)
{
    int timeout = -1;
    if (wait_ends) timeout = milliseconds_until(*wait_ends, now);
    if (flush_at) {
        const int flush_in = milliseconds_until(*flush_at, now);
        timeout = timeout < 0 ? flush_in : std::min(timeout, flush_in);
    }
    return timeout;
}
