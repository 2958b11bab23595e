// The event loop: joystick buttons and axes become scroll commands, the
// choice of a listing entry and the saving of a bookmark; the quit event
// ends the reader.
#pragma once

#include <SDL.h>

void handle_event(const SDL_Event& event);
int run_event_loop();
