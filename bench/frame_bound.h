#pragma once
// A lower bound for the bytes of one frame: no sequence of xterm's cursor moves (CUP,
// CHA, VPA, CUF, CUB, CUU, CUD, CR, LF, BS), 16-colour SGRs, glyphs, erases in the
// background colour (ED, EL, ECH), repeats (REP) and one shift of one band of rows
// (DECSTBM, IL, DL, SU, SD, LF at the bottom margin) brings the terminal from one screen
// and cursor to the next in fewer bytes, given what the terminal can do, when it does
// the shift first and then the rows from top to bottom, each row once, left to right. A
// frame that moves the cursor before its last cell is written hides the cursor meanwhile
// and shows it again (12 bytes), as the editor's frames must; synchronized output is not
// counted. See frame_bound.cpp for why the figure is a bound and where it gives away bytes.

#include <cstddef>

#include "frames/screen_encode.h"
#include "frames/cells.h"

// `before` is null for the first frame, when neither the cells, the cursor nor the colour
// in force are known. Otherwise the colour in force is taken as the best one for the frame,
// since it is whatever the previous frame's encoder left.
std::size_t frame_lower_bound(const Cells* before, Position cursor_before, const Cells& after,
                              Position cursor_after, FrameAbilities abilities);
