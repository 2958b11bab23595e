// Copies of blocks of 16-bit pixels between two surfaces, a glyph from the
// font to the screen: unrolled for narrow blocks, in whole words wherever
// the source and target rows lie alike on a word, else a halfword a pixel.
#pragma once

#include <cstdint>

// The rows of a block: how many, and the pitch of each surface.
struct block_rows {
    int count;  // above 0
    int from_pitch, to_pitch;
};

// The copies of blocks narrower than UNROLLED_WIDTHS, by width times 4
// plus the way the rows lie: +2 where source and target lie unlike on
// words, +1 where the target starts between two words. Width 0 copies
// nothing.
using block_copy = void (*)(const uint8_t* from, uint8_t* to, const block_rows& rows);
constexpr unsigned UNROLLED_WIDTHS = 11;
extern const block_copy unrolled_copies[UNROLLED_WIDTHS * 4];

// A block of any width above 0, in loops.
void copy_wide_pixels(const uint8_t* from, uint8_t* to, unsigned w, const block_rows& rows);

// A block w pixels wide; the surfaces do not overlap.
inline void copy_pixels(const uint8_t* from, uint8_t* to, unsigned w, const block_rows& rows)
{
    if (w >= UNROLLED_WIDTHS) {
        copy_wide_pixels(from, to, w, rows);
        return;
    }
    const uintptr_t f = reinterpret_cast<uintptr_t>(from), t = reinterpret_cast<uintptr_t>(to);
    unrolled_copies[w * 4 + (((f ^ t) & 2) | ((t >> 1) & 1))](from, to, rows);
}
