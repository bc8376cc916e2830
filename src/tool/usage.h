#pragma once
// The words that tell a user how to call tornavex-puzzles: the commands, the options and
// the exit statuses, each with its one-line summary. The usage text is made from them,
// and the manual page gives each of them with the same summary (a test holds the two
// together), so the two cannot drift apart.

#include <span>
#include <string>
#include <string_view>

struct UsageEntry {
    std::string_view form;     // "list [FIRST [LAST]]", "-C DIR", "2"
    std::string_view summary;  // one line, lower case, no full stop
};

std::span<const UsageEntry> usage_commands();
std::span<const UsageEntry> usage_options();
std::span<const UsageEntry> usage_exit_statuses();

// The whole text that --help and every usage error print.
std::string usage_text();
