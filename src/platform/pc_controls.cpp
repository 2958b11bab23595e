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

void translate(SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN) {
        SDLKey key = event->key.keysym.sym;
        Uint8 button = key_button(key);
        if (key == SDLK_ESCAPE || key == SDLK_q)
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

int wait_event(SDL_Event* event)
{
    if (!SDL_WaitEvent(event))
        return 0;
    translate(event);
    return 1;
}
