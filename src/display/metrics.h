// What measuring and drawing agree on: the classes of bytes, how far each
// moves the pen, and where the pen starts and must stop on the 320-pixel
// line. The layout and the renderer both take them from here, so a line is
// drawn exactly as it was measured. Pen positions are 16 bits and wrap.
#pragma once

#include "display/line_sum.h"
#include "platform/platform.h"
#include "state/reader_state.h"

#include <cstdint>

constexpr uint8_t TAB = '\t', NEWLINE = '\n', SPACE = ' ', HYPHEN = '-';
constexpr uint8_t FIRST_GLYPH = 33;  // "!"; glyphs run up to glyph_end - 1
constexpr uint16_t TAB_ADVANCE = 9, SPACE_ADVANCE = 3;

constexpr uint16_t PEN_START = LINE_PEN_START;    // the left margin
constexpr uint16_t GLYPH_LIMIT = SCREEN_WIDTH;    // a glyph may bring the pen up to 319
constexpr uint16_t GAP_LIMIT = SCREEN_WIDTH - 2;  // a space or tab up to 318
constexpr uint16_t LINE_END = LINE_END_PEN;       // spare = LINE_END - pen
constexpr uint32_t LINE_BYTES_MAX = 255;          // line_entry.length is 8 bits

// Rows 0 and 239 are borders; the text shows between them.
constexpr int TEXT_TOP = 1, TEXT_ROWS = SCREEN_HEIGHT - 2;
static_assert(TEXT_ROWS <= 255, "page_step, whole lines of the text area, is 8 bits");

inline bool is_glyph(uint8_t c) { return c >= FIRST_GLYPH && c < reader.glyph_end; }
inline bool is_gap(uint8_t c) { return c == SPACE || c == TAB; }

// The pen's move for a byte: a gap its base width, a glyph its width and
// one blank column, every other byte nothing.
inline uint16_t advance(uint8_t c)
{
    if (c == SPACE)
        return SPACE_ADVANCE;
    if (c == TAB)
        return TAB_ADVANCE;
    return is_glyph(c) ? static_cast<uint16_t>(reader.glyph_rects[c].w + 1) : 0;
}
