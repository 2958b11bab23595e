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

// The common path takes a byte with one table lookup and one add: the
// entry holds its advance in the low word and 1 in the high word for a
// space or tab, so one sum keeps both the pen and the gap count. It goes on
// while the pen stays below 319, eight bytes to a test (advances are never
// negative there, so the last sum bounds the others); a newline's
// entry ends it at once. Every other case, the pen reaching 319, a wrapping
// width, the 256th byte of a line, is decided one byte at a time with the
// 16-bit pen, exactly as the rules are written.
void break_lines()
{
    constexpr uint64_t GAP = uint64_t{1} << 32, DECIDE = uint64_t{1} << 20;
    constexpr uint32_t COMMON_LIMIT = 319;
    uint64_t step[256];
    bool breaks[256];
    for (int c = 0; c < 256; c++) {
        step[c] = c == '\n' ? DECIDE : (is_gap(uint8_t(c)) ? GAP : 0) | advance(uint8_t(c));
        breaks[c] = is_break(uint8_t(c));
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
        for (const uint8_t* const end8 = p + (size_t(end - p) & ~size_t{7}); p != end8; p += 8) {
            const uint64_t next = sum + step[p[0]] + step[p[1]] + step[p[2]] + step[p[3]] +
                                  step[p[4]] + step[p[5]] + step[p[6]] + step[p[7]];
            if (uint32_t(next) >= COMMON_LIMIT)
                break;
            sum = next;
        }
        // then four, then single bytes, up to the byte that needs deciding
        if (end - p >= 4) {
            const uint64_t next = sum + step[p[0]] + step[p[1]] + step[p[2]] + step[p[3]];
            if (uint32_t(next) < COMMON_LIMIT)
                sum = next, p += 4;
        }

        for (uint64_t next; p != end && uint32_t(next = sum + step[*p]) < COMMON_LIMIT; p++)
            sum = next;
        i = static_cast<uint32_t>(p - text);
        if (i == length)
            break;

        uint16_t pen = static_cast<uint16_t>(sum);
        uint8_t gaps = static_cast<uint8_t>(sum >> 32);
        const uint8_t c = text[i];
        const uint16_t grown = static_cast<uint16_t>(pen + static_cast<uint16_t>(step[c]));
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
            while (--j != s && !breaks[text[j]])
                pen = static_cast<uint16_t>(pen - static_cast<uint16_t>(step[text[j]]));
            if (j == s) {
                // No break point: the overflowing glyph opens the next line,
                // and this one is not stretched.
                line[e] = {s, static_cast<uint8_t>(i - s), 0, 0};
                next = i;
            } else {
                if (is_gap(text[j])) {
                    pen = static_cast<uint16_t>(pen - static_cast<uint16_t>(step[text[j]]));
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
            sum = uint64_t{static_cast<uint8_t>(gaps + is_gap(c))} << 32 | grown;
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
