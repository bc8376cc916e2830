#pragma once
// What is wrong with the bytes of the two data files, for files that another program
// wrote or that a failure left behind: each finding one line of text, naming the records
// it is about. Nothing here touches a file.

#include <string>
#include <string_view>
#include <vector>

// Findings on TORNAVEX.DAT: a length that is no whole number of records (and what the
// editor's count makes of it), more records than the editor opens, records with lower-case
// letters (which no search finds) or control bytes, empty fields, and puzzle texts stored
// more than once, each group once.
std::vector<std::string> check_puzzle_bytes(std::string_view bytes);

// Findings on CHAMP.DAT: a length that is no whole number of records, fewer records than
// the eleven of the default list.
std::vector<std::string> check_champion_bytes(std::string_view bytes);
