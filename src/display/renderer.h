// The page renderer: brings the screen up to date with scroll_y. A full
// redraw paints the whole page; otherwise the picture the drawing page
// still holds is moved and only the band it exposes is painted.
#pragma once

void draw_view(bool full);

// A text just laid out, drawn whole into every page the screen takes turns
// with, so that the page drawn next holds it too: each of two pages once, a
// single buffer (which keeps the picture it shows) once.
void draw_all_pages();
