#pragma once
// CHAMP.DAT: the game's champion list, a flat file of 26-byte records numbered from 1,
// without header. A record is its name field (20 bytes, left-justified) and its score
// field (6 bytes, decimal text right-justified), both padded with spaces. The editor
// never reads the list; it only resets it to the default entries. The file is opened
// for one task and closed at its end, and it is never cut: records past the defaults
// stay as they were. A failure goes to the handler that the opening was given, with the
// place of the caller's task.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "data/record_file.h"

inline constexpr const char* champion_file_name = "CHAMP.DAT";
inline constexpr std::size_t name_width = 20;
inline constexpr std::size_t score_width = 6;
inline constexpr std::size_t champion_record_size = name_width + score_width;
// The reset writes eleven default entries, one more than the ten the game shows.
inline constexpr std::int16_t default_champion_count = 11;

class ChampionFile {
public:
    explicit ChampionFile(RecordFile file) : file_(std::move(file)) {}
    RecordFile& records() { return file_; }

private:
    RecordFile file_;
};

// Opens CHAMP.DAT, creating it empty when missing; never changes an existing file.
ChampionFile open_champion_file(FailureHandler& on_failure,
                                std::source_location where = std::source_location::current());
// Writes record n (from 1): the name left-justified into 20 bytes, the score text
// right-justified into 6.
void write_champion_record(ChampionFile& file, std::int16_t n, std::string_view name, std::string_view score,
                           std::source_location where = std::source_location::current());
// The file's bytes as stored, to its last one, as one task: opened, read, closed.
std::string read_champion_bytes(FailureHandler& on_failure,
                                std::source_location where = std::source_location::current());
// Closes the file, synced to the disk first once written.
void close_champion_file(ChampionFile& file, std::source_location where = std::source_location::current());

// "PLAYER" and the number text form of n: "PLAYER 1" to "PLAYER 11".
std::string default_champion_name(std::int16_t n);
// The number text form of 0: a space and "0".
std::string default_champion_score();
