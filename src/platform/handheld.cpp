// The handheld's own machine: its SDL driver flips two video pages, its
// controls already are joystick 0, and the register block is physical
// memory at 0xC0000000.
#include "platform/platform.h"

#include <fcntl.h>

const off_t REGISTER_BLOCK_OFFSET = 0xC0000000;

namespace {

int pages = 2;

}  // namespace

// Some drivers grant one buffer where two were asked for: SDL's X11 and
// dummy drivers, a frame buffer without room for a second page. Their
// screen lacks SDL_DOUBLEBUF, and a flip leaves the picture just shown on
// the page drawn next, which the renderer then scrolls from.
SDL_Surface* video_set_mode()
{
    constexpr Uint32 TWO_PAGES = SDL_HWSURFACE | SDL_DOUBLEBUF;
    SDL_Surface* screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_DEPTH, TWO_PAGES);
    pages = screen && (screen->flags & TWO_PAGES) == TWO_PAGES ? 2 : 1;
    return screen;
}

int video_pages() { return pages; }

void video_flip(SDL_Surface* page) { SDL_Flip(page); }

void video_title(const char*) {}

int wait_event(SDL_Event* event) { return SDL_WaitEvent(event); }

// The controls have no quit button: a quit comes as a signal.
bool quit_requested()
{
    SDL_Event event;
    SDL_PumpEvents();
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

// O_SYNC maps the block uncached: every store reaches the device at once.
int register_file_open() { return open("/dev/mem", O_RDWR | O_SYNC); }
