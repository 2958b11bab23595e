// The bitmap font: font.bmp, a strip of glyphs for the bytes 33 and up, cut
// apart by separator columns marked in its top row. Loading it also gives
// the line pitch, the background colour and the page scroll distance.
#pragma once

#include <SDL.h>
#include <cstdint>

void load_font();

// The raw value of pixel (x, y) of a locked surface; no bounds checks.
uint32_t surface_pixel(SDL_Surface* surface, int x, int y);
