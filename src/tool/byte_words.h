#pragma once
// Eight bytes of text as one machine word, and tests on all eight at once: the import and
// the export pass over ordinary text a word at a time with them, instead of a branch per
// byte. Each test is exact for the word as a whole, though a borrow or a carry may mark
// other bytes of a word that it is true for.

#include <cstdint>
#include <cstring>

inline constexpr std::uint64_t byte_ones = 0x0101010101010101;  // 1 in each byte
inline constexpr std::uint64_t byte_tops = 0x8080808080808080;  // the top bit of each byte

// The eight bytes from `bytes` on, in the order they are stored.
inline std::uint64_t word_at(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// True when one of the bytes is `byte`. XOR makes such a byte zero; then subtracting 1 from
// each byte borrows into the top bit of a zero byte, and of no other byte whose own top bit
// was clear. A borrow that runs on into the next byte starts only at a zero byte.
inline bool word_has(std::uint64_t word, char byte)
{
    const std::uint64_t zero_where_equal = word ^ (static_cast<unsigned char>(byte) * byte_ones);
    return ((zero_where_equal - byte_ones) & ~zero_where_equal & byte_tops) != 0;
}

// True when one of the bytes is not printable ASCII (32 to 126). A byte of 128 or more has
// its top bit set already; subtracting 32 sets it in a byte below 32 (the borrow) and
// adding 1 in a byte of 127. A borrow or carry that crosses into the next byte only comes
// from a byte that is caught itself.
inline bool word_has_unprintable(std::uint64_t word)
{
    return ((word | ((word - 0x20 * byte_ones) & ~word) | (word + byte_ones)) & byte_tops) != 0;
}
