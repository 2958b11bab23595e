// The target's controls as joystick 0: the numbers of the buttons the
// reader acts on, named for what they do. The PC's keys and wheel become
// the same numbers (pc_controls.cpp); what each does is the event loop's
// table (app/event_loop.cpp).
#pragma once

#include "platform/target.h"

#include <cstdint>

constexpr uint8_t BUTTON_LINE_BACK = TARGET_BUTTON_LINE_BACK;
constexpr uint8_t BUTTON_PAGE_BACK = TARGET_BUTTON_PAGE_BACK;
constexpr uint8_t BUTTON_LINE_FORWARD = TARGET_BUTTON_LINE_FORWARD;
constexpr uint8_t BUTTON_PAGE_FORWARD = TARGET_BUTTON_PAGE_FORWARD;
constexpr uint8_t BUTTON_OPEN_ENTRY = TARGET_BUTTON_OPEN_ENTRY;  // in a listing: the top entry
constexpr uint8_t BUTTON_BOOKMARK = TARGET_BUTTON_BOOKMARK;      // while reading: the position

// The handheld's quit, having no button of its own: both held together.
constexpr uint8_t BUTTON_START = TARGET_BUTTON_START;
constexpr uint8_t BUTTON_SELECT = TARGET_BUTTON_SELECT;
