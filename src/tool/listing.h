#pragma once
// The commands that only read the data files and report what they hold: the list, the
// search, the check and the champion list. Each reads its file in one task, as the editor
// does, so the editor may run on the same files; none creates a file.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tool/tool_io.h"

int list_puzzles(ToolIo& io, std::optional<std::int32_t> first, std::optional<std::int32_t> last);
int find_puzzles(ToolIo& io, std::string_view text);
int check_files(ToolIo& io);
int show_champions(ToolIo& io);
