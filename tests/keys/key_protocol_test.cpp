// The terminal's answers to the start-up queries, and the key events of the kitty keyboard
// protocol and of win32-input-mode, decoded into the presses of a PC keyboard.

#include "keys/key_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "keys/decoder_presses.h"
#include "keys/key_protocols.h"
#include "keys/key_reader.h"
#include "screens/screens.h"
#include "support/fake_terminal.h"

using namespace decoder_test;

namespace {

Presses decode(KeyProtocol protocol, std::string_view bytes, bool byte_by_byte = false)
{
    KeyDecoder decoder;
    decoder.set_protocol(protocol);
    if (byte_by_byte) {
        for (const char byte : bytes) decoder.feed(std::string_view(&byte, 1));
    } else {
        decoder.feed(bytes);
    }
    return take_all(decoder);
}

struct Case {
    std::string_view bytes;
    Presses presses;
};

// Kitty keyboard events under the flags the editor pushes (all keys as events, event
// types, alternate keys, text). Modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Caps
// Lock 64, Num Lock 128; ":2" a repeat, ":3" a release.
const std::vector<Case> kitty_cases = {
    // The keypad's cursor keys (Num Lock off): unmarked, with the keypad's scan codes.
    {"\x1b[57419u", {plain(72)}},
    {"\x1b[57420u", {plain(80)}},
    {"\x1b[57417u", {plain(75)}},
    {"\x1b[57418u", {plain(77)}},
    {"\x1b[57421u", {plain(73)}},
    {"\x1b[57422u", {plain(81)}},
    {"\x1b[57423u", {plain(71)}},
    {"\x1b[57424u", {plain(79)}},
    {"\x1b[57425u", {plain(82)}},
    {"\x1b[57426u", {plain(83)}},
    {"\x1b[57427u", {none(76, 0, false)}},        // keypad 5 without Num Lock
    // A cursor key carries no lock bits, whichever pad it comes from.
    {"\x1b[57419;129u", {plain(72)}},       // as some platforms send Shift+8 with Num Lock
    {"\x1b[57421;129u", {plain(73)}},
    {"\x1b[57423;5u", {plain(119, ctrl)}},        // Ctrl+keypad Home
    {"\x1b[57419;5u", {none(72, ctrl, false)}},   // Ctrl+keypad Up: no key text
    // Its digits with Num Lock on: the digit, the key's scan code and the lock.
    {"\x1b[57407;129;56u", {keypad('8', 72, num)}},
    {"\x1b[57401;129;50u", {keypad('2', 80, num)}},
    {"\x1b[57408;129;57u", {keypad('9', 73, num)}},
    {"\x1b[57402;129;51u", {keypad('3', 81, num)}},
    {"\x1b[57406;129;55u", {keypad('7', 71, num)}},
    {"\x1b[57400;129;49u", {keypad('1', 79, num)}},
    {"\x1b[57399;129u", {keypad('0', 82, num)}},  // without text: the digit all the same
    {"\x1b[57409;129;44u", {KeyPress{Kind::Key, ',', 83, num, false}}},  // a layout's decimal comma
    {"\x1b[57414u", {KeyPress{Kind::Key, '\r', 28, 0, true}}},
    {"\x1b[57411;;42u", {KeyPress{Kind::Key, '*', 55, 0, false}}},
    // The cursor pad: marked extended, with the locks the event reports.
    {"\x1b[A", {pad(72)}},
    {"\x1b[B", {pad(80)}},
    {"\x1b[1;129B", {pad(80)}},
    {"\x1b[1;65A", {pad(72)}},
    {"\x1b[5~", {pad(73)}},
    {"\x1b[6;129~", {pad(81)}},
    {"\x1b[H", {pad(71)}},
    {"\x1b[1;129F", {pad(79)}},
    {"\x1b[1;5D", {pad(115, ctrl)}},
    {"\x1b[1;2A", {pad(72, shift)}},
    // Modifier and lock keys alone: presses without key text.
    {"\x1b[57441;2u", {none(42, shift, false)}},
    {"\x1b[57441u", {none(42, shift, false)}},
    {"\x1b[57447;2u", {none(54, state_right_shift, false)}},
    {"\x1b[57442;5u", {none(29, ctrl, false)}},
    {"\x1b[57449;3u", {none(56, alt, true)}},
    {"\x1b[57358;65u", {none(58, caps, false)}},
    {"\x1b[57360;129u", {none(69, num, false)}},
    // Pause: with Ctrl the break; alone nothing.
    {"\x1b[57362;5u", {brk()}},
    {"\x1b[57362;133u", {brk(ctrl | num)}},
    {"\x1b[57362u", {}},
    // A repeat is a press; a release is none, whatever the key.
    {"\x1b[97;1:2;97u", {chr('a')}},
    {"\x1b[57419;1:2u", {plain(72)}},
    {"\x1b[97;1:3u", {}},
    {"\x1b[57419;1:3u", {}},
    {"\x1b[57441;2:3u", {}},
    {"\x1b[57362;5:3u", {}},
    {"\x1b[1;1:3B", {}},
    {"\x1b[6;1:3~", {}},
    {"\x1b[1;1:3P", {}},
    // Printable keys: the terminal's text, with Shift and Caps Lock applied.
    {"\x1b[97;;97u", {chr('a')}},
    {"\x1b[97;2;65u", {chr('A', shift)}},
    {"\x1b[97;65;65u", {chr('A', caps)}},
    {"\x1b[97;66;97u", {chr('a', shift | caps)}},
    {"\x1b[50;2;34u", {chr('"', shift)}},      // Shift+2 of a layout that puts " there
    {"\x1b[113;;64u", {chr('@')}},             // AltGr+Q of such a layout
    {"\x1b[233;;233u", {chr('\x82')}},         // é
    {"\x1b[32;;32u", {chr(' ')}},
    {"\x1b[8364;;8364u", {}},                  // the euro sign: not in the code page
    {"\x1b[101;;8364u", {}},                   // ... not even from the key of E
    // ... and without the text: the shifted key, or the US layout's.
    {"\x1b[97u", {chr('a')}},
    {"\x1b[97;2u", {chr('A', shift)}},
    {"\x1b[97;65u", {chr('A', caps)}},
    {"\x1b[97;66u", {chr('a', shift | caps)}},
    {"\x1b[49;2u", {chr('!', shift)}},
    {"\x1b[50:34;2u", {chr('"', shift)}},
    // The keys with PC codes of their own.
    {"\x1b[13u", {chr('\r')}},
    {"\x1b[13;5u", {chr('\n', ctrl)}},
    {"\x1b[9u", {chr('\t')}},
    {"\x1b[9;2u", {plain(15, shift)}},
    {"\x1b[127u", {chr(8)}},
    {"\x1b[27u", {chr('\x1b')}},
    {"\x1b[99;5u", {chr(3, ctrl)}},
    {"\x1b[97;6u", {chr(1, shift | ctrl)}},
    {"\x1b[1092::97;5u", {chr(1, ctrl)}},      // Ctrl with the key of A on another script's layout
    {"\x1b[92;5u", {brk()}},                   // Ctrl+\ stands in for Ctrl+Break
    {"\x1b[50;5u", {plain(3, ctrl)}},          // Ctrl+2
    {"\x1b[120;3u", {plain(45, alt)}},
    {"\x1b[49;3u", {plain(120, alt)}},
    {"\x1b[1092::97;3u", {plain(30, alt)}},
    {"\x1b[44;3u", {none(0, alt, false)}},
    {"\x1b[97;7u", {none(0, ctrl | alt, false)}},
    // Function keys, with modifiers and locks.
    {"\x1b[P", {plain(59)}},
    {"\x1b[1;2P", {plain(84, shift)}},
    {"\x1b[1;129P", {plain(59, num)}},
    {"\x1b[Q", {plain(60)}},
    {"\x1b[13~", {plain(61)}},
    {"\x1b[13;5~", {plain(96, ctrl)}},
    {"\x1b[S", {plain(62)}},
    {"\x1b[24;3~", {plain(140, alt)}},
    {"\x1b[57376u", {none(0, 0, false)}},     // F13: a press without key text
    // Legacy bytes still read as before, as keys typed before the switch do.
    {"x\x1b[A", {chr('x'), pad(72)}},
};

}  // namespace

TEST(KittyKeys, EventsGiveThePcKeys)
{
    for (const Case& c : kitty_cases) {
        SCOPED_TRACE(printable(c.bytes));
        EXPECT_EQ(decode(KeyProtocol::Kitty, c.bytes), c.presses);
        EXPECT_EQ(decode(KeyProtocol::Kitty, c.bytes, true), c.presses);
    }
}

TEST(KittyKeys, EventsAreReadOnlyOnceTheProtocolIsOn)
{
    // The legacy reading stays as it was: a kitty event there is an unknown sequence.
    EXPECT_EQ(decode(KeyProtocol::Legacy, "\x1b[57419u\x1b[97;;97u\x1b[57441;2u"), Presses{});
    EXPECT_EQ(decode(KeyProtocol::Legacy, "\x1b[1;129B"), Presses{pad(80)});
    EXPECT_EQ(decode(KeyProtocol::Legacy, "\x1b[1;1:3B"), Presses{pad(80)});
}

TEST(KittyKeys, TheLocksOfTheLastEventGoWithBytesThatCarryNone)
{
    KeyDecoder decoder;
    decoder.set_protocol(KeyProtocol::Kitty);
    decoder.feed("\x1b[57441;194u" "a" "\x1b[57441;193:3u" "b" "\x1b[57441;2u" "c");
    EXPECT_EQ(take_all(decoder), (Presses{none(42, shift | num | caps, false), chr('a', num | caps),
                                          chr('b', num | caps), none(42, shift, false), chr('c')}));
}

namespace {

// win32-input-mode: CSI virtual key ; scan code ; character ; down ; control state ;
// repeat _. Control state: right Alt 1, left Alt 2, right Ctrl 4, left Ctrl 8, Shift 16,
// Num Lock 32, Caps Lock 128, extended 256.
const std::vector<Case> win32_cases = {
    {"\x1b[38;72;0;1;256;1_", {pad(72)}},                 // cursor-pad Up
    {"\x1b[40;80;0;1;256;1_", {pad(80)}},
    {"\x1b[38;72;0;1;0;1_", {plain(72)}},                 // keypad Up, Num Lock off
    {"\x1b[33;73;0;1;0;1_", {plain(73)}},                 // keypad PgUp
    {"\x1b[36;71;0;1;256;1_", {pad(71)}},
    {"\x1b[104;72;56;1;32;1_", {keypad('8', 72, num)}},   // keypad 8, Num Lock on
    {"\x1b[105;73;57;1;32;1_", {keypad('9', 73, num)}},
    {"\x1b[97;79;49;1;32;1_", {keypad('1', 79, num)}},
    {"\x1b[12;76;0;1;0;1_", {none(76, 0, false)}},        // keypad 5, Num Lock off
    {"\x1b[13;28;13;1;256;1_", {KeyPress{Kind::Key, '\r', 28, 0, true}}},
    {"\x1b[13;28;13;1;0;1_", {chr('\r')}},
    {"\x1b[38;72;0;1;288;1_", {pad(72)}},
    {"\x1b[38;72;0;1;384;1_", {pad(72)}},
    {"\x1b[38;72;0;1;264;1_", {none(72, ctrl, true)}},
    {"\x1b[38;72;0;0;256;1_", {}},                        // a key up
    {"\x1b[38;72;0;;256;1_", {}},                         // down left out: up
    {"\x1b[16;42;0;1;16;1_", {none(42, shift, false)}},   // Shift alone
    {"\x1b[16;42;0;0;0;1_", {}},
    {"\x1b[161;54;0;1;16;1_", {none(54, state_right_shift, false)}},
    {"\x1b[17;29;0;1;8;1_", {none(29, ctrl, false)}},
    {"\x1b[3;70;0;1;8;1_", {brk()}},                      // Ctrl+Break
    {"\x1b[19;69;0;1;8;1_", {brk()}},
    {"\x1b[19;69;0;1;0;1_", {}},                          // Pause alone
    {"\x1b[65;30;97;1;0;1_", {chr('a')}},
    {"\x1b[65;30;65;1;16;1_", {chr('A', shift)}},
    {"\x1b[65;30;65;1;128;1_", {chr('A', caps)}},
    {"\x1b[65;30;97;1;0;3_", {chr('a'), chr('a'), chr('a')}},
    {"\x1b[65;30;97;1;0;999999_", Presses(8, chr('a'))},
    {"\x1b[67;46;3;1;8;1_", {chr(3, ctrl)}},
    {"\x1b[220;43;28;1;8;1_", {brk()}},                   // Ctrl+\ stands in for Ctrl+Break
    {"\x1b[50;3;0;1;8;1_", {plain(3, ctrl)}},
    {"\x1b[88;45;120;1;2;1_", {plain(45, alt)}},
    {"\x1b[49;2;49;1;2;1_", {plain(120, alt)}},
    {"\x1b[81;16;64;1;9;1_", {chr('@', ctrl | alt)}},     // AltGr+Q: text
    {"\x1b[112;59;0;1;0;1_", {plain(59)}},
    {"\x1b[112;59;0;1;16;1_", {plain(84, shift)}},
    {"\x1b[123;88;0;1;8;1_", {plain(138, ctrl)}},
    {"\x1b[27;1;27;1;0;1_", {chr('\x1b')}},
    {"\x1b[9;15;9;1;16;1_", {plain(15, shift)}},
    {"\x1b[8;14;8;1;0;1_", {chr(8)}},
    {"\x1b[0;0;233;1;0;1_", {chr('\x82')}},               // a character without a key
    {"\x1b[0;0;55357;1;0;1_", {}},                        // half of a character beyond the code page
    {"\x1b[0;0;0;1;0;1_", {}},
};

}  // namespace

TEST(Win32InputKeys, EventsGiveThePcKeys)
{
    for (const Case& c : win32_cases) {
        SCOPED_TRACE(printable(c.bytes));
        EXPECT_EQ(decode(KeyProtocol::Win32, c.bytes), c.presses);
        EXPECT_EQ(decode(KeyProtocol::Win32, c.bytes, true), c.presses);
    }
    EXPECT_EQ(decode(KeyProtocol::Legacy, "\x1b[38;72;0;1;256;1_"), Presses{});
}

namespace {

constexpr int navigation_key_numbers[] = {11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// What the viewer's capture makes of the presses that these bytes give: the key number
// taken, and the key text left for the key poll.
struct Captured {
    std::optional<int> key_number;
    std::string key_text;
};

Captured capture(KeyProtocol protocol, std::string_view bytes)
{
    Script script;
    for (const KeyPress& press : decode(protocol, bytes)) script.push_back({press});
    FakeConsole t{script};
    define_user_keys(t.con);
    for (const int number : navigation_key_numbers) capture_key(t.con, number);
    Captured captured;
    captured.key_number = take_captured_key(t.con);
    captured.key_text = poll_key(t.con);
    return captured;
}

}  // namespace

// The keypad's keys are 11, 14 and the unmarked user keys, the cursor pad's the marked
// ones. With Num Lock on the keypad's 8 and 2 are still its arrows, while its 9, 3, 7 and
// 1 type digits that reach the key poll.
TEST(KittyKeys, CaptureTellsTheKeypadFromTheCursorPad)
{
    struct CaptureCase {
        KeyProtocol protocol;
        std::string_view bytes;
        Captured captured;
    };
    const KeyProtocol kitty = KeyProtocol::Kitty;
    const KeyProtocol win32 = KeyProtocol::Win32;
    const CaptureCase cases[] = {
        {kitty, "\x1b[57419u", {11, ""}},
        {kitty, "\x1b[57420u", {14, ""}},
        {kitty, "\x1b[57421u", {19, ""}},
        {kitty, "\x1b[57422u", {20, ""}},
        {kitty, "\x1b[57423u", {22, ""}},
        {kitty, "\x1b[57424u", {24, ""}},
        {kitty, "\x1b[A", {15, ""}},
        {kitty, "\x1b[B", {16, ""}},
        {kitty, "\x1b[5~", {17, ""}},
        {kitty, "\x1b[6~", {18, ""}},
        {kitty, "\x1b[H", {21, ""}},
        {kitty, "\x1b[F", {23, ""}},
        // Num Lock on.
        {kitty, "\x1b[57407;129;56u", {11, ""}},
        {kitty, "\x1b[57401;129;50u", {14, ""}},
        {kitty, "\x1b[57408;129;57u", {std::nullopt, "9"}},
        {kitty, "\x1b[57402;129;51u", {std::nullopt, "3"}},
        {kitty, "\x1b[57406;129;55u", {std::nullopt, "7"}},
        {kitty, "\x1b[57400;129;49u", {std::nullopt, "1"}},
        // The locks, which the editor cannot switch off on a terminal, leave the cursor
        // keys of both pads navigating; Shift, Ctrl or Alt held does not.
        {kitty, "\x1b[1;129B", {16, ""}},
        {kitty, "\x1b[5;65~", {17, ""}},
        {kitty, "\x1b[1;2B", {std::nullopt, std::string(key_down)}},
        {kitty, "\x1b[57419;2u", {11, ""}},
        {kitty, "\x1b[57419;129u", {11, ""}},
        {kitty, "\x1b[57421;129u", {19, ""}},
        // A release is no press to capture.
        {kitty, "\x1b[1;1:3B", {std::nullopt, ""}},
        {win32, "\x1b[38;72;0;1;256;1_", {15, ""}},
        {win32, "\x1b[38;72;0;1;0;1_", {11, ""}},
        {win32, "\x1b[104;72;56;1;32;1_", {11, ""}},
        {win32, "\x1b[34;81;0;1;0;1_", {20, ""}},
        {win32, "\x1b[105;73;57;1;32;1_", {std::nullopt, "9"}},
        {win32, "\x1b[35;79;0;1;256;1_", {23, ""}},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(printable(c.bytes));
        const Captured captured = capture(c.protocol, c.bytes);
        EXPECT_EQ(captured.key_number, c.captured.key_number);
        EXPECT_EQ(captured.key_text, c.captured.key_text);
    }
}

TEST(KeyProtocols, PasteIsTypedTextWhateverTheProtocol)
{
    struct PasteCase {
        KeyProtocol protocol;
        std::string_view bytes;
    };
    // Inside the paste: Ctrl+C, Ctrl+Pause, Shift alone, Up and Ctrl+\ as events, and
    // the raw control bytes of Ctrl+C and Ctrl+\.
    const PasteCase cases[] = {
        {KeyProtocol::Kitty,
         "\x1b[200~a\x1b[99;5u\x1b[57362;5u\x1b[57441;2u\x1b[57419u\x1b[92;5u\x03\x1c" "b\r\x1b[201~\x1b[B"},
        {KeyProtocol::Win32,
         "\x1b[200~a\x1b[67;46;3;1;8;1_\x1b[3;70;0;1;8;1_\x1b[16;42;0;1;16;1_\x1b[38;72;0;1;0;1_"
         "\x1b[220;43;28;1;8;1_\x03\x1c" "b\r\x1b[201~\x1b[40;80;0;1;256;1_"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(printable(c.bytes));
        EXPECT_EQ(decode(c.protocol, c.bytes), (Presses{chr('a'), chr('b'), chr('\r'), pad(80)}));
    }
}

TEST(KeyProtocols, AnswersToTheQueriesAreNotedAndGiveNoPress)
{
    struct ReplyCase {
        std::string_view name;
        std::string_view bytes;
        TerminalReplies replies;
        KeyProtocol protocol;
    };
    const ReplyCase cases[] = {
        {"kitty with synchronized output", "\x1b[?31u\x1b[?2026;2$y\x1b[?9001;0$y\x1b[?62;22c",
         {true, true, true, false}, KeyProtocol::Kitty},
        {"win32-input-mode", "\x1b[?2026;0$y\x1b[?9001;2$y\x1b[?61;6;7c", {true, false, false, true},
         KeyProtocol::Win32},
        {"both: kitty wins", "\x1b[?0u\x1b[?9001;1$y\x1b[?62c", {true, true, false, true}, KeyProtocol::Kitty},
        {"mode set for good", "\x1b[?2026;3$y\x1b[?1;2c", {true, false, true, false}, KeyProtocol::Legacy},
        {"mode never set", "\x1b[?2026;4$y\x1b[?1;2c", {true, false, false, false}, KeyProtocol::Legacy},
        {"only DA1, as tmux", "\x1b[?1;2c", {true, false, false, false}, KeyProtocol::Legacy},
        {"answers after DA1 count for nothing", "\x1b[?6c\x1b[?31u\x1b[?2026;2$y", {true, false, false, false},
         KeyProtocol::Legacy},
        {"no DA1 yet", "\x1b[?31u", {false, true, false, false}, KeyProtocol::Kitty},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool byte_by_byte : {false, true}) {
            KeyDecoder decoder;
            if (byte_by_byte) {
                for (const char byte : c.bytes) decoder.feed(std::string_view(&byte, 1));
            } else {
                decoder.feed(c.bytes);
            }
            EXPECT_EQ(decoder.replies(), c.replies);
            EXPECT_EQ(protocol_for(decoder.replies()), c.protocol);
            EXPECT_FALSE(has_press(decoder));
        }
    }
}

TEST(KeyProtocols, KeysTypedAmongTheAnswersAreKept)
{
    KeyDecoder decoder;
    decoder.feed("a\x1b[?31u\x1b[Ab\x1b[?62;");
    decoder.feed("22cc");
    EXPECT_TRUE(decoder.replies().kitty_keyboard);
    EXPECT_TRUE(decoder.replies().device_attributes);
    EXPECT_EQ(take_all(decoder), (Presses{chr('a'), pad(72), chr('b'), chr('c')}));
}

namespace {

// The one token that these bytes make.
KeyToken token_of(std::string_view bytes)
{
    KeyReader reader;
    std::vector<KeyToken> tokens;
    for (const char byte : bytes) reader.feed(static_cast<std::uint8_t>(byte), tokens);
    EXPECT_EQ(tokens.size(), 1u) << printable(bytes);
    return tokens.empty() ? KeyToken{} : tokens.front();
}

}  // namespace

// Each unit answers only for its own protocol's tokens, and with the lock states exactly
// where its events bring them; what it does not know goes to the legacy unit.
TEST(KeyProtocols, EachUnitKnowsItsOwnTokensAndTheLocksTheyBring)
{
    struct UnitCase {
        std::string_view name;
        ProtocolUnit unit;
        std::string_view bytes;
        std::optional<Presses> presses;  // none: not a token of the unit's protocol
        std::optional<bool> num_lock;    // the Num Lock the token brings, none where it brings none
    };
    const UnitCase cases[] = {
        {"kitty event", kitty_unit, "\x1b[97;129;97u", Presses{chr('a', num)}, true},
        {"kitty legacy form", kitty_unit, "\x1b[1;129B", Presses{pad(80)}, true},
        {"kitty release", kitty_unit, "\x1b[1;129:3B", Presses{}, true},
        {"kitty F1 on the Linux console", kitty_unit, "\x1b[P", Presses{plain(59)}, false},
        {"kitty: SS3 is legacy", kitty_unit, "\x1bOA", std::nullopt, std::nullopt},
        {"kitty: Shift+Tab is legacy", kitty_unit, "\x1b[Z", std::nullopt, std::nullopt},
        {"kitty: a win32 event is not one", kitty_unit, "\x1b[38;72;0;1;288;1_", std::nullopt, std::nullopt},
        {"win32 key down", win32_unit, "\x1b[38;72;0;1;288;1_", Presses{pad(72)}, true},
        {"win32 key up", win32_unit, "\x1b[38;72;0;0;32;1_", Presses{}, true},
        {"win32: a kitty event is not one", win32_unit, "\x1b[97;129;97u", std::nullopt, std::nullopt},
        {"win32: a character is legacy", win32_unit, "a", std::nullopt, std::nullopt},
        {"legacy cursor key", legacy_unit, "\x1b[1;129B", Presses{pad(80)}, std::nullopt},
        {"legacy character", legacy_unit, "a", Presses{chr('a', caps)}, std::nullopt},
        {"legacy: focus report is no key", legacy_unit, "\x1b[I", std::nullopt, std::nullopt},
    };
    // Caps Lock known to be on, on the Linux console.
    const KeyContext context{KeyDialect::LinuxConsole, {false, true}};
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Decoded> decoded = c.unit(token_of(c.bytes), context);
        ASSERT_EQ(decoded.has_value(), c.presses.has_value());
        if (!decoded) continue;
        EXPECT_EQ(decoded->presses, *c.presses);
        ASSERT_EQ(decoded->locks.has_value(), c.num_lock.has_value());
        if (decoded->locks) {
            EXPECT_EQ(decoded->locks->num_lock, *c.num_lock);
        }
    }
}

TEST(KittyKeys, ALegacyFormsLocksGoWithTheBytesAfterIt)
{
    EXPECT_EQ(decode(KeyProtocol::Kitty, "\x1b[1;129B" "a" "\x1b[5;65~" "b"),
              (Presses{pad(80), chr('a', num), pad(73), chr('b', caps)}));
}
