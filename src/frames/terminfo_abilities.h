#pragma once
// What the terminal's terminfo entry says it does beyond cursor moves, colours and glyphs:
// erasing in the background colour (bce), repeating a glyph (rep), a scroll region with
// row insertion and deletion (csr, il/il1, dl/dl1), and the plain control bytes CR, LF
// and BS as its moves (cr, cud1, cub1). Read once, at start, straight from the
// compiled entry in the system's terminfo database, found where the system's terminfo
// library finds it and read as it reads it, but for an entry that is no regular file (a
// FIFO, a terminal, a folder), which counts as missing rather than wait; the library
// itself, whose setup costs a start more than all the rest of the editor's own work, is
// not used.

#include <optional>
#include <string_view>

#include "frames/screen_encode.h"

// The abilities of the terminal named `term`; none where there is no entry for it, so
// that frames stay right on a terminal the system does not know.
FrameAbilities terminfo_abilities(std::string_view term);

// The abilities that the bytes of one compiled terminfo entry give; nothing when the
// bytes are not an entry. A generic (gn) or hardcopy (hc) entry, which the terminfo
// library refuses to set up, gives none.
std::optional<FrameAbilities> entry_abilities(std::string_view entry);
