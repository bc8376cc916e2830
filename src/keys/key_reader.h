#pragma once
// The key reader: cuts the bytes a terminal sends into tokens (a character, a CSI or SS3
// sequence with its parameters, the Linux console's CSI [ letter, a break on the line, a
// paste mark, an answer to a start-up query) without deciding which key any of them is.
// It owns the bytes of an unfinished sequence or UTF-8 character.
//
// Invariants: an unfinished sequence never holds more than max_sequence_length bytes (a
// longer one is consumed to its end and dropped whole); every byte taken ends up in a
// token, bytes thrown away in a Dropped one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Parameter and intermediate bytes kept for one sequence; no key's sequence comes near.
inline constexpr std::size_t max_sequence_length = 32;

// Parameters of a sequence: the numbers between ";", each with up to three more after
// ":" (the kitty protocol's shifted and base keys, its event type, its text), -1 where
// one is missing.
struct Parameters {
    static constexpr std::size_t field_count = 6;
    static constexpr std::size_t part_count = 4;
    std::array<std::array<int, part_count>, field_count> values;
    bool usable = true;  // no private marker and no intermediate byte

    Parameters()
    {
        for (auto& field : values) field.fill(-1);
    }
    int operator[](std::size_t index) const { return values[index][0]; }
    int part(std::size_t index, std::size_t at) const { return values[index][at]; }
};

Parameters parse_parameters(std::string_view text);

// What the terminal said to a start-up query.
enum class Reply : std::uint8_t {
    DeviceAttributes,  // CSI ? ... c
    KittyKeyboard,     // CSI ? flags u
    Mode,              // CSI ? mode ; state $ y
};

struct KeyToken {
    enum class Kind : std::uint8_t {
        Character,      // `code_point`: a character, a control byte, or ESC alone (the Esc key)
        Csi,            // ESC [ parameters final
        Ss3,            // ESC O parameters final
        LinuxFunction,  // ESC [ [ letter: the Linux console's F1 to F5
        LineBreak,      // FF 00 00: the terminal saw a break on the line
        PasteStart,     // CSI 200 ~
        PasteEnd,       // CSI 201 ~
        Reply,          // `reply`, with the numbers after "?" as parameters
        Dropped,        // bytes that make no token: unknown sequences, broken characters
    };
    Kind kind = Kind::Dropped;
    char32_t code_point = 0;
    std::uint8_t final_byte = 0;
    bool alt = false;  // an extra ESC came before it: Alt held
    Reply reply = Reply::DeviceAttributes;
    Parameters parameters{};
};

class KeyReader {
public:
    // Reads one byte; the tokens it completes go to `out`.
    void feed(std::uint8_t byte, std::vector<KeyToken>& out);
    // The input stayed quiet: a lone ESC is the Esc key (two for ESC ESC).
    void flush(std::vector<KeyToken>& out);
    // A lone ESC or ESC ESC waits for what may follow.
    bool escape_waiting() const { return state_ == State::Escape || state_ == State::EscapeEscape; }
    // Whatever stands unfinished is forgotten.
    void reset();

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,         // ESC seen
        EscapeEscape,   // ESC ESC seen: the Esc key, or Alt with a key's sequence
        Csi,            // ESC [ and parameters
        CsiBracket,     // ESC [ [: the Linux console's F1 to F5
        Ss3,            // ESC O and parameters
        Utf8,           // the lead byte and some continuation bytes of a character
        BreakMark,      // FF: the start of FF 00 00, a break on the line, or FF FF
        BreakMarkZero,  // FF 00
    };

    void ground(std::uint8_t byte, std::vector<KeyToken>& out);
    void escape(std::uint8_t byte, std::vector<KeyToken>& out);
    void utf8(std::uint8_t byte, std::vector<KeyToken>& out);
    void sequence_byte(std::uint8_t byte, std::vector<KeyToken>& out);
    void sequence_end(std::uint8_t final_byte, std::vector<KeyToken>& out);
    void character(char32_t code_point, bool alt, std::vector<KeyToken>& out);
    void drop(std::vector<KeyToken>& out);

    State state_ = State::Ground;
    bool alt_ = false;  // the sequence or character being read came after an extra ESC
    std::string sequence_;
    bool overflow_ = false;
    std::string character_;  // the bytes of an unfinished UTF-8 character
};
