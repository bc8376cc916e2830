#include "terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// Where the answer to a device attributes request ends, when the bytes come in these
// pieces; npos for none.
std::size_t answer_end(const std::vector<std::string_view>& pieces)
{
    AnswerFinder finder;
    std::size_t offset = 0;
    for (const std::string_view piece : pieces) {
        for (const char byte : piece) {
            ++offset;
            if (finder.feed(byte)) return offset;
        }
    }
    return std::string::npos;
}

TEST(TerminalSession, TheFenceEndsAtTheDeviceAttributesAnswerWhateverCameBefore)
{
    struct Case {
        std::string_view name;
        std::vector<std::string_view> pieces;
        std::size_t end;
    };
    const Case cases[] = {
        {"the answer alone", {"\x1b[?62;22c"}, 9},
        {"a kitty release before it", {"\x1b[52;1:3u", "\x1b[?62;22c"}, 18},
        {"a win32 key up before it", {"\x1b[52;5;52;0;0;1_\x1b[?1;2c"}, 23},
        {"split anywhere", {"\x1b", "[", "?6", "2;", "22", "c"}, 9},
        {"an ESC cutting a sequence short starts afresh", {"\x1b[?62\x1b[?1c"}, 10},
        // A CSI c without the question mark, or with other bytes, is no answer.
        {"not an answer", {"\x1b[c", "\x1b[?6x2c", "c"}, std::string::npos},
        {"nothing", {}, std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answer_end(c.pieces), c.end);
    }
}
