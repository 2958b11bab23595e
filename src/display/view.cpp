// Scrolling. Every command redraws, also when scroll_y does not change: the
// renderer then only catches the drawing page up, or flips.
#include "display/view.h"

#include "display/renderer.h"

// The lower clamp comes first, so from beyond scroll_limit (a stale
// bookmark) every command lands on scroll_limit or below. The sum is taken
// in 64 bits: from a bookmark near 2^32 a step forward must not wrap round
// to the top.
void scroll_by(int32_t delta)
{
    const int64_t moved = int64_t{reader.scroll_y} + delta;
    const uint32_t limit = scroll_limit();
    reader.scroll_y = moved < 0 ? 0 : moved > int64_t{limit} ? limit : static_cast<uint32_t>(moved);
    draw_view(false);
}
