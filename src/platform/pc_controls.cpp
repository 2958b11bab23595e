// The PC's keyboard and mouse wheel as the handheld's buttons. Each press is
// rewritten into the joystick event that the matching button would send,
// before the event loop sees it; Escape and Q end the reader like the
// window's close button. A real joystick 0 reaches the loop unchanged.
#include "platform/platform.h"

namespace {

constexpr Uint8 NO_BUTTON = 255;

Uint8 key_button(SDLKey key)
{
    switch (key) {
    case SDLK_UP: return 0;
    case SDLK_LEFT: case SDLK_PAGEUP: return 2;
    case SDLK_DOWN: return 4;
    case SDLK_RIGHT: case SDLK_PAGEDOWN: case SDLK_SPACE: return 6;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_b: return 14;
    default: return NO_BUTTON;
    }
}

void press(SDL_Event* event, Uint8 button)
{
    event->jbutton.type = SDL_JOYBUTTONDOWN;
    event->jbutton.which = 0;
    event->jbutton.button = button;
    event->jbutton.state = SDL_PRESSED;
}

bool is_quit_key(SDLKey key) { return key == SDLK_ESCAPE || key == SDLK_q; }

void translate(SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN) {
        SDLKey key = event->key.keysym.sym;
        Uint8 button = key_button(key);
        if (is_quit_key(key))
            event->type = SDL_QUIT;
        else if (button != NO_BUTTON)
            press(event, button);
    } else if (event->type == SDL_MOUSEBUTTONDOWN) {
        if (event->button.button == SDL_BUTTON_WHEELUP)
            press(event, 0);
        else if (event->button.button == SDL_BUTTON_WHEELDOWN)
            press(event, 4);
    }
}

}  // namespace

bool quit_requested()
{
    SDL_Event events[64];
    SDL_PumpEvents();
    if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0)
        return true;
    const int keys = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_KEYDOWNMASK);
    for (int k = 0; k < keys; k++)
        if (is_quit_key(events[k].key.keysym.sym))
            return true;
    return false;
}

int wait_event(SDL_Event* event)
{
    if (!SDL_WaitEvent(event))
        return 0;
    translate(event);
    return 1;
}
