// The bitmap font: font.bmp, a strip of glyphs for the bytes 33 and up, cut
// apart by separator columns marked in its top row. Loading it also gives
// the line pitch, the background colour and the page scroll distance.
#pragma once

#include <SDL.h>
#include <cstdint>

void load_font();

// The cutting of load_font alone: the glyph table, font_height,
// background_pixel, page_step and shifted_font from a font image already in the screen's
// format, 2 to 255 rows high.
void cut_font(SDL_Surface* font);

// shifted_font made again from font_surface's pixels, as cut_font makes
// it: needed after a change to them, which the program never makes.
void shift_font();

// The raw value of pixel (x, y) of a locked surface; no bounds checks.
uint32_t surface_pixel(SDL_Surface* surface, int x, int y);
