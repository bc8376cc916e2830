#pragma once
// The trial of the terminal's repeat (frames/repeat_probe.h) as the backend runs it. It
// owns whether a trial is still to go out; the decoder holds whether its answer is
// awaited. The trial goes out with the first frame that repaints the whole screen, in the
// same write, and no frame waits for its answer: frames go without the repeat until the
// answer comes, and for good when none comes or it shows no repeat. Nothing is tried, and
// nothing repeated, where the terminal's description does not claim the repeat.

#include <string>

#include "frames/screen_encode.h"
#include "keys/key_decode.h"

class RepeatTrial {
public:
    // `claimed`: the terminal's description says it repeats a glyph.
    explicit RepeatTrial(bool claimed) : due_(claimed) {}

    // Adds the bytes of the encoder's next frame to `out`; one that repaints the whole
    // screen has the trial at its start while one is due, inside its synchronized update
    // if it is one and with the cursor hidden.
    void append_frame(std::string& out, ScreenEncoder& encoder, KeyDecoder& decoder, const Cells& cells,
                      Position cursor);
    // Read input may have brought the answer: the encoder repeats from now on where it
    // shows the repeat.
    void take_answer(KeyDecoder& decoder, ScreenEncoder& encoder);
    // The input was thrown away (a return from a stop): an answer still awaited is asked
    // for again with the next whole frame.
    void input_lost(const KeyDecoder& decoder);

private:
    bool due_;
};
