// Cutting font.bmp into glyphs. Colours are compared after conversion to the
// screen's format, so two colours that land on one 16-bit value are one.
// The cut font is also kept one pixel to the right, so that the renderer
// can copy each glyph row from one of the two in whole words.
#include "display/font.h"

#include "display/font_image.h"
#include "display/metrics.h"
#include "platform/quiet_end.h"

#include <cstdlib>
#include <cstring>

uint32_t surface_pixel(SDL_Surface* surface, int x, int y)
{
    const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                     x * surface->format->BytesPerPixel;
    switch (surface->format->BytesPerPixel) {
        case 1: return *p;
        case 2: return *reinterpret_cast<const Uint16*>(p);
        case 3: return uint32_t(p[0] | p[1] << 8 | p[2] << 16);
        case 4: return *reinterpret_cast<const Uint32*>(p);
        default: return 0;
    }
}

void load_font()
{
    SDL_Surface* image = decode_font_image();
    SDL_Surface* font = SDL_ConvertSurface(image, reader.screen->format, SDL_HWSURFACE);
    SDL_FreeSurface(image);
    if (!font)
        end_quietly();
    install_font(font);
    cut_font(font);
}

// A glyph row that lies unlike a screen row on words in the font lies
// alike in shifted_font, where the renderer then copies it in words.
void shift_pixels(SDL_Surface* font)
{
    const size_t pitch = font->pitch, row = size_t(font->w) * 2;
    auto* block = static_cast<uint8_t*>(malloc(size_t(font->h) * pitch + 8));
    if (!block || font->format->BytesPerPixel != 2) {
        install_shifted_font(block, nullptr, font);
        return;
    }
    const uintptr_t place = reinterpret_cast<uintptr_t>(font->pixels) & 3;
    uint8_t* to = block + ((place - reinterpret_cast<uintptr_t>(block)) & 3);
    install_shifted_font(block, to, font);
    const uint8_t* from = static_cast<const uint8_t*>(font->pixels);
    for (int y = 0; y < font->h; y++, from += pitch, to += pitch)
        memcpy(to + 2, from, row);
}

void shift_font()
{
    SDL_LockSurface(reader.font_surface);
    shift_pixels(reader.font_surface);
    SDL_UnlockSurface(reader.font_surface);
}

void cut_font(SDL_Surface* font)
{
    SDL_LockSurface(font);
    shift_pixels(font);

    const uint8_t height = static_cast<uint8_t>(font->h);
    reader.font_height = height;
    for (SDL_Rect& rect : reader.glyph_rects)
        rect = {0, 0, 0, height};

    const uint32_t separator = surface_pixel(font, 0, 0);
    reader.background_pixel = surface_pixel(font, 0, 1);

    // Each separator column in the top row closes one glyph and opens the
    // next. Byte 255 is the last that can have one: its closing separator
    // ends the cutting, the rest of the strip is unused.
    int code = FIRST_GLYPH, start = 1;
    reader.glyph_rects[FIRST_GLYPH].x = 1;
    bool closed = false;
    for (int x = 1; x < font->w; x++) {
        if (surface_pixel(font, x, 0) != separator)
            continue;
        reader.glyph_rects[code].w = static_cast<Uint16>(x - start);
        if (code == 255) {
            closed = true;
            break;
        }
        code++;
        start = x + 1;
        reader.glyph_rects[code].x = static_cast<Sint16>(start);
    }
    // The run after the last separator loses its last column; after a final
    // separator that leaves width -1, held as 65535, which draws and
    // advances nothing.
    if (!closed)
        reader.glyph_rects[code].w = static_cast<Uint16>(font->w - start - 1);
    reader.glyph_end = static_cast<uint16_t>(code + 1);
    reader.page_step = static_cast<uint8_t>(height * (TEXT_ROWS / height));

    SDL_UnlockSurface(font);
}
