#pragma once
// How a PC key held with Shift, Ctrl or Alt becomes a press: the one place where the
// modifier rules meet the key table. A protocol unit only says which key, which
// modifiers, which pad and which locks a token means, and what the terminal says the key
// typed; these functions decide every Shift, Ctrl, Alt and Caps Lock question and give
// the press.
//
// Invariants: every press made here is one a PC keyboard could make; a cursor key's press
// carries no lock bits; a press with a character carries a scan code only from the keypad;
// a press without key text of a main-keyboard key that types a character carries none,
// since terminals tell such keys only by their character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keys/pc_keys.h"
#include "keys/key_press.h"

using Presses = std::vector<KeyPress>;

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// The state bits of the modifiers.
std::uint8_t modifier_flags(Modifiers mods);

// A modifier parameter as xterm and the kitty protocol send it: 1 plus Shift 1, Alt 2,
// Ctrl 4. Meta, Super and the lock bits some terminals add have no place in a PC key.
Modifiers modifiers_from_parameter(int parameter);

// What the key gives with these modifiers.
PcCode key_code_for(const PcKey& key, Modifiers mods);

// The press of the key with these modifiers and locks; `extended` is the mark of a cursor
// key's press (true from the cursor pad, false from the keypad without Num Lock), every
// other key's mark being its own. None for a key that gives not even a press.
std::optional<KeyPress> key_press(const PcKey& key, Modifiers mods, std::uint8_t locks, bool extended = true);

// A keypad digit key or "." without Num Lock: the cursor key of its scan code, unmarked;
// keypad 5 gives nothing.
std::optional<KeyPress> keypad_cursor_press(const PcKey& keypad_key, Modifiers mods, std::uint8_t locks);

// The press, where there is one, as the presses of a token.
Presses one_press(std::optional<KeyPress> press);

// A code page byte typed as it is, as a press.
KeyPress typed_press(std::uint8_t character, std::uint8_t flags);
// A key of the keypad as the kitty protocol and win32-input-mode tell it, the terminal
// having applied Num Lock: as key_press, but its digits and decimal point type what the
// terminal says they typed (the first character of `text` the code page has), since the
// layout may put a comma on the point.
std::optional<KeyPress> keypad_press(const PcKey& key, Modifiers mods, std::uint8_t locks, std::u32string_view text);

// A modifier or lock key alone: a press without key text that ends a pause, with the
// modifier's own bit (`own`, 0 for a lock key); Shift's bit goes to the side pressed.
KeyPress modifier_alone(const PcKey& key, std::uint8_t own, Modifiers mods, std::uint8_t locks);

// Ctrl+Break reported as a key of its own: the break, whatever the terminal says is held.
KeyPress break_press(Modifiers mods, std::uint8_t locks);

// A key of the main keyboard that types a character, as a protocol that names keys
// reports it: each protocol fills in what it tells, and typing_key_presses decides.
struct TypingKey {
    // The key of the US layout in the key's place, where the terminal names it.
    const PcKey* key = nullptr;
    // The character the terminal names the key by: what it types alone on the layout in
    // use; 0 where the terminal names it otherwise.
    char32_t character = 0;
    // What the key types with Shift on that layout, where the terminal says; 0 elsewhere.
    char32_t shifted = 0;
    // What the press typed, control bytes included, 0 for nothing, where the terminal
    // reports it with every press (win32-input-mode).
    std::optional<char32_t> typed;
    // The text the press typed, where the terminal sends text apart from the key (the
    // kitty protocol): none where it sent none.
    std::optional<std::u32string> text;
    // AltGr, the layout's third shift, was held (win32-input-mode reports it as right
    // Alt with left Ctrl).
    bool alt_gr = false;
    // The terminal named a key at all, not only a character typed.
    bool named = true;
};

// The presses of a key that types a character: Ctrl and Alt make it the PC key of the US
// layout in its place; without them it is the text typed, or, where the terminal sent
// none, the key's character with Shift and Caps Lock applied as the PC applies them.
Presses typing_key_presses(const TypingKey& key, Modifiers mods, std::uint8_t locks);

// A character the terminal says was typed, as a press: a character the code page lacks
// cannot be typed, nor can the glyphs of control bytes, which would read as Ctrl keys.
std::optional<KeyPress> text_press(char32_t code_point, std::uint8_t flags);

// A press without key text of a key the terminal does not name.
KeyPress unnamed_key_press(Modifiers mods, std::uint8_t locks);

// The key of the US layout that types this character alone (a letter in either case);
// none for another.
const PcKey* key_typing(char32_t character);
// The key that gives this control byte (0 to 31) with Ctrl. The control bytes are named
// by @, the letters, [, \, ], ^ and _; the PC has @ on 2, ^ on 6 and _ on -.
const PcKey* key_of_control_byte(std::uint8_t byte);
// F1 to F12.
const PcKey& function_key(int number);
// The cursor key whose key text is 0 and this scan code.
const PcKey* cursor_key(std::uint8_t scan_code);
// The keypad's digit key 0 to 9.
const PcKey& keypad_digit_key(int digit);
