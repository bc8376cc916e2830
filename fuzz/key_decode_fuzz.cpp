// Arbitrary terminal input through the key decoder, cut into reads at arbitrary places,
// with quiet spells after some of them: every press must be one the console can file
// (a key with a key text, or none of the two kinds without one) and one a PC keyboard
// could make (only the state bits of Shift, Ctrl, Alt and the locks, Num Lock exactly
// when it is on where the decoder is told, as the Linux console's Num Lock key has
// switched it since, no lock bits on a cursor key, the extended mark only on keys without a
// character or on the keypad's Enter and "/"); no byte gives more than one press; quiet input always brings the
// decoder back to waiting for the next byte; and the same bytes must give the same
// presses however they were cut.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "keys/key_decode.h"
#include "keys/pc_keys.h"

namespace {

constexpr std::uint8_t known_state_bits =
    state_right_shift | state_left_shift | state_ctrl | state_alt | state_num_lock | state_caps_lock;

bool locks_from_events = false;

// The codes of the keys of either pad that move a cursor, alone or with Ctrl.
bool is_cursor_scan_code(std::uint8_t scan_code)
{
    for (const PcKey& key : pc_keys) {
        if (!on_cursor_pad(key)) continue;
        if (key.plain.value == scan_code) return true;
        if (key.with_ctrl.kind == PcCode::Kind::Extended && key.with_ctrl.value == scan_code) return true;
    }
    return false;
}

// `num_lock_on`: the Num Lock the decoder was told, switched by each Num Lock key since.
void check(const KeyPress& press, bool num_lock_on)
{
    if ((press.shift_flags & ~known_state_bits) != 0) std::abort();
    const bool num_lock_bit = (press.shift_flags & state_num_lock) != 0;
    const bool cursor_scan = press.kind != KeyPress::Kind::CtrlBreak && press.character == 0 &&
                             is_cursor_scan_code(press.scan_code);
    if (cursor_scan) {
        // A cursor key carries no lock bits; a keypad key without a key text (Alt with a
        // keypad digit) may share its scan code and keeps them.
        if (press.kind == KeyPress::Kind::Key && (press.shift_flags & (state_num_lock | state_caps_lock)) != 0)
            std::abort();
    } else if (!locks_from_events && num_lock_bit != num_lock_on) {
        std::abort();
    }
    // The keypad's Enter gives 10 with Ctrl, as the main Enter does.
    if (press.extended && press.character != 0 && press.character != '\r' && press.character != '\n' &&
        press.character != '/')
        std::abort();
    switch (press.kind) {
    case KeyPress::Kind::Key:
        // A key text is a character, or 0 and a code: never 0 and 0.
        if (press.character == 0 && press.scan_code == 0) std::abort();
        break;
    case KeyPress::Kind::NoText:
    case KeyPress::Kind::CtrlBreak:
        if (press.character != 0) std::abort();
        break;
    default:
        std::abort();
    }
}

std::vector<KeyPress> take_all(KeyDecoder& decoder, bool& num_lock_on)
{
    std::vector<KeyPress> presses;
    while (const auto press = decoder.take()) {
        check(*press, num_lock_on);
        if (is_num_lock_key(*press)) num_lock_on = !num_lock_on;
        presses.push_back(*press);
    }
    return presses;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    // The first byte chooses the dialect, Num Lock and the protocol, the second how the
    // reads are cut.
    const KeyDialect dialect = data[0] & 1 ? KeyDialect::LinuxConsole : KeyDialect::Standard;
    const bool num_lock = (data[0] & 2) != 0;
    const KeyProtocol protocol = (data[0] & 12) == 4   ? KeyProtocol::Kitty
                                 : (data[0] & 12) == 8 ? KeyProtocol::Win32
                                                       : KeyProtocol::Legacy;
    // Under the kitty protocol and win32-input-mode each event tells the locks itself.
    locks_from_events = protocol != KeyProtocol::Legacy;
    const std::uint8_t cut_seed = data[1];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    KeyDecoder whole{dialect};
    KeyDecoder pieces{dialect};
    KeyDecoder with_pauses{dialect};
    bool whole_num_lock = num_lock;
    bool pieces_num_lock = num_lock;
    bool with_pauses_num_lock = num_lock;
    for (KeyDecoder* decoder : {&whole, &pieces, &with_pauses}) {
        decoder->set_num_lock(num_lock);
        decoder->set_protocol(protocol);
    }

    whole.feed(bytes);
    std::size_t at = 0;
    std::uint32_t state = cut_seed;
    while (at < bytes.size()) {
        state = state * 1103515245u + 12345u;
        const std::size_t length = 1 + (state >> 16) % 7;
        const std::string_view read = bytes.substr(at, length);
        pieces.feed(read);
        with_pauses.feed(read);
        if ((state >> 8) % 3 == 0 && with_pauses.quiet_timeout()) with_pauses.flush();
        take_all(with_pauses, with_pauses_num_lock);
        at += read.size();
    }
    // Quiet input ends a lone ESC at the first quiet spell and a paste at the next at the
    // latest: the decoder never waits for ever on a timeout.
    for (KeyDecoder* decoder : {&whole, &pieces, &with_pauses}) {
        for (int spell = 0; spell < 2 && decoder->quiet_timeout(); ++spell) decoder->flush();
        if (decoder->quiet_timeout()) std::abort();
    }
    take_all(with_pauses, with_pauses_num_lock);
    const std::vector<KeyPress> from_whole = take_all(whole, whole_num_lock);
    if (from_whole.size() > bytes.size()) std::abort();
    if (from_whole != take_all(pieces, pieces_num_lock)) std::abort();
    return 0;
}
