/*
 * Puts the champion list's field layout on top of RecordFile, which does the file work and reports
 * failures with the caller's place.
 */
#include "data/champion_file.h"

#include "data/text.h"

ChampionFile open_champion_file(FailureHandler& on_failure, std::source_location where)
{
    // The false makes a failed open go to the handler, instead of handing back a closed file.
    return ChampionFile{RecordFile{on_failure, champion_file_name, champion_record_size, false, where}};
}

void write_champion_record(ChampionFile& file, std::int16_t n, std::string_view name, std::string_view score,
                           std::source_location where)
{
    file.records().write(n, left_justify(name, name_width) + right_justify(score, score_width), where);
}

std::string read_champion_bytes(FailureHandler& on_failure, std::source_location where)
{
    return read_whole_file(on_failure, champion_file_name, champion_record_size, where);
}

void close_champion_file(ChampionFile& file, std::source_location where) { file.records().close(where); }

// number_text puts a space before the digits, so the literal has none.
std::string default_champion_name(std::int16_t n) { return "PLAYER" + number_text(n); }

std::string default_champion_score() { return number_text(0); }
