// The page renderer: brings the screen up to date with scroll_y. A full
// redraw paints the whole page; otherwise the picture the drawing page
// still holds is moved and only the band it exposes is painted.
#pragma once

void draw_view(bool full);
