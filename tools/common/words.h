// Many bytes to a test: the scans over a whole book look at sixteen bytes
// (or a 64-bit word) of text at a time, and at single bytes only where
// something is found.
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

// The offset of the first byte whose high bit is set in mask, which has one.
inline unsigned first_marked(uint64_t mask) { return unsigned(__builtin_ctzll(mask)) / 8; }

// Sixteen bytes to a test, in the compiler's vectors (SSE2 on every
// x86-64, NEON on ARM): a comparison gives -1 in each byte that holds.
typedef uint8_t bytes16 __attribute__((vector_size(16)));
typedef int8_t marks16 __attribute__((vector_size(16)));

inline bytes16 bytes_at(const char* p)
{
    bytes16 v;
    memcpy(&v, p, 16);
    return v;
}

// The offset of the first byte m marks, 16 for none.
inline unsigned first_marked(marks16 m)
{
    uint64_t half[2];
    memcpy(half, &m, 16);
    return half[0] ? first_marked(half[0]) : half[1] ? 8 + first_marked(half[1]) : 16;
}

// The offset of the last byte m marks, which marks one.
inline unsigned last_marked(marks16 m)
{
    uint64_t half[2];
    memcpy(half, &m, 16);
    return half[1] ? 15 - unsigned(__builtin_clzll(half[1])) / 8
                   : 7 - unsigned(__builtin_clzll(half[0])) / 8;
}

// How many bytes m marks.
inline int marked_count(marks16 m)
{
    uint64_t half[2];
    memcpy(half, &m, 16);
    constexpr uint64_t ONES = 0x0101010101010101u;
    return int(((half[0] & ONES) + (half[1] & ONES)) * ONES >> 56);
}

inline bool any_marked(marks16 m)
{
    uint64_t half[2];
    memcpy(half, &m, 16);
    return (half[0] | half[1]) != 0;
}
