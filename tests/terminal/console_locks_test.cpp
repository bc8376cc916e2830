/*
 * Checks, with tables of bytes, the conversions between the lock-state byte and the console's lock
 * flags, and the detection of newly held keys.
 */
#include "terminal/console_locks.h"

#include <gtest/gtest.h>

// The locks sit in bits 4 to 6 of the state byte and in bits 0 to 2 of the console flags, whose
// bits 4 to 6 must survive. State 0x20 over current 0x75 gives 0x02 from the state plus the kept
// 0x70, so 0x72.
TEST(ConsoleLocks, TheLockStateByteSetsTheConsoleLocksAndKeepsItsResetFlags)
{
    struct Case {
        const char* name;
        std::uint8_t lock_state, current, flags;
    };
    const Case cases[] = {
        {"start-up: all off", 0x00, 0x07, 0x00},
        {"quit: Insert on, locks off", 0x80, 0x02, 0x00},
        {"Scroll Lock", 0x10, 0x00, 0x01},
        {"Num Lock", 0x20, 0x00, 0x02},
        {"Caps Lock", 0x40, 0x00, 0x04},
        {"all three", 0x70, 0x00, 0x07},
        {"held keys have no console flag", 0x0F, 0x00, 0x00},
        {"reset flags kept", 0x20, 0x75, 0x72},
        {"reset flags kept, locks off", 0x80, 0x37, 0x30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(console_lock_flags(c.lock_state, c.current), c.flags);
    }
}

// Only the low three flag bits count: 0x07 gives 0x70, while 0x70 alone gives 0.
TEST(ConsoleLocks, TheConsoleLocksGiveTheLockStateBits)
{
    struct Case {
        std::uint8_t flags, lock_state;
    };
    const Case cases[] = {
        {0x00, 0x00}, {0x01, 0x10}, {0x02, state_num_lock}, {0x04, state_caps_lock}, {0x07, 0x70},
        // The reset flags are not the locks in force.
        {0x70, 0x00}, {0x76, state_num_lock | state_caps_lock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        EXPECT_EQ(lock_state_of_console(c.flags), c.lock_state);
    }
}

// A press is a bit set now that was clear before; released bits do not count. From 0x11 to 0x21,
// bit 0x20 is new, so it is a press although 0x10 was let go.
TEST(ConsoleLocks, AKeyHeldSinceTheLastLookIsAPress)
{
    struct Case {
        const char* name;
        std::uint8_t before, now;
        bool pressed;
    };
    const Case cases[] = {
        {"nothing held", 0x00, 0x00, false},
        {"left Shift pressed", 0x00, 0x11, true},
        {"Ctrl pressed", 0x00, 0x44, true},
        {"Alt pressed", 0x00, 0x08, true},
        {"Shift still held", 0x11, 0x11, false},
        {"Shift let go", 0x11, 0x00, false},
        {"Ctrl pressed while Shift is held", 0x11, 0x55, true},
        {"one Shift let go, the other pressed", 0x11, 0x21, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(held_key_pressed(c.before, c.now), c.pressed);
    }
}
