// Eight bytes to a test: the scans over a whole book look at a 64-bit word
// of text at a time and at single bytes only where something is found.
#pragma once

#include <cstdint>
#include <cstring>

// The word of text at p.
inline uint64_t word_at(const char* p)
{
    uint64_t word;
    memcpy(&word, p, 8);
    return word;
}

// The high bit of each byte of word that equals c, of no other.
inline uint64_t equal_bytes(uint64_t word, char c)
{
    constexpr uint64_t LOW = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t x = word ^ (0x0101010101010101u * uint8_t(c));
    return ~(((x & LOW) + LOW) | x | LOW);
}

// The offset of the first byte a mask from equal_bytes marks.
inline unsigned first_marked(uint64_t mask) { return unsigned(__builtin_ctzll(mask)) / 8; }
