// Many bytes to a test: the scans over a whole book look at sixteen bytes
// (or a 64-bit word) of text at a time, and at single bytes only where
// something is found.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The bytes m marks as the bits of a number, byte k as bit k: SSE2's
// movemask on x86-64, where every scan runs; the same from the two halves
// elsewhere.
inline unsigned mask_of(marks16 m)
{
#if defined(__SSE2__)
    return unsigned(_mm_movemask_epi8(reinterpret_cast<__m128i>(m)));
#else
    uint64_t half[2];
    memcpy(half, &m, 16);
    // each byte's high bit to the top byte, in order (bit 7 + 8k to 56 + k)
    auto gather = [](uint64_t h) {
        return unsigned(((h & 0x8080808080808080u) >> 7) * 0x0102040810204080u >> 56);
    };
    return gather(half[0]) | gather(half[1]) << 8;
#endif
}

// The offset of the first byte m marks, 16 for none.
inline unsigned first_marked(marks16 m) { return unsigned(__builtin_ctz(mask_of(m) | 0x10000u)); }

// The offset of the last byte m marks, which marks one.
inline unsigned last_marked(marks16 m) { return 31 - unsigned(__builtin_clz(mask_of(m))); }

inline bool any_marked(marks16 m) { return mask_of(m) != 0; }

// The sum of v's sixteen bytes: SSE2's sum of absolute differences from
// zero on x86-64; elsewhere in pairs, then fours, of the two halves.
inline int byte_sum(bytes16 v)
{
#if defined(__SSE2__)
    const __m128i sums = _mm_sad_epu8(reinterpret_cast<__m128i>(v), _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
#else
    uint64_t half[2];
    memcpy(half, &v, 16);
    constexpr uint64_t EVEN = 0x00FF00FF00FF00FFu;
    const uint64_t pairs = (half[0] & EVEN) + (half[0] >> 8 & EVEN) + (half[1] & EVEN) +
                           (half[1] >> 8 & EVEN);  // four sums of up to 1020
    return int(pairs * 0x0001000100010001u >> 48);
#endif
}

// How many bytes m marks: a 1 in each, summed.
inline int marked_count(marks16 m) { return byte_sum(bytes16(m) & 1); }
