// Breaking the text into display lines. It measures with the byte classes
// of display/metrics.h, as the renderer draws: a newline ends a paragraph,
// a space, tab or hyphen is where a line may break.
#include "display/layout.h"

#include "display/metrics.h"
#include "display/renderer.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

// The common path takes a byte with one table lookup and one 32-bit add.
// A step entry holds the byte's advance in its top 12 bits and a one in
// the gap and break-point counts below; the line's sum holds the pen plus
// BIAS up there, so that the pen reaching 319 carries out of the word: the
// add itself tells that the byte must be decided by rule. A newline, a byte
// whose advance is 320 or more (its true advance may wrap the pen) and one
// of 0 or 1 step by 320, so they always carry. Every byte the steps take
// then moves the pen by 2 or more, so that a line measured by them alone
// carries within 160 bytes, well before its 255th: the handheld's block
// loop tests nothing else. Eight steps sum to at most 8 * 320 in
// the top bits, so a block carries at most once; a line holds at most 255
// bytes, so neither count reaches the field above it.
constexpr uint32_t PEN_SHIFT = LINE_SUM_PEN_SHIFT, GAP_SHIFT = LINE_SUM_GAP_SHIFT,
                   BREAK_SHIFT = LINE_SUM_BREAK_SHIFT, COUNT_MASK = 511;
constexpr uint32_t ONE_GAP = 1u << GAP_SHIFT, ONE_BREAK = 1u << BREAK_SHIFT;
constexpr uint32_t COUNTS = (1u << PEN_SHIFT) - 1;
constexpr uint32_t BIAS = LINE_SUM_BIAS;
constexpr uint32_t LINE_START = uint32_t{LINE_SUM_START_PEN} << PEN_SHIFT;
// What the encoding holds only for a screen narrow enough: a block of eight
// steps that cannot wrap the pen's field twice, counts below their fields,
// and lines that the steps alone close before their 255th byte.
static_assert(8 * GLYPH_LIMIT < 1u << (32 - PEN_SHIFT), "a block carries at most once");
static_assert(LINE_BYTES_MAX <= COUNT_MASK && COUNT_MASK < 1u << (PEN_SHIFT - GAP_SHIFT) &&
                  COUNT_MASK < 1u << (GAP_SHIFT - BREAK_SHIFT),
              "a line's gaps and break points fit their fields");
static_assert(LINE_STEPS_CARRY_WITHIN + 8 <= LINE_BYTES_MAX,
              "a line the steps measure closes before line_entry.length overflows");
static_assert(GLYPH_LIMIT == LINE_STEP_CLAMPED && BIAS + LINE_END == 1u << (32 - PEN_SHIFT));

// A rule entry, for the bytes decided one at a time: the exact 16-bit
// advance and the byte's classes.
constexpr uint32_t GLYPH = 1u << 29, GAP = 1u << 30, BREAK = 1u << 31;

// Static rather than on the stack: the ARM compiler then holds their
// address in one register instead of working it out for every block.
// (step last: the compiler then finds it at the start of the pair.)
uint32_t rule[256], step[256];

void fill_tables()
{
    for (int c = 0; c < 256; c++) {
        const uint8_t b = static_cast<uint8_t>(c);
        const uint32_t a = advance(b);
        const bool gap = is_gap(b), point = gap || b == HYPHEN;
        rule[c] = a | (is_glyph(b) ? GLYPH : 0) | (gap ? GAP : 0) | (point ? BREAK : 0);
        const uint32_t pen = b == NEWLINE || a < 2 || a > GLYPH_LIMIT ? LINE_STEP_CLAMPED : a;
        step[c] = pen << PEN_SHIFT | (gap ? ONE_GAP : 0) | (point ? ONE_BREAK : 0);
    }
}

// The steps of the eight bytes from p on, low left the first four's.
inline uint32_t eight_steps(const uint8_t* p, uint32_t& low)
{
    low = step[p[0]] + step[p[1]] + step[p[2]] + step[p[3]];
    uint32_t high = step[p[4]] + step[p[5]] + step[p[6]] + step[p[7]];
    // The empty asm keeps the compiler from folding the running sum into
    // the eight adds, so that one add of the block's sum sets the carry.
    asm("" : "+r"(low), "+r"(high));
    return low + high;
}

// The block from p on, whose first half is low, carried sum: takes it back
// off and returns the byte whose step carries, sum the measure of the
// bytes before it.
inline const uint8_t* crossing(const uint8_t* p, uint32_t& sum, uint32_t low, uint32_t block)
{
    // The asm hides that this is the old sum and that p's bytes are the
    // block's, which the compiler would otherwise keep copies of in every
    // block.
    asm("" : "+r"(sum), "+r"(p));
    sum -= block;
    if (sum + low >= sum)
        sum += low, p += 4;
    // Each step added and the one that carries taken back: a step tested
    // before it is added costs moves of the sum at every byte.
    uint32_t taken;
    for (; !__builtin_add_overflow(sum, taken = step[*p], &sum); p++) {
    }
    sum -= taken;
    return p;
}

// Every step moves the pen by 2 or more, and the sum's pen is below 319
// (or it would have carried), so a step carries within
// LINE_STEPS_CARRY_WITHIN bytes, its block within 7 more.
constexpr ptrdiff_t CARRY_WITHIN = LINE_STEPS_CARRY_WITHIN + 8;

// Adds the steps of the bytes from p on to sum up to the first whose step
// carries, which lies within CARRY_WITHIN bytes; returns it, sum being the
// measure of the bytes before it. The loops here only add: with the search
// for the byte inside them, the compiler kept four of every block's entries
// and the old sum for it, three instructions more a block.
const uint8_t* measure_to_carry(const uint8_t* p, uint32_t& sum)
{
    uint32_t low, block;
    for (; !__builtin_add_overflow(sum, block = eight_steps(p, low), &sum); p += 8) {
    }
    return crossing(p, sum, low, block);
}

// The same up to end at most, which may be nearer.
const uint8_t* measure_fitting(const uint8_t* p, const uint8_t* end, uint32_t& sum)
{
    uint32_t low, block;
    const uint8_t* const end8 = p + ((end - p) & ~7);
    for (; p != end8; p += 8)
        if (__builtin_add_overflow(sum, block = eight_steps(p, low), &sum))
            return crossing(p, sum, low, block);
    for (uint32_t next; p != end && (next = sum + step[*p]) >= sum; p++)
        sum = next;
    return p;
}

// Records the line of the bytes from s to end, and returns the next entry.
line_entry* close_line(line_entry* line, const uint8_t* text, const uint8_t* s, const uint8_t* end,
                       uint32_t gaps, uint32_t spare)
{
    // As the two words of a little-endian entry, stored one by one: built
    // as one 64-bit value, they cost a shift and an or more.
    static_assert(std::endian::native == std::endian::little && offsetof(line_entry, length) == 4);
    const uint32_t start = static_cast<uint32_t>(s - text);
    const uint32_t rest = static_cast<uint32_t>(end - s) | gaps << 8 | spare << 16;
    unsigned char* const entry = reinterpret_cast<unsigned char*>(line);
    memcpy(entry, &start, sizeof start);
    memcpy(entry + 4, &rest, sizeof rest);
    return line + 1;
}

// Break after the line's last space, tab or hyphen before p, one of which
// there is, or at its first byte if that is one: takes back the advance of
// every byte after it and returns it, the word carried to the next line,
// and sets q to the break point and point to its entry.
uint32_t carried_word(const uint8_t* p, const uint8_t*& q, uint32_t& point)
{
    uint32_t carried = 0;
    while (!((point = rule[*--p]) & BREAK))
        carried += point;
    q = p;
    // No class is carried, so below the glyph flag the entries sum to the
    // word's advance exactly.
    return carried & (GLYPH - 1);
}

#ifdef READER_LAYOUT_ARM
// What the handheld's assembly path (display/layout_arm.S) reads, and
// leaves where the rules take over.
struct layout_run {
    const uint8_t* p;
    const uint8_t* s;
    uint32_t sum;
    line_entry* line;
    const uint8_t* text;
    const uint8_t* text_end;
    line_entry* table_end;
    const uint32_t* step;
};
extern "C" void lay_lines_arm(layout_run* run);
#endif

}  // namespace

namespace {

// Decides the bytes from p by the rules, one at a time with the 16-bit pen,
// exactly as the rules are written: until a line closes, or a byte taken
// leaves the pen below 319 (or p at the text's end). Leaves s, p and sum
// to measure on from, and line at the entry to write next.
void take_by_rules(const uint8_t* text, const uint8_t* text_end, line_entry*& line,
                   const uint8_t*& s, const uint8_t*& p, uint32_t& sum)
{
    uint16_t pen = static_cast<uint16_t>((sum >> PEN_SHIFT) - BIAS);
    // The line's gaps and break points as the sum holds them: two counts
    // of their own cost eight instructions to take out of it.
    uint32_t counts = sum & COUNTS;
    for (;;) {
        uint32_t gaps = counts >> GAP_SHIFT;
        const uint8_t c = *p;
        const uint32_t kind = rule[c];
        const uint16_t grown = static_cast<uint16_t>(pen + static_cast<uint16_t>(kind));
        const uint8_t* next;  // where the next line starts
        if (c == NEWLINE) {
            line = close_line(line, text, s, p, gaps, 0);
            next = p + 1;
        } else if ((kind & GAP) && grown > GAP_LIMIT) {
            // A space or tab that does not fit ends the line and is
            // dropped. Only a glyph too wide for any line leaves the pen
            // past the end.
            line = close_line(line, text, s, p, gaps, pen > LINE_END ? 0 : LINE_END - pen);
            next = p + 1;
        } else if (grown >= GLYPH_LIMIT && (kind & GLYPH) && p != s) {
            // (The pen tested first: the compiler otherwise merges the
            // other two tests into flags that it spills.) The first byte
            // of a line is never a break point: counted as one, it ends
            // the search. (A glyph too wide for any line is taken at the
            // start of one and stands alone there.)
            const uint8_t* q = s;
            uint32_t point = 0, word = 0;
            if (counts & (COUNT_MASK << BREAK_SHIFT))
                word = carried_word(p, q, point);
            if (q == s) {
                // No break point: the overflowing glyph opens the next
                // line, and this one is not stretched.
                line = close_line(line, text, s, p, 0, 0);
                next = p;
            } else {
                pen = static_cast<uint16_t>(pen - word);
                if (point & GAP) {
                    pen = static_cast<uint16_t>(pen - static_cast<uint16_t>(point));
                    gaps--;
                }
                line = close_line(line, text, s, q + 1, gaps, LINE_END - pen);
                next = q + 1;
                // The word carried over, measured from a fresh line, stays
                // below 319 all the way: a second pass over it would only
                // add it up, so go on from here with its advance.
                if (word <= LINE_CARRIED_WORD_MAX) {
                    s = next;
                    sum = LINE_START + (word << PEN_SHIFT);
                    return;
                }
            }
        } else if (p - s == LINE_BYTES_MAX) {
            // Silent bytes and empty glyphs could make a line longer than
            // its 8-bit length: cut it like a word too long for the line.
            line = close_line(line, text, s, p, 0, 0);
            next = p;
        } else {
            pen = grown;
            counts += step[c] & COUNTS;  // the byte's gap and break point
            sum = (BIAS + pen) << PEN_SHIFT | counts;
            // Measure on, unless the pen is at or past the end.
            if (++p == text_end || pen < LINE_END)
                return;
            continue;
        }
        s = p = next;
        sum = LINE_START;
        return;
    }
}

}  // namespace

// The bytes are measured eight at a time while they fit (on the handheld,
// whole common lines in assembly); the byte where they stop fitting, and
// the lines of uncommon bytes, are taken by the rules. A full table ends
// the layout; the text beyond it is not shown.
void break_lines()
{
    fill_tables();
    const uint8_t* const text = reinterpret_cast<const uint8_t*>(reader.text_buffer);
    const uint8_t* const text_end = text + reader.text_length;
    line_entry* line = reader.line_table;  // the line being laid out
    line_entry* const table_end = line + LINE_TABLE_CAPACITY;
    const uint8_t* s = text;  // its start
    const uint8_t* p = text;  // the byte to measure
    uint32_t sum = LINE_START;

    while (line != table_end) {
#ifdef READER_LAYOUT_ARM
        layout_run run = {p, s, sum, line, text, text_end, table_end, step};
        lay_lines_arm(&run);
        p = run.p, s = run.s, sum = run.sum, line = run.line;
        if (line == table_end)
            break;
#endif
        // Where the line's 256th byte and the text's end are further than
        // a carry can be, the blocks need no bound.
        if (text_end - p >= CARRY_WITHIN && p - s <= ptrdiff_t{LINE_BYTES_MAX} - CARRY_WITHIN) {
            p = measure_to_carry(p, sum);
        } else {
            const uint8_t* const end =
                size_t(text_end - s) > LINE_BYTES_MAX ? s + LINE_BYTES_MAX : text_end;
            p = measure_fitting(p, end, sum);
            if (p == text_end)
                break;
        }
        take_by_rules(text, text_end, line, s, p, sum);
    }
    if (line != table_end) {
        close_line(line, text, s, text_end, sum >> GAP_SHIFT & COUNT_MASK, 0);
        reader.line_count = static_cast<uint32_t>(line - reader.line_table) + 1;
    } else {
        reader.line_count = LINE_TABLE_CAPACITY;
    }
}

void layout_text()
{
    break_lines();
    draw_all_pages();
}
