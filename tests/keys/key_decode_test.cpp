#include "keys/key_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "keys/decoder_presses.h"
#include "screens/screens.h"
#include "support/fake_terminal.h"

using namespace decoder_test;

namespace {

Presses decode(std::string_view bytes, KeyDialect dialect = KeyDialect::Standard)
{
    KeyDecoder decoder{dialect};
    decoder.feed(bytes);
    return take_all(decoder);
}

Presses decode_byte_by_byte(std::string_view bytes, KeyDialect dialect = KeyDialect::Standard)
{
    KeyDecoder decoder{dialect};
    for (const char byte : bytes) decoder.feed(std::string_view(&byte, 1));
    return take_all(decoder);
}

struct Case {
    std::string_view bytes;
    Presses presses;
    KeyDialect dialect = KeyDialect::Standard;
};

using namespace std::string_view_literals;

// What the terminals of xterm's family, VTE, tmux and screen, rxvt-unicode and the Linux
// console send, and the PC key each is.
const std::vector<Case> sequence_cases = {
    // Characters and control keys.
    {"a", {chr('a')}},
    {"Z~ ", {chr('Z'), chr('~'), chr(' ')}},
    {"\r", {chr('\r')}},
    {"\n", {chr('\n')}},
    {"\t", {chr('\t')}},
    {"\x7f", {chr(8)}},
    {"\x08", {chr(8)}},
    {"\x03", {chr(3, ctrl)}},
    {"\x1a", {chr(26, ctrl)}},
    {"\x1d", {chr(29, ctrl)}},
    {"\0"sv, {plain(3, ctrl)}},  // Ctrl+2 and Ctrl+Space
    {"\x1c", {brk()}},           // Ctrl+\ for Ctrl+Break
    // Cursor keys in all their forms.
    {"\x1b[A", {pad(72)}},
    {"\x1b[B", {pad(80)}},
    {"\x1b[C", {pad(77)}},
    {"\x1b[D", {pad(75)}},
    {"\x1bOA", {pad(72)}},
    {"\x1bOD", {pad(75)}},
    {"\x1b[H", {pad(71)}},
    {"\x1b[F", {pad(79)}},
    {"\x1bOH", {pad(71)}},
    {"\x1bOF", {pad(79)}},
    {"\x1b[1~", {pad(71)}},
    {"\x1b[4~", {pad(79)}},
    {"\x1b[7~", {pad(71)}},
    {"\x1b[8~", {pad(79)}},
    {"\x1b[2~", {pad(82)}},
    {"\x1b[3~", {pad(83)}},
    {"\x1b[5~", {pad(73)}},
    {"\x1b[6~", {pad(81)}},
    // Shift leaves them as they are; Ctrl gives its own codes where the PC has them.
    {"\x1b[1;2A", {pad(72, shift)}},
    {"\x1b[a", {pad(72, shift)}},
    {"\x1b[5$", {pad(73, shift)}},
    {"\x1b[1;5D", {pad(115, ctrl)}},
    {"\x1b[1;5C", {pad(116, ctrl)}},
    {"\x1b[1;5F", {pad(117, ctrl)}},
    {"\x1b[6;5~", {pad(118, ctrl)}},
    {"\x1b[1;5H", {pad(119, ctrl)}},
    {"\x1b[5;5~", {pad(132, ctrl)}},
    {"\x1b[5^", {pad(132, ctrl)}},
    {"\x1b[7^", {pad(119, ctrl)}},
    {"\x1bOd", {pad(115, ctrl)}},
    {"\x1b[1;6D", {pad(115, shift | ctrl)}},
    // Keys the PC gives no key text: still a press.
    {"\x1b[1;5A", {none(72, ctrl, true)}},
    {"\x1bOa", {none(72, ctrl, true)}},
    {"\x1b[1;3A", {none(72, alt, true)}},
    {"\x1b\x1b[A", {none(72, alt, true)}},
    {"\x1b[3;5~", {none(83, ctrl, true)}},
    {"\x1b[E", {none(76, 0, false)}},  // keypad 5 without Num Lock
    {"\x1b[G", {none(76, 0, false)}},
    // Function keys.
    {"\x1bOP", {plain(59)}},
    {"\x1bOS", {plain(62)}},
    {"\x1b[11~", {plain(59)}},
    {"\x1b[14~", {plain(62)}},
    {"\x1b[15~", {plain(63)}},
    {"\x1b[17~", {plain(64)}},
    {"\x1b[21~", {plain(68)}},
    {"\x1b[23~", {plain(133)}},
    {"\x1b[24~", {plain(134)}},
    {"\x1b[[A", {plain(59)}},
    {"\x1b[[E", {plain(63)}},
    {"\x1b[1;2P", {plain(84, shift)}},
    {"\x1b[1;5P", {plain(94, ctrl)}},
    {"\x1b[1;3P", {plain(104, alt)}},
    {"\x1b\x1bOP", {plain(104, alt)}},
    {"\x1b[1;6P", {plain(94, shift | ctrl)}},
    {"\x1b[21;2~", {plain(93, shift)}},
    {"\x1b[21;3~", {plain(113, alt)}},
    {"\x1b[25~", {plain(86, shift)}},
    {"\x1b[34~", {plain(93, shift)}},
    {"\x1b[23;2~", {plain(135, shift)}},
    {"\x1b[24;2~", {plain(136, shift)}},
    {"\x1b[23;5~", {plain(137, ctrl)}},
    {"\x1b[24;5~", {plain(138, ctrl)}},
    {"\x1b[24;3~", {plain(140, alt)}},
    // Shift+Tab, also as the Linux console sends it.
    {"\x1b[Z", {plain(15, shift)}},
    {"\x1b\t", {plain(15, shift)}},
    // Alt with a key.
    {"\x1b" "a", {plain(30, alt)}},
    {"\x1bQ", {plain(16, alt)}},
    {"\x1bp", {plain(25, alt)}},
    {"\x1bl", {plain(38, alt)}},
    {"\x1bz", {plain(44, alt)}},
    {"\x1bm", {plain(50, alt)}},
    {"\x1b" "1", {plain(120, alt)}},
    {"\x1b" "0", {plain(129, alt)}},
    {"\x1b-", {plain(130, alt)}},
    {"\x1b=", {plain(131, alt)}},
    {"\x1b,", {none(0, alt, false)}},
    {"\x1b\x7f", {none(0, alt, false)}},
    {"\x1b\xc3\xa9", {none(0, alt, false)}},
    // The numeric keypad in application mode, Num Lock off: its cursor keys, unmarked.
    {"\x1bOx", {plain(72)}},
    {"\x1bOr", {plain(80)}},
    {"\x1bOt", {plain(75)}},
    {"\x1bOv", {plain(77)}},
    {"\x1bOw", {plain(71)}},
    {"\x1bOq", {plain(79)}},
    {"\x1bOy", {plain(73)}},
    {"\x1bOs", {plain(81)}},
    {"\x1bOp", {plain(82)}},
    {"\x1bOn", {plain(83)}},
    {"\x1bOu", {none(76, 0, false)}},
    {"\x1bOM", {KeyPress{Kind::Key, '\r', 28, 0, true}}},
    {"\x1bOk", {KeyPress{Kind::Key, '+', 78, 0, false}}},
    {"\x1bOm", {KeyPress{Kind::Key, '-', 74, 0, false}}},
    {"\x1bOj", {KeyPress{Kind::Key, '*', 55, 0, false}}},
    {"\x1bOo", {KeyPress{Kind::Key, '/', 53, 0, true}}},
    // Where the Linux console differs.
    {"\x1bOQ", {plain(60)}},
    {"\x1bOQ", {KeyPress{Kind::Key, '/', 53, 0, true}}, KeyDialect::LinuxConsole},
    {"\x1bOR", {KeyPress{Kind::Key, '*', 55, 0, false}}, KeyDialect::LinuxConsole},
    {"\x1bOS", {KeyPress{Kind::Key, '-', 74, 0, false}}, KeyDialect::LinuxConsole},
    {"\x1bOl", {KeyPress{Kind::Key, '+', 78, 0, false}}, KeyDialect::LinuxConsole},
    {"\x1bOP", {none(pc_scan::num_lock, 0, false)}, KeyDialect::LinuxConsole},  // its Num Lock key
    {"\x1b[P", {plain(59)}},
    {"\x1b[P", {}, KeyDialect::LinuxConsole},  // its Pause key
    {"\x1b[[B", {plain(60)}, KeyDialect::LinuxConsole},
    // Pause: Ctrl+Pause is Ctrl+Break where the terminal reports it, Pause alone nothing.
    {"\x1b[57362;5u", {brk()}},
    {"\x1b[57362u", {}},
    // A break on the line, as the terminal marks it.
    {"\xff\x00\x00"sv, {brk()}},
    {"\xff\xff" "a", {chr('a')}},
    // Reports and keys without a PC meaning go without a trace.
    {"\x1b[I\x1b[O", {}},
    {"\x1b[99~", {}},
    {"\x1b[?1;2c", {}},
    {"\x1b[27;5;97~", {}},
    {"\x1b[1;2:3A", {pad(72, shift)}},
    // Several keys in one read.
    {"x\x1b[Ay\x1bOPz", {chr('x'), pad(72), chr('y'), plain(59), chr('z')}},
    // UTF-8 as code page 437, where it has the character.
    {"\xc3\xa9", {chr('\x82')}},
    {"\xe2\x95\x94", {chr('\xc9')}},
    {"\xc2\xa0", {chr('\xff')}},
    {"\xce\xb2", {chr('\xe1')}},  // Greek beta for sharp s
    {"\xe2\x82\xac", {}},         // the euro sign: not in the code page
    {"\xe2\x98\xba", {}},         // the glyph of byte 1: would read as Ctrl+A
    {"\xf0\x9f\x98\x80" "a", {chr('a')}},
    // Invalid UTF-8 is dropped, and what follows it is read on its own.
    {"\xc3(", {chr('(')}},
    {"\x80" "a", {chr('a')}},
    {"\xc0\xaf", {}},
    {"\xed\xa0\x80", {}},
    {"\xf4\x90\x80\x80", {}},
    {"\xe2\x95" "a", {chr('a')}},
    {"\xc3\x1b[A", {pad(72)}},
    // A sequence cut short by a new one, or by a control byte, or past all length.
    {"\x1b[1;5\x1b[B", {pad(80)}},
    {"\x1b[12\x03", {chr(3, ctrl)}},
    {"\x1bO\r", {chr('\r')}},
    {"\x1b[1\xc3\xa9", {chr('\x82')}},
};

}  // namespace

TEST(KeyDecode, TerminalSequencesGiveThePcKeys)
{
    for (const Case& c : sequence_cases) {
        SCOPED_TRACE(printable(c.bytes));
        EXPECT_EQ(decode(c.bytes, c.dialect), c.presses);
    }
}

TEST(KeyDecode, SequencesSplitAcrossReadsGiveTheSameKeys)
{
    for (const Case& c : sequence_cases) {
        SCOPED_TRACE(printable(c.bytes));
        EXPECT_EQ(decode_byte_by_byte(c.bytes, c.dialect), c.presses);
    }
}

TEST(KeyDecode, OverLongSequenceIsDroppedWhole)
{
    std::string bytes = "\x1b[";
    for (int i = 0; i < 200; ++i) bytes += "1;";
    bytes += "Ax";
    EXPECT_EQ(decode(bytes), Presses{chr('x')});
}

TEST(KeyDecode, LoneEscIsTheEscKeyOnceTheInputStaysQuiet)
{
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_FALSE(has_press(decoder));
    EXPECT_EQ(decoder.quiet_timeout(), escape_timeout);
    decoder.flush();
    EXPECT_EQ(take_all(decoder), Presses{chr('\x1b')});
    EXPECT_EQ(decoder.quiet_timeout(), std::nullopt);
}

TEST(KeyDecode, EscAndTheRestOfASequenceMayComeInSeparateReads)
{
    KeyDecoder decoder;
    decoder.feed("\x1b");
    decoder.feed("[");
    // Once ESC [ has come the sequence is certain: no timeout ends it.
    EXPECT_EQ(decoder.quiet_timeout(), std::nullopt);
    decoder.feed("1;5");
    decoder.feed("C");
    EXPECT_EQ(take_all(decoder), Presses{pad(116, ctrl)});
}

TEST(KeyDecode, QuietInputAfterEscMakesItTheEscKey)
{
    struct Case {
        std::string_view name;
        std::vector<std::string_view> reads;  // "" stands for the input staying quiet
        Presses presses;
    };
    const Case cases[] = {
        {"Esc twice", {"\x1b\x1b", ""}, {chr('\x1b'), chr('\x1b')}},
        {"Esc three times", {"\x1b\x1b\x1b", ""}, {chr('\x1b'), chr('\x1b'), chr('\x1b')}},
        {"Esc, then Alt+a", {"\x1b\x1b" "a"}, {chr('\x1b'), plain(30, alt)}},
        {"Esc, then a", {"\x1b", "", "a"}, {chr('\x1b'), chr('a')}},
        {"Esc, then [ and A", {"\x1b", "", "[A"}, {chr('\x1b'), chr('['), chr('A')}},
        {"Esc, then Up", {"\x1b", "", "\x1b[A"}, {chr('\x1b'), pad(72)}},
        {"quiet without Esc", {"a", "", "b"}, {chr('a'), chr('b')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        for (const std::string_view read : c.reads) {
            if (read.empty()) {
                decoder.flush();
            } else {
                decoder.feed(read);
            }
        }
        EXPECT_EQ(take_all(decoder), c.presses);
    }
}

TEST(KeyDecode, PasteIsTypedTextThatCannotInjectKeys)
{
    KeyDecoder decoder;
    decoder.feed("\x1b[200~ab\r\ncd\nef\r");
    decoder.feed("\x1b[Ag\x03\x1c\x7f\x1b" "a\x1bOP\t\xc3\xa9\xe2\x98\xbah\x1b[20");
    decoder.feed("1~\x1b[B");
    EXPECT_EQ(take_all(decoder), (Presses{chr('a'), chr('b'), chr('\r'), chr('c'), chr('d'), chr('\r'), chr('e'),
                                          chr('f'), chr('\r'), chr('g'), chr('\t'), chr('\x82'), chr('h'),
                                          pad(80)}));
}

TEST(KeyDecode, PasteWithoutItsEndMarkerEndsWhenTheInputStaysQuiet)
{
    KeyDecoder decoder;
    decoder.feed("\x1b[200~ab\x1b");
    EXPECT_EQ(decoder.quiet_timeout(), escape_timeout);
    decoder.flush();  // the ESC inside the paste goes
    EXPECT_EQ(decoder.quiet_timeout(), paste_timeout);
    decoder.flush();
    EXPECT_EQ(decoder.quiet_timeout(), std::nullopt);
    decoder.feed("\x1b[A\x1c");
    EXPECT_EQ(take_all(decoder), (Presses{chr('a'), chr('b'), pad(72), brk()}));
}

TEST(KeyDecode, NumLockOnGivesTheKeypadDigits)
{
    struct Case {
        std::string_view bytes;
        KeyPress press;
    };
    const Case cases[] = {
        {"\x1bOx", {Kind::Key, '8', 72, num, false}},
        {"\x1bOp", {Kind::Key, '0', 82, num, false}},
        {"\x1bOu", {Kind::Key, '5', 76, num, false}},
        {"\x1bOn", {Kind::Key, '.', 83, num, false}},
        {"\x1b[A", pad(72)},  // a cursor key: no lock bits
        {"\x1b[1;3A", {Kind::NoText, 0, 72, state_alt, true}},  // Alt+Up: no key text, no lock bits
        {"a", chr('a', num)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.bytes));
        KeyDecoder decoder;
        decoder.set_num_lock(true);
        decoder.feed(c.bytes);
        EXPECT_EQ(take_all(decoder), Presses{c.press});
    }
}

TEST(KeyDecode, TheLinuxConsolesNumLockKeySwitchesTheLockForTheKeysAfterIt)
{
    const KeyPress num_lock_key = none(pc_scan::num_lock, 0, false);
    KeyDecoder decoder{KeyDialect::LinuxConsole};
    // Keypad 9 as PgUp, the key, then keypad 9 as its digit, all read together.
    decoder.feed("\x1bOy\x1bOP\x1bOy");
    EXPECT_EQ(take_all(decoder), (Presses{{Kind::Key, 0, 73, 0, false}, num_lock_key,
                                          {Kind::Key, '9', 73, num, false}}));
    // The key again, with Num Lock on: the press carries the lock as it was.
    decoder.feed("\x1bOP\x1bOy");
    EXPECT_EQ(take_all(decoder), (Presses{none(pc_scan::num_lock, num, false), {Kind::Key, 0, 73, 0, false}}));
    // Pasted, the same bytes are no key and switch nothing.
    decoder.feed("\x1b[200~\x1bOP\x1b[201~\x1bOy");
    EXPECT_EQ(take_all(decoder), (Presses{{Kind::Key, 0, 73, 0, false}}));
    // The console's lock, read again, is what counts from then on.
    decoder.set_num_lock(true);
    decoder.feed("\x1bOy");
    EXPECT_EQ(take_all(decoder), (Presses{{Kind::Key, '9', 73, num, false}}));
}

TEST(KeyDecode, TermNamesTheDialect)
{
    EXPECT_EQ(key_dialect_for_term("linux"), KeyDialect::LinuxConsole);
    EXPECT_EQ(key_dialect_for_term("linux-16color"), KeyDialect::LinuxConsole);
    for (const std::string_view term : {"xterm-256color", "screen", "tmux-256color", "rxvt-unicode", "", "linuxish"}) {
        SCOPED_TRACE(term);
        EXPECT_EQ(key_dialect_for_term(term), KeyDialect::Standard);
    }
}

// The console sees both pads' arrows as the same key text, and the capture tells them
// apart by the extended mark: the keypad's keys are 11, 14 and the unmarked user keys.
TEST(KeyDecode, CaptureTellsTheCursorPadFromTheKeypad)
{
    struct Case {
        std::string_view bytes;
        int key_number;
    };
    const Case cases[] = {
        {"\x1b[A", 15}, {"\x1bOx", 11}, {"\x1b[B", 16}, {"\x1bOr", 14}, {"\x1b[5~", 17}, {"\x1bOy", 19},
        {"\x1b[6~", 18}, {"\x1bOs", 20}, {"\x1b[1~", 21}, {"\x1b[H", 21}, {"\x1bOw", 22}, {"\x1b[4~", 23},
        {"\x1b[F", 23},  {"\x1bOq", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.bytes));
        Script script;
        for (const KeyPress& press : decode(c.bytes)) script.push_back({press});
        FakeConsole t{script};
        define_user_keys(t.con);
        for (int number : {11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) capture_key(t.con, number);
        EXPECT_EQ(take_captured_key(t.con), c.key_number);
        EXPECT_EQ(poll_key(t.con), "");
    }
}

TEST(KeyDecode, BothPadsGiveTheSameKeyTexts)
{
    struct Case {
        std::string_view bytes;
        std::string_view key_text;
    };
    const Case cases[] = {
        {"\x1b[A", key_up}, {"\x1bOx", key_up},   {"\x1b[5~", key_pgup}, {"\x1bOy", key_pgup},
        {"\x1b[2~", key_ins}, {"\x1bOp", key_ins}, {"\x1b[3~", key_del},  {"\x1bOn", key_del},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.bytes));
        Script script;
        for (const KeyPress& press : decode(c.bytes)) script.push_back({press});
        FakeConsole t{script};
        EXPECT_EQ(poll_key(t.con), c.key_text);
    }
}
