// The input events the tests hand to the reader: joystick 0's buttons and
// axes, and the PC's keys and mouse buttons that its key map turns into
// them.
#pragma once

#include <SDL.h>

inline SDL_Event button_event(Uint8 number, Uint8 type = SDL_JOYBUTTONDOWN)
{
    SDL_Event event = {};
    event.jbutton.type = type;
    event.jbutton.button = number;
    event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

inline SDL_Event axis_event(Uint8 number, Sint16 value)
{
    SDL_Event event = {};
    event.jaxis.type = SDL_JOYAXISMOTION;
    event.jaxis.axis = number;
    event.jaxis.value = value;
    return event;
}

inline SDL_Event key_event(SDLKey sym, Uint8 type = SDL_KEYDOWN)
{
    SDL_Event event = {};
    event.key.type = type;
    event.key.keysym.sym = sym;
    return event;
}

inline SDL_Event mouse_event(Uint8 button)
{
    SDL_Event event = {};
    event.button.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    return event;
}
