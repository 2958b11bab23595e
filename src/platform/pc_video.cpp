// Two video pages on a PC. SDL gives a PC one buffer, but the renderer
// scrolls by reusing the picture that the page being drawn held two flips
// ago. So the reader draws on a 320 x 240 page of its own; a flip shows
// that page in the window, enlarged READER_SCALE times (1 to 8, default 2)
// by repeating pixels, and turns drawing to the other page, old picture
// and all. SDL starts on the window's driver alone, never in the terminal.
// The caption names what is shown, or for a while that a bookmark was saved.
#include "platform/pc_window.h"
#include "platform/platform.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int WIDTH = SCREEN_WIDTH, HEIGHT = SCREEN_HEIGHT;
constexpr int SCALE_DEFAULT = 2, SCALE_MAX = 8;

uint16_t page_pixels[2][WIDTH * HEIGHT];
SDL_Surface* window;
int scale = SCALE_DEFAULT;
bool window_is_page;  // same size, pitch and 5-6-5 format: one copy shows it
std::string title;    // the caption naming what is shown
bool saved_shown;     // the caption says a bookmark was saved instead

int scale_setting()
{
    const char* text = getenv("READER_SCALE");
    if (!text || text[0] < '1' || text[0] > '0' + SCALE_MAX || text[1])
        return SCALE_DEFAULT;
    return text[0] - '0';
}

// Nearest neighbour: each page pixel becomes a scale x scale square.
void present(const SDL_Surface* page)
{
    SDL_LockSurface(window);
    const uint16_t* from = static_cast<const uint16_t*>(page->pixels);
    for (int y = 0; y < HEIGHT; y++, from += WIDTH) {
        uint8_t* row = static_cast<uint8_t*>(window->pixels) + y * scale * window->pitch;
        uint16_t* to = reinterpret_cast<uint16_t*>(row);
        for (int x = 0; x < WIDTH; x++)
            for (int k = 0; k < scale; k++)
                *to++ = from[x];
        for (int k = 1; k < scale; k++)
            memcpy(row + k * window->pitch, row, size_t(WIDTH * scale * 2));
    }
    SDL_UnlockSurface(window);
}

}  // namespace

void video_start()
{
    const char* named = getenv("SDL_VIDEODRIVER");
    if (!named || !named[0])
        setenv("SDL_VIDEODRIVER", "x11", 1);
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
}

SDL_Surface* video_set_mode()
{
    scale = scale_setting();
    // 16 bits without SDL_ANYFORMAT: SDL converts for the display itself.
    window = SDL_SetVideoMode(WIDTH * scale, HEIGHT * scale, SCREEN_DEPTH, SDL_SWSURFACE);
    if (!window)
        return nullptr;
    const SDL_PixelFormat* f = window->format;
    window_is_page = scale == 1 && window->pitch == WIDTH * 2 && f->BytesPerPixel == 2 &&
                     f->Rmask == 0xF800 && f->Gmask == 0x07E0 && f->Bmask == 0x001F;
    // The handheld's format, RGB 5-6-5; the pixels are ours (SDL_PREALLOC),
    // so a flip may exchange them under the same surface.
    return SDL_CreateRGBSurfaceFrom(page_pixels[0], WIDTH, HEIGHT, SCREEN_DEPTH, WIDTH * 2, 0xF800,
                                    0x07E0, 0x001F, 0);
}

void video_flip(SDL_Surface* page)
{
    if (window_is_page) {
        SDL_LockSurface(window);
        memcpy(window->pixels, page->pixels, sizeof page_pixels[0]);
        SDL_UnlockSurface(window);
    } else if (scale == 1) {
        SDL_BlitSurface(page, nullptr, window, nullptr);
    } else {
        present(page);
    }
    SDL_Flip(window);
    page->pixels = page->pixels == page_pixels[0] ? page_pixels[1] : page_pixels[0];
}

int video_pages() { return 2; }

void video_title(const char* path)
{
    char full[PATH_MAX];
    title = std::string("reader: ") + (realpath(path, full) ? full : path);
    SDL_WM_SetCaption(title.c_str(), "reader");
    saved_shown = false;
}

void video_bookmark_saved(const char* name)
{
    SDL_WM_SetCaption((std::string(name) + ": bookmark saved").c_str(), "reader");
    saved_shown = true;
}

void caption_back_to_title()
{
    if (!saved_shown)
        return;
    SDL_WM_SetCaption(title.c_str(), "reader");
    saved_shown = false;
}
