// Random bytes read as a compiled terminfo entry: the reader takes the file of whatever
// entry the environment points it at, so no header, count or offset in it may lead a read
// outside the bytes (the build checks every access), and what it finds must not depend on
// bytes past the ones it was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frames/terminfo_abilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy with its own end, so that a read one byte too far is caught.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto found = entry_abilities(bytes);
    // The same bytes with more after them hold the same entry: the table's length, not
    // the file's, bounds what is read.
    const auto longer = entry_abilities(bytes + std::string(16, '\0'));
    if (found && (!longer || !(*found == *longer))) std::abort();
    return 0;
}
