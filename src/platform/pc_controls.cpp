// The PC's keyboard and mouse wheel as the handheld's buttons. Each press is
// rewritten into the joystick event that the matching button would send,
// before the event loop sees it; Escape and Q end the reader like the
// window's close button. A real joystick 0 reaches the loop unchanged. A
// command ends the caption's word that a bookmark was saved.
#include "platform/buttons.h"
#include "platform/pc_window.h"
#include "platform/platform.h"

namespace {

constexpr Uint8 NO_BUTTON = 255;

// The keys of each button.
constexpr struct {
    SDLKey key;
    Uint8 button;
} KEYS[] = {
    {SDLK_UP, BUTTON_LINE_BACK},        {SDLK_LEFT, BUTTON_PAGE_BACK},
    {SDLK_PAGEUP, BUTTON_PAGE_BACK},    {SDLK_DOWN, BUTTON_LINE_FORWARD},
    {SDLK_RIGHT, BUTTON_PAGE_FORWARD},  {SDLK_PAGEDOWN, BUTTON_PAGE_FORWARD},
    {SDLK_SPACE, BUTTON_PAGE_FORWARD},  {SDLK_RETURN, BUTTON_OPEN_ENTRY},
    {SDLK_KP_ENTER, BUTTON_OPEN_ENTRY}, {SDLK_b, BUTTON_BOOKMARK},
};

Uint8 key_button(SDLKey key)
{
    for (const auto& k : KEYS)
        if (k.key == key)
            return k.button;
    return NO_BUTTON;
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
            press(event, BUTTON_LINE_BACK);
        else if (event->button.button == SDL_BUTTON_WHEELDOWN)
            press(event, BUTTON_LINE_FORWARD);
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
    if (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYAXISMOTION)
        caption_back_to_title();
    return 1;
}
