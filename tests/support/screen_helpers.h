#pragma once
// Running one screen, or the whole editor, on a scripted console, and the puzzle files
// that the screen tests start from.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "support/fake_terminal.h"
#include "screens/screens.h"
#include "support/temp_dir.h"

// The screen that the screen names next; none when the script ran out while it waited.
inline std::optional<Screen> run_screen(Screen (*screen)(EditorState&, Console&), EditorState& state,
                                        FakeConsole& t)
{
    try {
        return screen(state, t.con);
    } catch (const ProgramEnded&) {
        return std::nullopt;
    }
}

// Runs the editor from start-up until the script is spent or the program ends.
inline void run_editor_on(FakeConsole& t)
{
    try {
        run_editor(t.con);
    } catch (const ProgramEnded&) {
    }
}

// Key presses not yet taken by a screen: those still in the script and those the console
// has filed in its queue.
inline std::size_t keys_left(const FakeConsole& t) { return t.terminal.presses_left() + t.con.keys.size(); }

// A screen row as rows() gives it: the text starting in `column`.
inline std::string at(int column, std::string_view text) { return std::string(column - 1, ' ') + std::string(text); }

// TORNAVEX.DAT of `count` records of 0x00 bytes, made by setting its length, so that even
// a full file costs no time to write.
inline void write_empty_records(std::int64_t count)
{
    write_file("TORNAVEX.DAT", "");
    std::filesystem::resize_file("TORNAVEX.DAT", static_cast<std::uintmax_t>(count) * 60);
}

inline std::uintmax_t puzzle_file_size() { return std::filesystem::file_size("TORNAVEX.DAT"); }

// The 60 bytes of record n of TORNAVEX.DAT.
inline std::string record_bytes(std::int64_t n)
{
    std::ifstream in("TORNAVEX.DAT", std::ios::binary);
    in.seekg((n - 1) * 60);
    std::string bytes(60, '\0');
    in.read(bytes.data(), 60);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}
