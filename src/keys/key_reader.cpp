#include "keys/key_reader.h"

#include <algorithm>

#include "data/utf8.h"

namespace {

constexpr std::uint8_t esc_byte = 0x1B;

KeyToken token_of(KeyToken::Kind kind)
{
    KeyToken token;
    token.kind = kind;
    return token;
}

}  // namespace

Parameters parse_parameters(std::string_view text)
{
    Parameters parameters;
    if (!text.empty() && text.front() >= '<' && text.front() <= '?') parameters.usable = false;
    std::size_t index = 0;
    std::size_t at = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (index >= Parameters::field_count || at >= Parameters::part_count) continue;
            int& value = parameters.values[index][at];
            // Clamped: no key has a number near this, so a longer one is simply unknown.
            value = value < 0 ? c - '0' : std::min(value * 10 + (c - '0'), 1'000'000);
        } else if (c == ';') {
            ++index;
            at = 0;
        } else if (c == ':') {
            ++at;
        } else {
            parameters.usable = false;
        }
    }
    return parameters;
}

void KeyReader::reset()
{
    state_ = State::Ground;
    alt_ = false;
    sequence_.clear();
    overflow_ = false;
    character_.clear();
}

void KeyReader::flush(std::vector<KeyToken>& out)
{
    const State state = state_;
    if (state != State::Escape && state != State::EscapeEscape) return;
    reset();
    character(esc_byte, false, out);
    if (state == State::EscapeEscape) character(esc_byte, false, out);
}

void KeyReader::character(char32_t code_point, bool alt, std::vector<KeyToken>& out)
{
    KeyToken token = token_of(KeyToken::Kind::Character);
    token.code_point = code_point;
    token.alt = alt;
    out.push_back(token);
}

void KeyReader::drop(std::vector<KeyToken>& out) { out.push_back(token_of(KeyToken::Kind::Dropped)); }

void KeyReader::feed(std::uint8_t byte, std::vector<KeyToken>& out)
{
    switch (state_) {
    case State::Ground: ground(byte, out); return;
    case State::Escape: escape(byte, out); return;
    case State::EscapeEscape:
        if (byte == '[' || byte == 'O') {
            state_ = byte == '[' ? State::Csi : State::Ss3;
            alt_ = true;
            return;
        }
        // The first ESC was the Esc key; the second starts over with this byte.
        character(esc_byte, false, out);
        if (byte == esc_byte) return;
        state_ = State::Escape;
        escape(byte, out);
        return;
    case State::Csi:
    case State::Ss3:
    case State::CsiBracket: sequence_byte(byte, out); return;
    case State::Utf8: utf8(byte, out); return;
    case State::BreakMark:
        reset();
        if (byte == 0x00) {
            state_ = State::BreakMarkZero;
            return;
        }
        // FF FF is a byte FF, which UTF-8 never has; anything else starts afresh.
        drop(out);
        if (byte != 0xFF) feed(byte, out);
        return;
    case State::BreakMarkZero:
        // FF 00 and a byte is a byte garbled on the line: dropped.
        reset();
        out.push_back(token_of(byte == 0x00 ? KeyToken::Kind::LineBreak : KeyToken::Kind::Dropped));
        return;
    }
}

void KeyReader::ground(std::uint8_t byte, std::vector<KeyToken>& out)
{
    if (byte == esc_byte) {
        state_ = State::Escape;
        return;
    }
    if (byte < 0x80) {
        character(byte, false, out);
        return;
    }
    if (byte == 0xFF) {
        // The terminal marks a break on the line (the Linux console's Ctrl+Break) FF 00 00.
        state_ = State::BreakMark;
        return;
    }
    alt_ = false;
    character_.assign(1, static_cast<char>(byte));
    if (decode_utf8(character_).kind == Utf8Character::Kind::Incomplete) {
        state_ = State::Utf8;
        return;
    }
    reset();
    drop(out);
}

void KeyReader::escape(std::uint8_t byte, std::vector<KeyToken>& out)
{
    switch (byte) {
    case '[': state_ = State::Csi; return;
    case 'O': state_ = State::Ss3; return;
    case esc_byte: state_ = State::EscapeEscape; return;
    default: break;
    }
    reset();
    if (byte < 0x80) {
        character(byte, true, out);
        return;
    }
    // A character from beyond ASCII with Alt is still read whole.
    ground(byte, out);
    alt_ = state_ == State::Utf8;
}

void KeyReader::utf8(std::uint8_t byte, std::vector<KeyToken>& out)
{
    character_ += static_cast<char>(byte);
    const Utf8Character read = decode_utf8(character_);
    if (read.kind == Utf8Character::Kind::Incomplete) return;
    const bool alt = alt_;
    reset();
    if (read.kind == Utf8Character::Kind::Character) {
        character(read.code_point, alt, out);
        return;
    }
    // The character so far is dropped; the byte that broke it starts afresh.
    drop(out);
    feed(byte, out);
}

void KeyReader::sequence_byte(std::uint8_t byte, std::vector<KeyToken>& out)
{
    if (byte == esc_byte) {
        // A new sequence begins; the unfinished one is dropped.
        reset();
        drop(out);
        state_ = State::Escape;
        return;
    }
    if (state_ == State::CsiBracket) {
        if (byte >= 0x40 && byte <= 0x7E) {
            KeyToken token = token_of(KeyToken::Kind::LinuxFunction);
            token.final_byte = byte;
            token.alt = alt_;
            reset();
            out.push_back(token);
        } else {
            reset();
            drop(out);
            feed(byte, out);
        }
        return;
    }
    if (state_ == State::Csi && byte == '[' && sequence_.empty() && !overflow_) {
        state_ = State::CsiBracket;
        return;
    }
    // rxvt-unicode ends a key's number with "$" for Shift, which elsewhere would be an
    // intermediate byte; its sequences are digits alone.
    const bool rxvt_shift_final = state_ == State::Csi && byte == '$' && !sequence_.empty() && !overflow_ &&
                                  sequence_.find_first_not_of("0123456789") == std::string::npos;
    if (byte >= 0x20 && byte <= 0x3F && !rxvt_shift_final) {
        // Past the cap the bytes are still consumed, so the sequence goes whole.
        if (sequence_.size() < max_sequence_length) {
            sequence_ += static_cast<char>(byte);
        } else {
            overflow_ = true;
        }
        return;
    }
    if ((byte >= 0x40 && byte <= 0x7E) || rxvt_shift_final) {
        if (overflow_) {
            reset();
            drop(out);
        } else {
            sequence_end(byte, out);
        }
        return;
    }
    // A control byte or a byte above ASCII cannot be part of a sequence: the sequence is
    // dropped and the byte counts on its own.
    reset();
    drop(out);
    feed(byte, out);
}

void KeyReader::sequence_end(std::uint8_t final_byte, std::vector<KeyToken>& out)
{
    const bool csi = state_ == State::Csi;
    KeyToken token = token_of(csi ? KeyToken::Kind::Csi : KeyToken::Kind::Ss3);
    token.final_byte = final_byte;
    token.alt = alt_;
    token.parameters = parse_parameters(sequence_);
    if (csi && token.parameters.usable && final_byte == '~') {
        if (token.parameters[0] == 200) token.kind = KeyToken::Kind::PasteStart;
        if (token.parameters[0] == 201) token.kind = KeyToken::Kind::PasteEnd;
    }
    if (!token.parameters.usable) {
        token.kind = KeyToken::Kind::Dropped;
        // The answers to the start-up queries: CSI ? numbers and their final byte.
        std::string_view numbers{sequence_};
        if (csi && numbers.starts_with('?')) {
            numbers.remove_prefix(1);
            const bool mode_report = final_byte == 'y' && numbers.ends_with('$');
            if (mode_report) numbers.remove_suffix(1);
            token.parameters = parse_parameters(numbers);
            const bool known = final_byte == 'c' || final_byte == 'u' || mode_report;
            if (token.parameters.usable && known) {
                token.kind = KeyToken::Kind::Reply;
                token.reply = final_byte == 'c'   ? Reply::DeviceAttributes
                              : final_byte == 'u' ? Reply::KittyKeyboard
                                                  : Reply::Mode;
            }
        }
    }
    reset();
    out.push_back(token);
}
