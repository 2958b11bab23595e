// Scrolling. Every command redraws, also when scroll_y does not change: the
// renderer then only catches the drawing page up, or flips.
#include "display/view.h"

#include "display/renderer.h"

// The lower clamp comes first, so from beyond scroll_limit (a stale
// bookmark) every command lands on scroll_limit or below.
void scroll_by(int32_t delta)
{
    const uint32_t magnitude = delta < 0 ? 0u - static_cast<uint32_t>(delta) : 0;
    if (delta < 0 && reader.scroll_y < magnitude)
        reader.scroll_y = 0;
    else
        reader.scroll_y += static_cast<uint32_t>(delta);
    if (reader.scroll_y > scroll_limit())
        reader.scroll_y = scroll_limit();
    draw_view(false);
}
