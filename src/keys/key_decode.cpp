#include "keys/key_decode.h"

#include "keys/key_protocols.h"

namespace {

ProtocolUnit protocol_unit(KeyProtocol protocol)
{
    switch (protocol) {
    case KeyProtocol::Kitty: return kitty_unit;
    case KeyProtocol::Win32: return win32_unit;
    case KeyProtocol::Legacy: break;
    }
    return legacy_unit;
}

}  // namespace

KeyDialect key_dialect_for_term(std::string_view term)
{
    if (term == "linux" || term.starts_with("linux-")) return KeyDialect::LinuxConsole;
    return KeyDialect::Standard;
}

KeyProtocol protocol_for(const TerminalReplies& replies)
{
    if (replies.kitty_keyboard) return KeyProtocol::Kitty;
    if (replies.win32_input) return KeyProtocol::Win32;
    return KeyProtocol::Legacy;
}

void KeyDecoder::feed(std::string_view bytes)
{
    for (const char byte : bytes) {
        reader_.feed(static_cast<std::uint8_t>(byte), tokens_);
        for (const KeyToken& token : tokens_) take_token(token);
        tokens_.clear();
    }
}

std::optional<std::chrono::milliseconds> KeyDecoder::quiet_timeout() const
{
    if (reader_.escape_waiting()) return escape_timeout;
    if (pasting_) return paste_timeout;
    return std::nullopt;
}

void KeyDecoder::flush()
{
    if (reader_.escape_waiting()) {
        reader_.flush(tokens_);
        for (const KeyToken& token : tokens_) take_token(token);
        tokens_.clear();
        return;
    }
    if (pasting_) {
        // What stands of a sequence inside the paste goes with it.
        pasting_ = false;
        paste_after_cr_ = false;
        reader_.reset();
    }
}

std::optional<KeyPress> KeyDecoder::take()
{
    if (presses_.empty()) return std::nullopt;
    const KeyPress press = presses_.front();
    presses_.pop_front();
    return press;
}

void KeyDecoder::emit(std::optional<KeyPress> press)
{
    if (!press) return;
    if (pasting_) {
        // Pasted text is typed text: no extended key, control key or break can come of it.
        if (press->kind != KeyPress::Kind::Key) return;
        const std::uint8_t c = press->character;
        if (c != '\t' && c != '\r' && (c < 32 || c == 127)) return;
    }
    presses_.push_back(*press);
}

void KeyDecoder::take_token(const KeyToken& token)
{
    using Kind = KeyToken::Kind;
    if (pasting_) {
        // A pasted line end, CR, LF or CR LF, is one Enter.
        const bool line_byte = token.kind == Kind::Character && !token.alt;
        const bool after_cr = paste_after_cr_;
        paste_after_cr_ = line_byte && token.code_point == '\r';
        if (line_byte && (token.code_point == '\r' || (token.code_point == '\n' && !after_cr))) {
            emit(KeyPress{KeyPress::Kind::Key, '\r', 0, lock_flags(), false});
            return;
        }
        if (line_byte && token.code_point == '\n') return;
    }
    switch (token.kind) {
    case Kind::PasteStart:
    case Kind::PasteEnd:
        pasting_ = token.kind == Kind::PasteStart;
        paste_after_cr_ = false;
        return;
    case Kind::Reply: reply(token); return;
    case Kind::Dropped: return;
    default:
        if (!cursor_report(token)) key_token(token);
        return;
    }
}

void KeyDecoder::reply(const KeyToken& token)
{
    if (token.reply == Reply::DeviceAttributes) {
        replies_.device_attributes = true;
        return;
    }
    // Answers after the DA1 answer belong to no question of ours.
    if (replies_.device_attributes) return;
    if (token.reply == Reply::KittyKeyboard) replies_.kitty_keyboard = true;
    if (token.reply == Reply::Mode) {
        // 1 set, 2 reset, 3 set for good: the terminal has the mode; 0 unknown, 4 never.
        const int state = token.parameters[1];
        const bool known = state >= 1 && state <= 3;
        if (token.parameters[0] == 2026) replies_.synchronized_output = known;
        if (token.parameters[0] == 9001) replies_.win32_input = known;
    }
}

bool KeyDecoder::cursor_report(const KeyToken& token)
{
    const Parameters& numbers = token.parameters;
    if (report_row_ == 0 || token.kind != KeyToken::Kind::Csi || token.final_byte != 'R' || token.alt ||
        numbers[0] != report_row_)
        return false;
    if (report_awaited_) {
        // Two numbers exactly, whole: anything more or less is an answer garbled.
        const bool whole = numbers.part(1, 1) == -1 && numbers[2] == -1;
        cursor_report_ = CursorReport{numbers[0], whole ? numbers[1] : -1};
        report_awaited_ = false;
    }
    return true;
}

void KeyDecoder::key_token(const KeyToken& token)
{
    const KeyContext context{dialect_, {num_lock_, caps_lock_}};
    std::optional<Decoded> decoded;
    if (protocol_ != KeyProtocol::Legacy) decoded = protocol_unit(protocol_)(token, context);
    // The legacy forms, which the other protocols keep for some keys and in which keys
    // typed before the switch come.
    const bool legacy = !decoded;
    if (legacy) decoded = legacy_unit(token, context);
    if (!decoded) return;
    if (decoded->locks) {
        num_lock_ = decoded->locks->num_lock;
        caps_lock_ = decoded->locks->caps_lock;
    }
    for (const KeyPress& press : decoded->presses) {
        // The Linux console leaves its lock as it was when it sends the Num Lock key; the
        // keys after it are read by the switched lock. Its bytes inside a paste are no key.
        if (legacy && !pasting_ && is_num_lock_key(press)) num_lock_ = !num_lock_;
        emit(press);
    }
}
