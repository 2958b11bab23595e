// Reading font.bmp, which anybody may have damaged, without trusting it:
// only a regular file, decoded within bounds of time and memory and with
// the decoders' warnings silenced, and checked before it is used. Anything
// else is no font, and ends the reader quietly.
#pragma once

#include <SDL.h>

// The decoded image of font.bmp in the working directory: 1 to 16,383
// columns, 2 to 255 rows, rows that hold its width, a palette that covers
// its pixels where it has one. Ends the process when there is none such.
SDL_Surface* decode_font_image();
