// The layout measures with the same byte classes as the renderer: tab 9,
// space 3, glyph bytes their width + 1, newline ends a paragraph, every
// other byte is silent. The pen is 16 bits and wraps, as when drawing.
#include "display/layout.h"

#include "core/reader_state.h"
#include "display/renderer.h"

#include <algorithm>

namespace {

constexpr uint16_t PEN_START = 2;
constexpr uint16_t GLYPH_LIMIT = 320;  // a glyph may bring the pen up to 319
constexpr uint16_t GAP_LIMIT = 318;    // a space or tab up to 318
constexpr uint16_t LINE_END = 319;     // spare = LINE_END - pen
constexpr uint32_t LINE_BYTES_MAX = 255;

bool is_glyph(uint8_t c) { return c >= 33 && c < reader.glyph_end; }
bool is_gap(uint8_t c) { return c == ' ' || c == '\t'; }

uint16_t advance(uint8_t c)
{
    if (c == ' ')
        return 3;
    if (c == '\t')
        return 9;
    return is_glyph(c) ? static_cast<uint16_t>(reader.glyph_rects[c].w + 1) : 0;
}

}  // namespace

// The common path takes a byte with one table lookup and one add. An entry
// holds the byte's advance in its low word and flags above it: 1 << 32 for a
// space or tab (summed, that is the line's gap count), 1 << 40 for a glyph,
// and the top bit where a line may break, after a space, tab or hyphen (only
// the entry's bit is read, never the sum's). A newline's entry is 1 << 20,
// past any pen, so it always stops the common path. A line holds at most 255
// bytes, so no count spills into the next. The common path goes on while the
// pen stays below 319, eight bytes to a test (advances are never negative
// there, so the last sum bounds the others). Every other case, the pen
// reaching 319, a wrapping width, the 256th byte of a line, is decided one
// byte at a time with the 16-bit pen, exactly as the rules are written.
void break_lines()
{
    constexpr uint64_t NEWLINE = uint64_t{1} << 20;
    constexpr uint32_t GAP = 1, GLYPH = 1 << 8, BREAK = 1u << 31;  // the high word's flags
    constexpr uint32_t COMMON_LIMIT = 319;
    uint64_t step[256];
    for (int c = 0; c < 256; c++) {
        const uint32_t flags = (is_gap(uint8_t(c)) ? GAP | BREAK : 0) |
                               (is_glyph(uint8_t(c)) ? GLYPH : 0) | (c == '-' ? BREAK : 0);
        step[c] = c == '\n' ? NEWLINE : uint64_t{flags} << 32 | advance(uint8_t(c));
    }

    const uint8_t* text = reinterpret_cast<const uint8_t*>(reader.text_buffer);
    const uint32_t length = reader.text_length;
    line_entry* line = reader.line_table;
    uint32_t e = 0, s = 0, i = 0;  // current line, its start, current byte
    uint64_t sum = PEN_START;      // pen | gap count << 32
    line[0].start = 0;

    for (;;) {
        const uint8_t* p = text + i;
        const uint8_t* const end = text + std::min(length, s + LINE_BYTES_MAX);
        const uint8_t* const end8 = p + (size_t(end - p) & ~size_t{7});
        uint64_t low = 0, high = 0;  // the block's two halves
        for (; p != end8; p += 8) {
            low = step[p[0]] + step[p[1]] + step[p[2]] + step[p[3]];
            high = step[p[4]] + step[p[5]] + step[p[6]] + step[p[7]];
            // The empty asm keeps the compiler from folding the running sum
            // into the eight adds, so each block waits on one add, not eight.
            asm("" : "+r"(low), "+r"(high));
            const uint64_t next = sum + low + high;
            if (uint32_t(next) >= COMMON_LIMIT)
                break;
            sum = next;
        }
        if (p != end8) {
            // The byte to decide is in this block, whose whole sum reached
            // 319: four, then single bytes, find it.
            if (uint32_t(sum + low) < COMMON_LIMIT)
                sum += low, p += 4;
            uint64_t next;
            while (uint32_t(next = sum + step[*p]) < COMMON_LIMIT)
                sum = next, p++;
            i = static_cast<uint32_t>(p - text);
        } else {
            for (uint64_t next; p != end && uint32_t(next = sum + step[*p]) < COMMON_LIMIT; p++)
                sum = next;
            i = static_cast<uint32_t>(p - text);
            if (i == length)
                break;
        }

        uint16_t pen = static_cast<uint16_t>(sum);
        uint8_t gaps = static_cast<uint8_t>(sum >> 32);
        const uint8_t c = *p;
        const uint64_t kind = step[c];
        const uint32_t flags = static_cast<uint32_t>(kind >> 32);
        const uint16_t grown = static_cast<uint16_t>(pen + static_cast<uint16_t>(kind));
        uint32_t next;  // where line e + 1 starts
        if (c == '\n') {
            line[e] = {s, static_cast<uint8_t>(i - s), gaps, 0};
            next = i + 1;
        } else if ((flags & GAP) && grown > GAP_LIMIT) {
            // A space or tab that does not fit ends the line and is dropped.
            // Only a glyph too wide for any line leaves the pen past the end.
            line[e] = {s, static_cast<uint8_t>(i - s), gaps,
                       static_cast<uint16_t>(pen > LINE_END ? 0 : LINE_END - pen)};
            next = i + 1;
        } else if ((flags & GLYPH) && grown >= GLYPH_LIMIT && i != s) {
            // Break after the line's last space, tab or hyphen, taking back
            // the advance of every byte after it. The first byte of a line
            // is never a break point. (A glyph too wide for any line is
            // taken at the start of one and stands alone there.)
            const uint8_t* q = p;
            uint32_t carried = 0;
            uint64_t back = 0;  // ends as the break point's entry
            while (--q != text + s && int64_t(back = step[*q]) >= 0)
                carried += static_cast<uint32_t>(back);
            const uint32_t j = static_cast<uint32_t>(q - text);
            pen = static_cast<uint16_t>(pen - carried);
            if (j == s) {
                // No break point: the overflowing glyph opens the next line,
                // and this one is not stretched.
                line[e] = {s, static_cast<uint8_t>(i - s), 0, 0};
                next = i;
            } else {
                if ((back >> 32) & GAP) {
                    pen = static_cast<uint16_t>(pen - static_cast<uint16_t>(back));
                    gaps--;
                }
                line[e] = {s, static_cast<uint8_t>(j - s + 1), gaps,
                           static_cast<uint16_t>(LINE_END - pen)};
                next = j + 1;
                // The word carried over, measured from a fresh line, stays
                // below 319 all the way: a second pass over it would only
                // add it up, so go on from here with its advance.
                if (carried < COMMON_LIMIT - PEN_START) {
                    if (++e == LINE_TABLE_CAPACITY)
                        break;
                    s = next;
                    line[e].start = s;
                    sum = PEN_START + carried;
                    continue;
                }
            }
        } else if (i - s == LINE_BYTES_MAX) {
            // Silent bytes and empty glyphs could make a line longer than
            // its 8-bit length: cut it like a word too long for the line.
            line[e] = {s, static_cast<uint8_t>(LINE_BYTES_MAX), 0, 0};
            next = i;
        } else {
            sum = uint64_t{static_cast<uint8_t>(gaps + (flags & GAP))} << 32 | grown;
            i++;
            continue;
        }
        // A full table ends the layout; the text beyond it is not shown.
        if (++e == LINE_TABLE_CAPACITY)
            break;
        s = i = next;
        line[e].start = s;
        sum = PEN_START;
    }
    if (e < LINE_TABLE_CAPACITY) {
        line[e] = {s, static_cast<uint8_t>(length - s), static_cast<uint8_t>(sum >> 32), 0};
        reader.line_count = e + 1;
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
