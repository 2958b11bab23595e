// One event is handled completely, redraw, load or file write included,
// before the next is waited for. Between events the process sleeps.
#include "app/event_loop.h"

#include "display/view.h"
#include "documents/bookmarks.h"
#include "documents/browser.h"
#include "platform/buttons.h"
#include "platform/platform.h"
#include "platform/quiet_end.h"
#include "state/reader_state.h"

namespace {

constexpr int AXIS_DEAD_ZONE = 10000;

void line_back() { scroll_by(-reader.font_height); }
void page_back() { scroll_by(-reader.page_step); }
void line_forward() { scroll_by(reader.font_height); }
void page_forward() { scroll_by(reader.page_step); }

// Opening an entry and saving a bookmark each belong to one mode.
void open_entry()
{
    if (reader.reader_mode == MODE_BROWSING)
        open_selected_entry();
}

void bookmark()
{
    if (reader.reader_mode == MODE_READING)
        save_bookmark();
}

// What each button does; every other button does nothing.
struct button_action {
    uint8_t button;
    void (*press)();
};

constexpr button_action BUTTONS[] = {
    {BUTTON_LINE_BACK, line_back},       {BUTTON_PAGE_BACK, page_back},
    {BUTTON_LINE_FORWARD, line_forward}, {BUTTON_PAGE_FORWARD, page_forward},
    {BUTTON_OPEN_ENTRY, open_entry},     {BUTTON_BOOKMARK, bookmark},
};

void press_button(uint8_t button)
{
    for (const button_action& b : BUTTONS)
        if (b.button == button)
            b.press();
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
        case SDL_QUIT: end_quietly();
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
