#pragma once
// The commands that carry puzzles between TORNAVEX.DAT and CSV text: the export and the
// import. The file is opened, counted, read or written and closed as the editor does it,
// so the editor may run on the same file. A failure of the file ends the program from the
// data layer's failure handler, with status 2, after the file is put back as it was.

#include <string>

#include "tool/tool_io.h"

// To standard output when `file` is empty or "-".
int export_puzzles(ToolIo& io, const std::string& file);
// From standard input when `file` is "-".
int import_puzzles(ToolIo& io, const std::string& file, bool dry_run);
