// The rules of the line table, checked against the text it was made from.
#include "support/line_rules.h"
#include "platform/platform.h"

namespace {

// How far a byte moves the pen: 3 for a space, 9 for a tab, and a glyph's width plus 1 for bytes
// from 33 below glyph_end. Anything else gives 0, so control bytes and bytes without a glyph take
// no room.
uint16_t advance(uint8_t c)
{
    if (c == ' ')
        return 3;
    if (c == '\t')
        return 9;
    return c >= 33 && c < reader.glyph_end ? uint16_t(reader.glyph_rects[c].w + 1) : 0;
}

bool is_gap(uint8_t c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string check_table(const std::string& text)
{
    const auto byte = [&](uint32_t k) { return uint8_t(text[k]); };
    const bool has_nul = text.find('\0') != std::string::npos;
    // A table with no lines, or with more than it can hold, fails before any entry is read.
    const uint32_t n = reader.line_count;
    if (n < 1 || n > LINE_TABLE_CAPACITY)
        return "line_count";
    if (reader.line_table[0].start != 0)
        return "entry 0 start";
    // The reader's buffer must stay NUL-terminated just past text_length.
    if (reader.text_buffer[reader.text_length] != '\0')
        return "NUL after the text";
    for (uint32_t k = 0; k < n; k++) {
        const line_entry& e = reader.line_table[k];
        const uint32_t end = e.start + e.length;
        if (end > text.size())
            return "line past the text " + std::to_string(k);
        // Each line is measured again from column 2, adding each byte's advance.
        uint16_t pen = 2;
        int gaps_in_line = 0;
        for (uint32_t b = e.start; b < end; b++) {
            if (byte(b) == '\n')
                return "newline inside line " + std::to_string(k);
            pen = uint16_t(pen + advance(byte(b)));
            const bool glyph = byte(b) >= 33 && byte(b) < reader.glyph_end;
            // A glyph that reaches SCREEN_WIDTH is allowed only as the line's first byte, so a
            // glyph too wide for the screen still gets a line of its own.
            if (glyph && pen >= SCREEN_WIDTH && b != e.start)
                return "glyph past the edge in line " + std::to_string(k);
            if (is_gap(byte(b))) {
                gaps_in_line++;
                // A space or tab must leave the pen at SCREEN_WIDTH - 2 or less.
                if (pen > SCREEN_WIDTH - 2)
                    return "gap past the last but one column in line " + std::to_string(k);
            }
        }
        const bool last = k + 1 == n;
        if (last) {
            // When the table has filled up, the last line need not reach the end of the text.
            // Otherwise it must, and with no spare width, so the last line is never justified.
            if (n < LINE_TABLE_CAPACITY && (end != text.size() || e.spare != 0))
                return "last line";
            continue;
        }
        const uint32_t next = reader.line_table[k + 1].start;
        // Lines follow each other directly or with exactly one byte skipped between them.
        if (next != end && next != end + 1)
            return "gap between lines " + std::to_string(k);
        const bool first_of_paragraph = byte(next - 1) == '\n';
        if (next == end + 1) {
            // a skipped byte: a newline, or a gap that did not fit
            if (byte(end) == '\n') {
                // A line ended by a newline keeps all its gaps and no spare, so paragraph ends are
                // not stretched.
                if (e.spare != 0 || e.gaps != gaps_in_line)
                    return "paragraph end " + std::to_string(k);
            } else if (!is_gap(byte(end))) {
                return "skipped byte " + std::to_string(k);
            } else if (e.gaps != gaps_in_line ||
                       e.spare != (pen > SCREEN_WIDTH - 1 ? 0 : SCREEN_WIDTH - 1 - pen) ||
                       uint16_t(pen + advance(byte(end))) <= SCREEN_WIDTH - 2) {
                // The dropped gap must not have fitted: with the pen at SCREEN_WIDTH - 3, a space
                // takes it to SCREEN_WIDTH, past SCREEN_WIDTH - 2. The spare is what is left up to
                // SCREEN_WIDTH - 1, or 0 when the pen is already past it, and every gap in the
                // line is counted.
                return "dropped gap " + std::to_string(k);
            }
        } else if (e.gaps != 0) {
            // broken at its last byte, a space, tab or hyphen
            const uint8_t last_byte = byte(end - 1);
            const bool gap = is_gap(last_byte);
            if (!gap && last_byte != '-')
                return "justified line not ended by a break byte " + std::to_string(k);
            // A trailing gap is neither part of the width to justify nor one of the gaps that
            // share the spare: for "ab cd " two gaps are seen and the entry must record one.
            const uint16_t natural = gap ? uint16_t(pen - advance(last_byte)) : pen;
            if (e.gaps != gaps_in_line - gap || e.spare != uint16_t(SCREEN_WIDTH - 1 - natural))
                return "break " + std::to_string(k);
        }
        // This is checked only for text without a NUL. When nothing is skipped, byte(end) is the
        // next line's first byte and byte(end - 1) cannot be a newline, so a line may not begin
        // with a newline it should have skipped.
        if (!has_nul && (byte(end) == '\n') != first_of_paragraph)
            return "paragraph rule " + std::to_string(k) + " start " + std::to_string(e.start) +
                   " length " + std::to_string(e.length) + " next " + std::to_string(next) +
                   " bytes " + text.substr(e.start, e.length + 2);
    }
    // An empty string means every rule held.
    return "";
}
