// Breaking the text into display lines. It measures with the byte classes
// of display/metrics.h, as the renderer draws: a newline ends a paragraph,
// a space, tab or hyphen is where a line may break.
#include "display/layout.h"

#include "display/metrics.h"
#include "display/renderer.h"

#include <algorithm>

// The common path takes a byte with one table lookup and one 32-bit add, so
// that the handheld's 32-bit core needs one load and one add per byte. An
// entry holds the byte's advance in its low bits, 1 << 21 for a space or tab
// (summed, that is the line's gap count), 1 << 30 for a glyph and the top
// bit where a line may break, after a space, tab or hyphen (only an entry's
// own flags are read, never the sum's). The sum holds the pen plus BIAS, so
// that the pen reaching 319 sets bit 20 (FULL); a newline's advance is 319,
// so it always does. Advances are 16 bits, so even a pen of 65535 plus a
// block of the widest advances stays below bit 21, and a line holds at most
// 255 bytes, so the gap count, with a block's overshoot, stays below bit 30.
// The common path goes on while FULL stays clear, eight bytes to a test
// (advances are never negative, so the last sum bounds the others). Every
// other case, the pen reaching 319, a wrapping width, the 256th byte of a
// line, is decided one byte at a time with the 16-bit pen, exactly as the
// rules are written.
void break_lines()
{
    constexpr uint32_t GAP = 1u << 21, GLYPH = 1u << 30, BREAK = 1u << 31;
    constexpr uint32_t FULL = 1u << 20, BIAS = FULL - LINE_END, START = BIAS + PEN_START;
    // Static rather than on the stack: the ARM compiler then holds its
    // address in one register instead of working it out for every block.
    static uint32_t step[256];
    for (int c = 0; c < 256; c++) {
        const uint32_t flags = (is_gap(uint8_t(c)) ? GAP | BREAK : 0) |
                               (is_glyph(uint8_t(c)) ? GLYPH : 0) | (c == HYPHEN ? BREAK : 0);
        step[c] = c == NEWLINE ? LINE_END : flags | advance(uint8_t(c));
    }

    const uint8_t* text = reinterpret_cast<const uint8_t*>(reader.text_buffer);
    const uint32_t length = reader.text_length;
    line_entry* line = reader.line_table;  // the line being laid out
    line_entry* const table_end = line + LINE_TABLE_CAPACITY;
    uint32_t s = 0, i = 0;  // its start, the current byte
    uint32_t sum = START;
    line->start = 0;

    for (;;) {
        const uint8_t* p = text + i;
        const uint8_t* const end = text + std::min(length, s + LINE_BYTES_MAX);
        const uint8_t* const end8 = p + (size_t(end - p) & ~size_t{7});
        uint32_t low = 0, high = 0;  // the block's two halves
        for (; p != end8; p += 8) {
            low = step[p[0]] + step[p[1]] + step[p[2]] + step[p[3]];
            high = step[p[4]] + step[p[5]] + step[p[6]] + step[p[7]];
            // The empty asm keeps the compiler from folding the running sum
            // into the eight adds, so each block waits on one add, not eight.
            asm("" : "+r"(low), "+r"(high));
            sum += low + high;
            // And this one from keeping a copy of the old sum in every
            // block: taking the block back off once is cheaper.
            asm("" : "+r"(sum));
            if (sum & FULL)
                break;
        }
        if (p != end8) {
            sum -= low + high;
            // The byte to decide is in this block: four, then single bytes,
            // find it.
            if (!((sum + low) & FULL))
                sum += low, p += 4;
            uint32_t next;
            while (!((next = sum + step[*p]) & FULL))
                sum = next, p++;
        } else {
            for (uint32_t next; p != end && !((next = sum + step[*p]) & FULL); p++)
                sum = next;
            if (p == text + length)
                break;
        }
        i = static_cast<uint32_t>(p - text);

        uint16_t pen = static_cast<uint16_t>(sum - BIAS);
        uint8_t gaps = static_cast<uint8_t>(sum >> 21);
        const uint8_t c = *p;
        const uint32_t kind = step[c];
        const uint16_t grown = static_cast<uint16_t>(pen + static_cast<uint16_t>(kind));
        uint32_t next;  // where the next line starts
        if (c == NEWLINE) {
            *line = {s, static_cast<uint8_t>(i - s), gaps, 0};
            next = i + 1;
        } else if ((kind & GAP) && grown > GAP_LIMIT) {
            // A space or tab that does not fit ends the line and is dropped.
            // Only a glyph too wide for any line leaves the pen past the end.
            *line = {s, static_cast<uint8_t>(i - s), gaps,
                     static_cast<uint16_t>(pen > LINE_END ? 0 : LINE_END - pen)};
            next = i + 1;
        } else if ((kind & GLYPH) && grown >= GLYPH_LIMIT && i != s) {
            // Break after the line's last space, tab or hyphen, taking back
            // the advance of every byte after it. The first byte of a line
            // is never a break point. (A glyph too wide for any line is
            // taken at the start of one and stands alone there.)
            const uint8_t* q = p;
            uint32_t carried = 0;
            uint32_t back = 0;  // ends as the break point's entry
            while (--q != text + s && !((back = step[*q]) & BREAK))
                carried += back;
            // No gap is carried, so below the glyph flags the entries sum
            // to the word's advance exactly.
            const uint32_t word = carried & (GLYPH - 1);
            const uint32_t j = static_cast<uint32_t>(q - text);
            pen = static_cast<uint16_t>(pen - word);
            if (j == s) {
                // No break point: the overflowing glyph opens the next line,
                // and this one is not stretched.
                *line = {s, static_cast<uint8_t>(i - s), 0, 0};
                next = i;
            } else {
                if (back & GAP) {
                    pen = static_cast<uint16_t>(pen - static_cast<uint16_t>(back));
                    gaps--;
                }
                *line = {s, static_cast<uint8_t>(j - s + 1), gaps,
                         static_cast<uint16_t>(LINE_END - pen)};
                next = j + 1;
                // The word carried over, measured from a fresh line, stays
                // below 319 all the way: a second pass over it would only
                // add it up, so go on from here with its advance.
                if (word < LINE_END - PEN_START) {
                    if (++line == table_end)
                        break;
                    s = next;
                    line->start = s;
                    sum = START + word;
                    continue;
                }
            }
        } else if (i - s == LINE_BYTES_MAX) {
            // Silent bytes and empty glyphs could make a line longer than
            // its 8-bit length: cut it like a word too long for the line.
            *line = {s, static_cast<uint8_t>(LINE_BYTES_MAX), 0, 0};
            next = i;
        } else {
            sum = uint32_t{static_cast<uint8_t>(gaps + ((kind & GAP) != 0))} << 21 | (BIAS + grown);
            i++;
            continue;
        }
        // A full table ends the layout; the text beyond it is not shown.
        if (++line == table_end)
            break;
        s = i = next;
        line->start = s;
        sum = START;
    }
    if (line != table_end) {
        *line = {s, static_cast<uint8_t>(length - s), static_cast<uint8_t>(sum >> 21), 0};
        reader.line_count = static_cast<uint32_t>(line - reader.line_table) + 1;
    } else {
        reader.line_count = LINE_TABLE_CAPACITY;
    }
}

void layout_text()
{
    break_lines();
    draw_view(true);
    draw_view(true);
}
