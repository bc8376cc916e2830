/*
 * Encodes the 256 code page bytes as UTF-8 at the first lookup; later lookups only index the
 * table.
 */
#include "frames/glyphs.h"

#include <algorithm>

#include "data/cp437.h"
#include "data/utf8.h"

namespace {

const std::array<Glyph, 256>& glyph_table()
{
    static const std::array<Glyph, 256> table = [] {
        std::array<Glyph, 256> glyphs{};
        std::string utf8;
        for (int byte = 0; byte < 256; ++byte) {
            utf8.clear();
            append_utf8(utf8, cp437_glyph(static_cast<std::uint8_t>(byte)));
            Glyph& glyph = glyphs[static_cast<std::size_t>(byte)];
            // Four bytes hold any one UTF-8 character; those past size stay zero.
            std::copy(utf8.begin(), utf8.end(), glyph.bytes.begin());
            glyph.size = static_cast<std::uint8_t>(utf8.size());
        }
        return glyphs;
    }();
    return table;
}

}  // namespace

// The reference points into the static table, not to the cell passed.
const Glyph& glyph_of(Cell cell) { return glyph_table()[cell.character]; }
