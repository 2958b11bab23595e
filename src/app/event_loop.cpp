// One event is handled completely, redraw, load or file write included,
// before the next is waited for. Between events the process sleeps.
#include "app/event_loop.h"

#include "display/view.h"
#include "documents/bookmarks.h"
#include "documents/browser.h"
#include "platform/platform.h"
#include "state/reader_state.h"

#include <cstdlib>

namespace {

constexpr int AXIS_DEAD_ZONE = 10000;

void press_button(uint8_t button)
{
    switch (button) {
    case 0: scroll_by(-reader.font_height); break;
    case 2: scroll_by(-reader.page_step); break;
    case 4: scroll_by(reader.font_height); break;
    case 6: scroll_by(reader.page_step); break;
    case 13:
        if (reader.reader_mode == MODE_BROWSING)
            open_selected_entry();
        break;
    case 14:
        if (reader.reader_mode == MODE_READING)
            save_bookmark();
        break;
    default: break;
    }
}

// Axis 0 pages, every other axis steps by lines.
void move_axis(uint8_t axis, int16_t value)
{
    const int32_t step = axis == 0 ? reader.page_step : reader.font_height;
    if (value > AXIS_DEAD_ZONE)
        scroll_by(step);
    else if (value < -AXIS_DEAD_ZONE)
        scroll_by(-step);
}

}  // namespace

void handle_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_JOYBUTTONDOWN: press_button(event.jbutton.button); break;
    case SDL_JOYAXISMOTION: move_axis(event.jaxis.axis, event.jaxis.value); break;
    case SDL_QUIT: exit(0);
    default: break;
    }
}

int run_event_loop()
{
    SDL_Event event;
    while (wait_event(&event))
        handle_event(event);
    return 0;
}
