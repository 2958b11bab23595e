// The screen's own pixel work: the picture moved up or down onto itself and
// bands of rows filled, with SDL's clipping and SDL's result. Where SDL
// would do the work with the CPU, it is done here with whole words and
// store-multiples; where the video driver does it in hardware, SDL does it.
#pragma once

#include <SDL.h>
#include <algorithm>
#include <cstdint>

// SDL_UpperBlit(screen, nullptr, screen, {0, dy}): the picture moved down
// by dy rows (up when dy < 0) within the clip rectangle.
void move_picture(SDL_Surface* screen, int dy);

// SDL_FillRect(screen, {0, first, 320, count}, pixel).
void fill_band(SDL_Surface* screen, int first, int count, uint32_t pixel);

// SDL_UpperBlit's clipping of a copy of w x h pixels, from (sx, sy) to
// (x, y), by the target's clip rectangle; false when nothing is left.
inline bool clip_copy(const SDL_Rect& clip, int& sx, int& sy, int& x, int& y, int& w, int& h)
{
    if (clip.x > x)
        w -= clip.x - x, sx += clip.x - x, x = clip.x;
    w = std::min(w, clip.x + clip.w - x);
    if (clip.y > y)
        h -= clip.y - y, sy += clip.y - y, y = clip.y;
    h = std::min(h, clip.y + clip.h - y);
    return w > 0 && h > 0;
}
