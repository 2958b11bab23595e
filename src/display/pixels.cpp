// Moves and fills of the screen by the CPU. SDL hands a copy or a fill to
// the video driver only for a surface in video memory whose driver reports
// the hardware for it (blit_hw, blit_fill); every other one it does with
// the CPU: a blit of a surface onto itself a row at a time, downwards a
// byte at a time, and a fill a store a word. Here those are done with
// store-multiples of eight words, four a turn.
#include "display/pixels.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether SDL might give the work to the driver: only then it is SDL's.
bool hardware_blits(const SDL_Surface* s)
{
    return (s->flags & SDL_HWSURFACE) && SDL_GetVideoInfo()->blit_hw;
}
bool hardware_fills(const SDL_Surface* s)
{
    return (s->flags & SDL_HWSURFACE) && SDL_GetVideoInfo()->blit_fill;
}

// n words of v from p on.
void fill_words(uint32_t* p, uint32_t n, uint32_t v)
{
#if defined(__arm__) && !defined(__thumb__)
    // 32 words a turn in four store-multiples, bursts on the bus
    if (n >= 32) {
        uint32_t turns = n >> 5;
        asm volatile("mov r3, %[v]\n\tmov r4, %[v]\n\tmov r5, %[v]\n\tmov r6, %[v]\n\t"
                     "mov r7, %[v]\n\tmov r8, %[v]\n\tmov r9, %[v]\n\tmov r10, %[v]\n"
                     "1:\tstmia %[p]!, {r3-r10}\n\tstmia %[p]!, {r3-r10}\n\t"
                     "stmia %[p]!, {r3-r10}\n\tstmia %[p]!, {r3-r10}\n\t"
                     "subs %[turns], %[turns], #1\n\t"
                     "bne 1b"
                     : [p] "+r"(p), [turns] "+r"(turns)
                     : [v] "r"(v)
                     : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "cc", "memory");
        n &= 31;
    }
#endif
    for (; n > 0; n--)
        *p++ = v;
}

#if defined(__arm__) && !defined(__thumb__)
// n bytes, a multiple of 4, between word-aligned blocks that may overlap:
// from the start when the target lies before the source, else from the
// end. Each store-multiple writes only words its load has read.
void move_words(uint8_t* to, const uint8_t* from, uint32_t n)
{
    uint32_t* t = reinterpret_cast<uint32_t*>(to);
    const uint32_t* f = reinterpret_cast<const uint32_t*>(from);
    uint32_t words = n >> 2, turns = words >> 5;
    words &= 31;
    if (to < from) {
        if (turns > 0)
            asm volatile("1:\tldmia %[f]!, {r3-r10}\n\tstmia %[t]!, {r3-r10}\n\t"
                         "ldmia %[f]!, {r3-r10}\n\tstmia %[t]!, {r3-r10}\n\t"
                         "ldmia %[f]!, {r3-r10}\n\tstmia %[t]!, {r3-r10}\n\t"
                         "ldmia %[f]!, {r3-r10}\n\tstmia %[t]!, {r3-r10}\n\t"
                         "subs %[turns], %[turns], #1\n\t"
                         "bne 1b"
                         : [t] "+r"(t), [f] "+r"(f), [turns] "+r"(turns)
                         :
                         : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "cc", "memory");
        for (; words > 0; words--) {
            *t++ = *f++;
            asm("" : "+r"(t));  // a loop, not a library call
        }
    } else {
        t += n >> 2, f += n >> 2;
        if (turns > 0)
            asm volatile("1:\tldmdb %[f]!, {r3-r10}\n\tstmdb %[t]!, {r3-r10}\n\t"
                         "ldmdb %[f]!, {r3-r10}\n\tstmdb %[t]!, {r3-r10}\n\t"
                         "ldmdb %[f]!, {r3-r10}\n\tstmdb %[t]!, {r3-r10}\n\t"
                         "ldmdb %[f]!, {r3-r10}\n\tstmdb %[t]!, {r3-r10}\n\t"
                         "subs %[turns], %[turns], #1\n\t"
                         "bne 1b"
                         : [t] "+r"(t), [f] "+r"(f), [turns] "+r"(turns)
                         :
                         : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "cc", "memory");
        for (; words > 0; words--) {
            *--t = *--f;
            asm("" : "+r"(t));
        }
    }
}
#endif

// memmove; on the handheld's ARM in store-multiples where both ends and
// the length are whole words. Elsewhere the C library's is the faster.
void move_bytes(uint8_t* to, const uint8_t* from, uint32_t n)
{
#if defined(__arm__) && !defined(__thumb__)
    if (((reinterpret_cast<uintptr_t>(to) | reinterpret_cast<uintptr_t>(from) | n) & 3) == 0) {
        move_words(to, from, n);
        return;
    }
#endif
    memmove(to, from, n);
}

// n pixels from p on: a halfword to reach a word boundary, whole words,
// and a halfword left over.
void fill_pixels(uint16_t* p, uint32_t n, uint16_t c)
{
    if (reinterpret_cast<uintptr_t>(p) & 2) {
        *p++ = c;
        n--;
    }
    fill_words(reinterpret_cast<uint32_t*>(p), n >> 1, uint32_t{c} << 16 | c);
    if (n & 1)
        p[n - 1] = c;
}

}  // namespace

void move_picture(SDL_Surface* screen, int dy)
{
    SDL_Rect to = {0, static_cast<Sint16>(dy), 0, 0};
    if (hardware_blits(screen) || (screen->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA))) {
        SDL_UpperBlit(screen, nullptr, screen, &to);
        return;
    }
    if (screen->locked)
        return;  // SDL refuses a blit of a locked surface
    // SDL_UpperBlit's clipping of the whole surface, placed at (0, dy), to
    // the clip rectangle
    int w = screen->w, h = screen->h, sx = 0, sy = 0, x = 0, y = dy;
    if (!clip_copy(screen->clip_rect, sx, sy, x, y, w, h))
        return;
    const bool lock = SDL_MUSTLOCK(screen);
    if (lock && SDL_LockSurface(screen) != 0)
        return;
    const int pitch = screen->pitch, bpp = screen->format->BytesPerPixel;
    uint8_t* const pixels = static_cast<uint8_t*>(screen->pixels);
    const uint8_t* from = pixels + sy * pitch + sx * bpp;
    uint8_t* into = pixels + y * pitch + x * bpp;
    const size_t row = size_t(w * bpp);
    if (row == size_t(pitch)) {
        move_bytes(into, from, uint32_t(row * size_t(h)));  // whole rows: one block
    } else if (into < from) {
        // as SDL: each row before the one it overwrites is read
        for (; h > 0; h--, from += pitch, into += pitch)
            move_bytes(into, from, uint32_t(row));
    } else {
        from += (h - 1) * pitch, into += (h - 1) * pitch;
        for (; h > 0; h--, from -= pitch, into -= pitch)
            move_bytes(into, from, uint32_t(row));
    }
    if (lock)
        SDL_UnlockSurface(screen);
}

void fill_band(SDL_Surface* screen, int first, int count, uint32_t pixel)
{
    if (screen->format->BytesPerPixel != 2 || hardware_fills(screen)) {
        SDL_Rect band = {0, static_cast<Sint16>(first), SCREEN_WIDTH, static_cast<Uint16>(count)};
        SDL_FillRect(screen, &band, pixel);
        return;
    }
    // SDL_FillRect's intersection with the clip rectangle
    const SDL_Rect& clip = screen->clip_rect;
    const int x = std::max(0, int{clip.x}), x_end = std::min(SCREEN_WIDTH, clip.x + clip.w);
    const int y = std::max(first, int{clip.y}), y_end = std::min(first + count, clip.y + clip.h);
    if (x_end <= x || y_end <= y)
        return;
    const bool lock = SDL_MUSTLOCK(screen);
    if (lock && SDL_LockSurface(screen) != 0)
        return;
    const int pitch = screen->pitch;
    uint8_t* p = static_cast<uint8_t*>(screen->pixels) + y * pitch + x * 2;
    const uint32_t w = uint32_t(x_end - x);
    if (w * 2 == uint32_t(pitch)) {
        fill_pixels(reinterpret_cast<uint16_t*>(p), w * uint32_t(y_end - y), uint16_t(pixel));
    } else {
        for (int k = y; k < y_end; k++, p += pitch)
            fill_pixels(reinterpret_cast<uint16_t*>(p), w, uint16_t(pixel));
    }
    if (lock)
        SDL_UnlockSurface(screen);
}
