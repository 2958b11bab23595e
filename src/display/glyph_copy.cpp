// Glyph-sized copies. Each width up to 10 pixels has its own unrolled row
// copy for each way the rows can lie on words; a row then costs a load and
// a store a word (two pixels), or a halfword, the pointers stepping in the
// last load and store, and half an instruction of loop.
#include "display/glyph_copy.h"

namespace {

// Pixels are read as halfwords and words of the same bytes.
using half = uint16_t __attribute__((may_alias));
using word = uint32_t __attribute__((may_alias));

// One row of W pixels whose source and target lie alike on words: a
// halfword first where they start between words (HEAD), then whole words,
// then a halfword left over. The first access comes last, so that it can
// step the pointers to the next row.
template <int W, int HEAD>
inline void row_in_words(const uint8_t*& from, uint8_t*& to, int from_pitch, int to_pitch)
{
    constexpr int WORDS = (W - HEAD) / 2, TAIL = (W - HEAD) & 1;
    if (TAIL)
        *reinterpret_cast<half*>(to + 2 * (W - 1)) =
            *reinterpret_cast<const half*>(from + 2 * (W - 1));
    for (int k = WORDS - 1; k >= 0; k--)
        reinterpret_cast<word*>(to + 2 * HEAD)[k] =
            reinterpret_cast<const word*>(from + 2 * HEAD)[k];
    if (HEAD)
        *reinterpret_cast<half*>(to) = *reinterpret_cast<const half*>(from);
    from += from_pitch, to += to_pitch;
}

// One row of W pixels whose source and target lie differently on words.
template <int W>
inline void row_in_halves(const uint8_t*& from, uint8_t*& to, int from_pitch, int to_pitch)
{
    for (int k = W - 1; k >= 0; k--)
        reinterpret_cast<half*>(to)[k] = reinterpret_cast<const half*>(from)[k];
    from += from_pitch, to += to_pitch;
}

// The rows four a turn, entering the first turn where the count's
// remainder leaves off: two instructions of loop per four rows.
template <void ROW(const uint8_t*&, uint8_t*&, int, int)>
void rows(const uint8_t* from, uint8_t* to, const block_rows& block)
{
    const int from_pitch = block.from_pitch, to_pitch = block.to_pitch;
    int turns = (block.count + 3) >> 2;
    switch (block.count & 3) {
        case 0:
            do {
                ROW(from, to, from_pitch, to_pitch);
                [[fallthrough]];
                case 3: ROW(from, to, from_pitch, to_pitch); [[fallthrough]];
                case 2: ROW(from, to, from_pitch, to_pitch); [[fallthrough]];
                case 1: ROW(from, to, from_pitch, to_pitch);
            } while (--turns != 0);
    }
}

void copy_nothing(const uint8_t*, uint8_t*, const block_rows&) {}

// For one width: the copy for a target on a word boundary, for a target
// between words with the source alike, and twice for a source and target
// unlike.
#define COPIES_OF_WIDTH(W)                                                                         \
    rows<row_in_words<W, 0>>, rows<row_in_words<W, 1>>, rows<row_in_halves<W>>,                    \
        rows<row_in_halves<W>>

}  // namespace

const block_copy unrolled_copies[UNROLLED_WIDTHS * 4] = {
    copy_nothing,       copy_nothing,       copy_nothing,       copy_nothing,
    COPIES_OF_WIDTH(1), COPIES_OF_WIDTH(2), COPIES_OF_WIDTH(3), COPIES_OF_WIDTH(4),
    COPIES_OF_WIDTH(5), COPIES_OF_WIDTH(6), COPIES_OF_WIDTH(7), COPIES_OF_WIDTH(8),
    COPIES_OF_WIDTH(9), COPIES_OF_WIDTH(10)};

void copy_wide_pixels(const uint8_t* from, uint8_t* to, unsigned w, const block_rows& rows)
{
    const bool alike =
        ((reinterpret_cast<uintptr_t>(from) ^ reinterpret_cast<uintptr_t>(to)) & 2) == 0;
    for (int h = rows.count; h > 0; h--, from += rows.from_pitch, to += rows.to_pitch) {
        const half* f = reinterpret_cast<const half*>(from);
        half* t = reinterpret_cast<half*>(to);
        unsigned n = w;
        if (alike) {
            if (reinterpret_cast<uintptr_t>(t) & 2)
                *t++ = *f++, n--;
            const word* fw = reinterpret_cast<const word*>(f);
            word* tw = reinterpret_cast<word*>(t);
            // the asm keeps the loops from becoming a library call per row
            for (unsigned k = n >> 1; k > 0; k--) {
                *tw++ = *fw++;
                asm("" : "+r"(tw));
            }
            f = reinterpret_cast<const half*>(fw), t = reinterpret_cast<half*>(tw);
            n &= 1;
        }
        for (; n > 0; n--) {
            *t++ = *f++;
            asm("" : "+r"(t));
        }
    }
}
