// How long the key wait sleeps in poll, from the end of the caller's wait and the moment a
// half-read sequence is due to be flushed, each given here as the time left from now.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "terminal/key_wait.h"

using namespace std::chrono_literals;

namespace {

using Left = std::optional<std::chrono::microseconds>;

// A thousand hours past the clock's zero, so the cases that lie a few milliseconds back are still
// ordinary moments after it.
const KeyWaitClock::time_point now{1000h};

// The moment `left` from now, or none.
std::optional<KeyWaitClock::time_point> at(Left left)
{
    if (!left) return std::nullopt;
    return now + *left;
}

}  // namespace

// The result is in whole milliseconds as poll takes them: -1 sleeps without limit, 0 returns at
// once. A moment already past must give 0, because poll would take a negative number for no limit.
// Parts of a millisecond round up: 200 us cut to 0 would wake the caller before its moment, again
// and again. Forty days are 3,456,000,000 ms, more than a 32-bit int holds, so one sleep is capped
// at a day.
TEST(KeyWaitTimeout, SleepsUntilTheEarlierMomentRoundedUp)
{
    struct Case {
        const char* what;
        Left wait_ends, flush_at;
        int timeout;
    };
    const Case cases[] = {
        {"nothing to wait for: until a byte or a signal", std::nullopt, std::nullopt, -1},
        {"a wait with 70 ms left", 70ms, std::nullopt, 70},
        {"a wait that ends now", 0ms, std::nullopt, 0},
        {"a wait that ended 5 ms ago", -5ms, std::nullopt, 0},
        {"a fifth of a millisecond left is a whole one", 200us, std::nullopt, 1},
        {"just over 1 ms left is 2", 1001us, std::nullopt, 2},
        {"a pending sequence alone", std::nullopt, 10ms, 10},
        {"the flush comes first", 70ms, 10ms, 10},
        {"the wait ends first", 5ms, 10ms, 5},
        {"a wait that is over is not outlasted by the flush", 0ms, 10ms, 0},
        {"a flush that is due is not outlasted by the wait", 70ms, -1ms, 0},
        {"a wait of 40 days sleeps a day at a time", 40 * 24h, std::nullopt, 86'400'000},
        {"a long wait beside a flush", 40 * 24h, 3ms, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(key_wait_timeout(now, at(c.wait_ends), at(c.flush_at)), c.timeout);
    }
}

// The look is a third moment under the same rule, the earliest wins: of 2000, 3 and 10 ms the
// sleep is 3. The test above leaves this argument out, which must mean the same as no look.
TEST(KeyWaitTimeout, ALookAtTheKeysHeldComesBetweenTheOtherMoments)
{
    struct Case {
        const char* what;
        Left wait_ends, flush_at, look_at;
        int timeout;
    };
    const Case cases[] = {
        {"a pause with 2 s left looks in 10 ms", 2000ms, std::nullopt, 10ms, 10},
        {"a pause that ends first", 4ms, std::nullopt, 10ms, 4},
        {"a flush before the look", 2000ms, 3ms, 10ms, 3},
        {"a look that is due", 2000ms, std::nullopt, -2ms, 0},
        {"no look: the pause's end", 2000ms, std::nullopt, std::nullopt, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(key_wait_timeout(now, at(c.wait_ends), at(c.flush_at), at(c.look_at)), c.timeout);
    }
}
