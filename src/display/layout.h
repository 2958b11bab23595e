// Line layout: breaks the whole of text_buffer into display lines that fit
// the 320-pixel screen, wrapping at spaces, tabs and hyphens, and records
// how to justify each line. Then draws the text into every page the screen
// has: each of two once, a screen of one buffer once.
#pragma once

void layout_text();

// The line breaking of layout_text alone, without the drawing.
void break_lines();
