// Moving the view: scroll_by changes scroll_y within the laid-out text and
// brings the screen up to date; scroll_limit is how far it may go.
#pragma once

#include "state/reader_state.h"

#include <cstdint>

// The largest scroll_y a scroll command leaves: the last line at the top.
inline uint32_t scroll_limit() { return reader.font_height * (reader.line_count - 1); }

// delta is a signed number of pixels, in practice a line or a page.
void scroll_by(int32_t delta);
