// Line layout: breaks the whole of text_buffer into display lines that fit
// the 320-pixel screen, wrapping at spaces, tabs and hyphens, and records
// how to justify each line. Then draws the text into both video pages.
#pragma once

void layout_text();

// The line breaking of layout_text alone, without the drawing.
void break_lines();
