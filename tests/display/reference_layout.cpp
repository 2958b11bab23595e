// The line breaking as first written, one byte and one rule at a time: the
// layout, however it is sped up, must give exactly these tables. Its
// constants and byte classes are its own copy, on purpose: a fault in the
// shared ones must show as a difference, not be shared by both.
#include "display/reference_layout.h"

#include "platform/platform.h"

#include <algorithm>

namespace {

// From the screen's width alone, the one number it shares with the layout.
constexpr uint16_t PEN_START = 2;
constexpr uint16_t GLYPH_LIMIT = SCREEN_WIDTH;    // a glyph may bring the pen up to 319
constexpr uint16_t GAP_LIMIT = SCREEN_WIDTH - 2;  // a space or tab up to 318
constexpr uint16_t LINE_END = SCREEN_WIDTH - 1;   // spare = LINE_END - pen
constexpr uint32_t LINE_BYTES_MAX = 255;

bool is_glyph(uint8_t c) { return c >= 33 && c < reader.glyph_end; }
bool is_gap(uint8_t c) { return c == ' ' || c == '\t'; }
bool is_break(uint8_t c) { return is_gap(c) || c == '-'; }

uint16_t advance(uint8_t c)
{
    if (c == ' ')
        return 3;
    if (c == '\t')
        return 9;
    return is_glyph(c) ? static_cast<uint16_t>(reader.glyph_rects[c].w + 1) : 0;
}

}  // namespace

std::vector<line_entry> reference_break_lines()
{
    const uint8_t* text = reinterpret_cast<const uint8_t*>(reader.text_buffer);
    const uint32_t length = reader.text_length;
    // grown as lines come, up to the capacity of the real table
    std::vector<line_entry> table(64);
    line_entry* line = table.data();
    uint32_t e = 0, s = 0, i = 0;  // current line, its start, current byte
    uint16_t pen = PEN_START;
    uint8_t gaps = 0;
    line[0].start = 0;

    while (i < length) {
        const uint8_t c = text[i];
        const uint16_t grown = static_cast<uint16_t>(pen + advance(c));
        uint32_t next;  // where line e + 1 starts
        if (c == '\n') {
            line[e] = {s, static_cast<uint8_t>(i - s), gaps, 0};
            next = i + 1;
        } else if (is_gap(c) && grown > GAP_LIMIT) {
            // A space or tab that does not fit ends the line and is dropped.
            // Only a glyph too wide for any line leaves the pen past the end.
            line[e] = {s, static_cast<uint8_t>(i - s), gaps,
                       static_cast<uint16_t>(pen > LINE_END ? 0 : LINE_END - pen)};
            next = i + 1;
        } else if (is_glyph(c) && grown >= GLYPH_LIMIT && i != s) {
            // Break after the line's last space, tab or hyphen, taking back
            // the advance of every byte after it. The first byte of a line
            // is never a break point. (A glyph too wide for any line is
            // taken at the start of one and stands alone there.)
            uint32_t j = i;
            while (--j != s && !is_break(text[j]))
                pen = static_cast<uint16_t>(pen - advance(text[j]));
            if (j == s) {
                // No break point: the overflowing glyph opens the next line,
                // and this one is not stretched.
                line[e] = {s, static_cast<uint8_t>(i - s), 0, 0};
                next = i;
            } else {
                if (is_gap(text[j])) {
                    pen = static_cast<uint16_t>(pen - advance(text[j]));
                    gaps--;
                }
                line[e] = {s, static_cast<uint8_t>(j - s + 1), gaps,
                           static_cast<uint16_t>(LINE_END - pen)};
                next = j + 1;
            }
        } else if (i - s == LINE_BYTES_MAX) {
            // Silent bytes and empty glyphs could make a line longer than
            // its 8-bit length: cut it like a word too long for the line.
            line[e] = {s, static_cast<uint8_t>(LINE_BYTES_MAX), 0, 0};
            next = i;
        } else {
            pen = grown;
            gaps = static_cast<uint8_t>(gaps + is_gap(c));
            i++;
            continue;
        }
        // A full table ends the layout; the text beyond it is not shown.
        if (++e == LINE_TABLE_CAPACITY)
            break;
        if (e == table.size()) {
            table.resize(std::min<size_t>(table.size() * 2, LINE_TABLE_CAPACITY));
            line = table.data();
        }
        s = i = next;
        line[e].start = s;
        pen = PEN_START;
        gaps = 0;
    }
    if (e < LINE_TABLE_CAPACITY) {
        line[e] = {s, static_cast<uint8_t>(length - s), gaps, 0};
        table.resize(e + 1);
    }
    return table;
}
