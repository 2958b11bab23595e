// The handheld's controls as joystick 0: the numbers of the buttons the
// reader acts on, named for what they do. The PC's keys and wheel become
// the same numbers (pc_controls.cpp); what each does is the event loop's
// table (app/event_loop.cpp).
#pragma once

#include <cstdint>

constexpr uint8_t BUTTON_LINE_BACK = 0;
constexpr uint8_t BUTTON_PAGE_BACK = 2;
constexpr uint8_t BUTTON_LINE_FORWARD = 4;
constexpr uint8_t BUTTON_PAGE_FORWARD = 6;
constexpr uint8_t BUTTON_OPEN_ENTRY = 13;  // in a listing: the entry at the top
constexpr uint8_t BUTTON_BOOKMARK = 14;    // while reading: save the position

// The handheld's quit, having no button of its own: both held together.
constexpr uint8_t BUTTON_START = 8;
constexpr uint8_t BUTTON_SELECT = 9;
