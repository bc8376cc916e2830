/*
 * Checks how a console keeps captured key presses apart from ordinary ones. Scripted presses come
 * out in one of two ways: take_captured_key gives the key number of a held press, and poll_key
 * gives the text of the others. Start-up gives the numbers their codes, but a press is held only
 * once capture_key has been called for its number. CapturingConsole does both steps in its
 * constructor.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fake_terminal.h"
#include "screens/screens.h"
#include "support/temp_dir.h"

namespace {

// Pad keys answer to 15 to 18, 21 and 23, keypad keys to 11, 14, 19, 20, 22 and 24.
constexpr int navigation_key_numbers[] = {11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// A console whose user keys have the codes that start-up gives them, with every one of
// the viewer's key numbers captured.
struct CapturingConsole {
    explicit CapturingConsole(Script script = {}) : t(std::move(script))
    {
        EditorState state;
        start_up(state, t.con);
        // Start-up alone leaves presses ordinary, so each number has to be captured as well.
        for (const int number : navigation_key_numbers) capture_key(t.con, number);
    }
    // Members are built in this order and destroyed in reverse, so the directory outlives the
    // console.
    TempDir dir;
    FakeConsole t;
};

}  // namespace

TEST(KeyCapture, PressesAreHeldUnderTheirKeyNumberOrStayOrdinaryKeys)
{
    struct Case {
        const char* name;
        KeyPress press;
        std::optional<int> key_number;  // none: an ordinary key with key text `text`
        std::string text;
    };
    const std::uint8_t shift = state_left_shift;
    // With Num Lock on, keypad 8 still gives 11, but keypad 9 no longer gives 19 and types "9"
    // instead.
    const Case cases[] = {
        {"pad Up", extended_press(72), 15, ""},
        {"pad Down", extended_press(80), 16, ""},
        {"pad PgUp", extended_press(73), 17, ""},
        {"pad PgDn", extended_press(81), 18, ""},
        {"pad Home", extended_press(71), 21, ""},
        {"pad End", extended_press(79), 23, ""},
        {"keypad Up", keypad_press(72), 11, ""},
        {"keypad Down", keypad_press(80), 14, ""},
        {"keypad PgUp", keypad_press(73), 19, ""},
        {"keypad PgDn", keypad_press(81), 20, ""},
        {"keypad Home", keypad_press(71), 22, ""},
        {"keypad End", keypad_press(79), 24, ""},
        // The keypad's arrows go by scan code alone, whatever the shift and lock state.
        {"keypad 8, Num Lock", keypad_press(72, '8', state_num_lock), 11, ""},
        {"keypad 2, Num Lock", keypad_press(80, '2', state_num_lock), 14, ""},
        {"keypad Up, Shift", keypad_press(72, 0, shift), 11, ""},
        {"keypad Down, Ctrl Alt Caps", keypad_press(80, 0, state_ctrl | state_alt | state_caps_lock), 14, ""},
        // The user keys ask for no Shift, Ctrl, Alt, Num Lock or Caps Lock.
        {"keypad 9, Num Lock", keypad_press(73, '9', state_num_lock), std::nullopt, "9"},
        {"keypad 3, Num Lock", keypad_press(81, '3', state_num_lock), std::nullopt, "3"},
        {"keypad 7, Num Lock", keypad_press(71, '7', state_num_lock), std::nullopt, "7"},
        {"keypad 1, Num Lock", keypad_press(79, '1', state_num_lock), std::nullopt, "1"},
        {"pad Up, Shift", extended_press(72, shift), std::nullopt, std::string(key_up)},
        {"pad Up, right Shift", extended_press(72, state_right_shift), std::nullopt, std::string(key_up)},
        {"pad Down, Ctrl", extended_press(80, state_ctrl), std::nullopt, std::string(key_down)},
        {"pad PgDn, Alt", extended_press(81, state_alt), std::nullopt, std::string(key_pgdn)},
        {"pad Home, Num Lock", extended_press(71, state_num_lock), std::nullopt, std::string(key_home)},
        {"pad End, Caps Lock", extended_press(79, state_caps_lock), std::nullopt, std::string(key_end)},
        {"keypad PgUp, Shift", keypad_press(73, 0, shift), std::nullopt, std::string(key_pgup)},
        // Scroll Lock and Insert are not part of the compared state.
        {"pad Up, Scroll Lock", extended_press(72, 0x10), 15, ""},
        {"pad PgUp, Insert", extended_press(73, 0x80), 17, ""},
        {"keypad End, Scroll Lock Insert", keypad_press(79, 0, 0x90), 24, ""},
        {"pad Left", extended_press(75), std::nullopt, std::string(key_left)},
        {"keypad Right", keypad_press(77), std::nullopt, std::string(key_right)},
        {"Esc", character_press('\x1b'), std::nullopt, std::string(key_esc)},
        {"letter H", character_press('H'), std::nullopt, "H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturingConsole cc{keys(c.press)};
        const std::optional<int> taken = take_captured_key(cc.t.con);
        EXPECT_EQ(taken, c.key_number);
        // A held press must not come out a second time as text, so the poll gives "" for it.
        EXPECT_EQ(poll_key(cc.t.con), c.text);
        EXPECT_EQ(take_captured_key(cc.t.con), std::nullopt);
    }
}

TEST(KeyCapture, KeysThatAreNotCapturedReachTheKeyPoll)
{
    TempDir dir;
    // Pad Up and keypad Up have different key numbers but the same key text, so the first two
    // polls both give key_up.
    FakeConsole t{keys(extended_press(72), keypad_press(72), keypad_press(79), keypad_press(72, '8', state_num_lock))};
    EditorState state;
    start_up(state, t.con);
    EXPECT_EQ(take_captured_key(t.con), std::nullopt);
    EXPECT_EQ(poll_key(t.con), key_up);
    EXPECT_EQ(poll_key(t.con), key_up);
    EXPECT_EQ(poll_key(t.con), key_end);
    EXPECT_EQ(poll_key(t.con), "8");
}

TEST(KeyCapture, EachKeyNumberHoldsOnePressAndTheyAreTakenOldestFirst)
{
    // The first take already brings in all seven presses: the later Downs and the second keypad
    // PgUp find 16 and 19 still occupied and are dropped. If the last Down were read only after 16
    // was taken, it would be held again and the fourth take would not be empty.
    CapturingConsole cc{keys(key_down, keypad_press(73), key_down, key_up, keypad_press(73), "x", key_down)};
    EXPECT_EQ(take_captured_key(cc.t.con), 16);
    EXPECT_EQ(take_captured_key(cc.t.con), 19);
    EXPECT_EQ(take_captured_key(cc.t.con), 15);
    EXPECT_EQ(take_captured_key(cc.t.con), std::nullopt);
    EXPECT_EQ(poll_key(cc.t.con), "x");
    EXPECT_EQ(poll_key(cc.t.con), "");
}

TEST(KeyCapture, AKeyPressedAgainAfterItsPressWasTakenIsHeldAgain)
{
    CapturingConsole cc{keys(key_down)};
    EXPECT_EQ(take_captured_key(cc.t.con), 16);
    cc.t.terminal.add(keys(key_down));
    EXPECT_EQ(take_captured_key(cc.t.con), 16);
}

TEST(KeyCapture, ReleaseDropsThePendingPressAndLetsLaterPressesThrough)
{
    CapturingConsole cc{keys(key_up, key_down, key_pgdn)};
    // Down has to be pending under 16 before the release, or there would be no held press to drop.
    take_arrived_presses(cc.t.con);
    release_key(cc.t.con, 16);
    cc.t.terminal.add(keys(key_down));
    // The release leaves the other held presses in their order: Up's 15, then PgDn's 18.
    EXPECT_EQ(take_captured_key(cc.t.con), 15);
    EXPECT_EQ(take_captured_key(cc.t.con), 18);
    EXPECT_EQ(take_captured_key(cc.t.con), std::nullopt);
    EXPECT_EQ(poll_key(cc.t.con), key_down);
}

TEST(KeyCapture, ACapturedPressEndsAPauseAndStaysHeld)
{
    using namespace std::chrono_literals;
    CapturingConsole cc{keys(after(1000ms, extended_press(81)))};
    const auto start = cc.t.terminal.now;
    pause_seconds(cc.t.con, 2);
    // The press arrives one second into a two-second pause, so the clock stops at 1000 ms.
    EXPECT_EQ(cc.t.terminal.now - start, 1000ms);
    EXPECT_EQ(poll_key(cc.t.con), "");
    EXPECT_EQ(take_captured_key(cc.t.con), 18);
}

TEST(KeyCapture, CtrlBreakIsNeverCaptured)
{
    CapturingConsole cc{keys(ctrl_break_press())};
    EXPECT_EQ(take_captured_key(cc.t.con), std::nullopt);
    // Ctrl+Break gets no key number; reading it raises this flag instead.
    EXPECT_TRUE(cc.t.con.break_pending);
}
