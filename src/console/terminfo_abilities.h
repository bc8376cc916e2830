#pragma once
// What the terminal's terminfo entry says it does beyond cursor moves, colours and glyphs:
// erasing in the background colour (bce), repeating a glyph (rep), a scroll region with
// row insertion and deletion (csr, il/il1, dl/dl1). Read once, at start, through the
// system's terminfo library.

#include <string_view>

#include "console/screen_encode.h"

// The abilities of the terminal named `term`; none where there is no entry for it, so
// that frames stay right on a terminal the system does not know.
FrameAbilities terminfo_abilities(std::string_view term);
