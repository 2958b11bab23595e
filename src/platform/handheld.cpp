// The handheld's own machine: its SDL driver flips two video pages, its
// controls already are joystick 0, and the register block is physical
// memory at 0xC0000000.
#include "platform/platform.h"

#include <fcntl.h>

const off_t REGISTER_BLOCK_OFFSET = 0xC0000000;

SDL_Surface* video_set_mode()
{
    return SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_DEPTH, SDL_HWSURFACE | SDL_DOUBLEBUF);
}

void video_flip(SDL_Surface* page)
{
    SDL_Flip(page);
}

void video_title(const char*)
{
}

int wait_event(SDL_Event* event)
{
    return SDL_WaitEvent(event);
}

// The controls have no quit button: a quit comes as a signal.
bool quit_requested()
{
    SDL_Event event;
    SDL_PumpEvents();
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

// O_SYNC maps the block uncached: every store reaches the device at once.
int register_file_open()
{
    return open("/dev/mem", O_RDWR | O_SYNC);
}
