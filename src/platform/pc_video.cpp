// Two video pages on a PC. SDL gives a PC one buffer, but the renderer
// scrolls by reusing the picture that the page being drawn held two flips
// ago. So the reader draws on a page of its own; a flip shows that page in
// the window and turns drawing to the other page, old picture and all.
#include "platform/platform.h"

#include <cstdint>
#include <utility>

namespace {

constexpr int WIDTH = 320, HEIGHT = 240;

uint16_t page_pixels[2][WIDTH * HEIGHT];
SDL_Surface* window;

}  // namespace

SDL_Surface* video_set_mode()
{
    window = SDL_SetVideoMode(WIDTH, HEIGHT, 16, SDL_SWSURFACE);
    if (!window)
        return nullptr;
    // The handheld's format, RGB 5-6-5; the pixels are ours (SDL_PREALLOC),
    // so a flip may exchange them under the same surface.
    return SDL_CreateRGBSurfaceFrom(page_pixels[0], WIDTH, HEIGHT, 16, WIDTH * 2,
                                    0xF800, 0x07E0, 0x001F, 0);
}

void video_flip(SDL_Surface* page)
{
    SDL_BlitSurface(page, nullptr, window, nullptr);
    SDL_Flip(window);
    page->pixels = page->pixels == page_pixels[0] ? page_pixels[1] : page_pixels[0];
}
