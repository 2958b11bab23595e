// Valid UTF-8 by comparisons on sixteen bytes at a time, and by an
// automaton over the last few; the lone CRs found in the same pass.
#include "common/utf8.h"

#include "common/words.h"

#include <cstdint>

namespace {

// Valid UTF-8 by a shift-based automaton: each byte's row holds, for every
// state, the next one as a shift (state × 6), so that a byte costs one load
// and one shift and no branch. States: 0 a character ends; 1 to 3
// continuation bytes due; 4 to 7 the second byte of E0, ED, F0, F4, whose
// range is narrower (no overlong forms, no surrogates, nothing beyond
// U+10FFFF); 8 an error, for good.
constexpr int UTF8_ERROR = 8 * 6;

constexpr uint64_t utf8_row(int b)
{
    auto to = [](int from, int state) { return uint64_t(state * 6) << (from * 6); };
    uint64_t row = to(8, 8);
    for (int from = 0; from < 8; from++) {
        int next = 8;
        if (from == 0)
            next = b < 0x80                 ? 0
                   : b >= 0xC2 && b <= 0xDF ? 1
                   : b == 0xE0              ? 4
                   : b == 0xED              ? 5
                   : b >= 0xE1 && b <= 0xEF ? 2
                   : b == 0xF0              ? 6
                   : b >= 0xF1 && b <= 0xF3 ? 3
                   : b == 0xF4              ? 7
                                            : 8;
        else if (b >= 0x80 && b <= 0xBF && from <= 3)
            next = from - 1;
        else if (b >= 0x80 && b <= 0xBF)
            next = (from == 4 && b >= 0xA0) || (from == 5 && b < 0xA0)   ? 1
                   : (from == 6 && b >= 0x90) || (from == 7 && b < 0x90) ? 2
                                                                         : 8;
        row |= to(from, next);
    }
    return row;
}

struct utf8_rows {
    uint64_t row[256];
    constexpr utf8_rows() : row()
    {
        for (int b = 0; b < 256; b++)
            row[b] = utf8_row(b);
    }
};
constexpr utf8_rows UTF8_ROWS;

// Sixteen bytes to a test, by comparisons on the whole sixteen: ASCII
// costs the test; elsewhere every byte that continues a character must be
// one that a lead byte before it calls for, and the reverse (as bits: a
// lead calls for the one to three after it, into the next sixteen), and no
// byte may be one UTF-8 never has or a second byte out of its lead's range.
// A character still open at the end is read again, from its lead, by the
// automaton, as are the last bytes; a CR is lone unless LF is the next byte.
}  // namespace

utf8_scan scan_utf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const size_t n = s.size();
    unsigned due = 0;  // bytes of the next sixteen that must continue a character
    marks16 lone = {};
    size_t k = 0;
    for (; k + 17 <= n; k += 16) {
        const bytes16 v = bytes_at(s.data() + k), next = bytes_at(s.data() + k + 1);
        lone |= (v == '\r') & (next != '\n');
        const unsigned high = mask_of(marks16(v) < 0);
        if (!(high | due))
            continue;
        const unsigned lead = mask_of(v >= 0xC0), three = mask_of(v >= 0xE0),
                       four = mask_of(v >= 0xF0);
        due |= lead << 1 | three << 2 | four << 3;
        if ((due & 0xFFFFu) ^ (high & ~lead))
            return {false, false};
        // the leads whose second byte has a narrower range, and the bytes
        // never in UTF-8: seldom met
        if (four | mask_of(((v & 0xFE) == 0xC0) | (v == 0xE0) | (v == 0xED))) {
            const marks16 out_of_range =
                (v == 0xC0) | (v == 0xC1) | (v >= 0xF5) | ((v == 0xE0) & (next < 0xA0)) |
                ((v == 0xED) & (next >= 0xA0)) | ((v == 0xF0) & (next < 0x90)) |
                ((v == 0xF4) & (next >= 0x90));
            if (any_marked(out_of_range))
                return {false, false};
        }
        due >>= 16;
    }
    if (due) {  // back to the open character's lead
        k--;
        while ((p[k] & 0xC0) == 0x80)
            k--;
    }
    uint64_t state = 0;
    bool lone_tail = false;
    for (; k < n; k++) {
        state = UTF8_ROWS.row[p[k]] >> state & 63;
        lone_tail |= p[k] == '\r' && (k + 1 == n || p[k + 1] != '\n');
    }
    return {state == 0, lone_tail || any_marked(lone)};
}

bool mostly_utf8(std::string_view s)
{
    // the automaton again, started afresh after each bad byte (on the byte
    // itself, unless it only continued a character)
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    uint64_t state = 0;
    size_t characters = 0, bad = 0;
    for (size_t k = 0; k < s.size(); k++) {
        if (p[k] < 0x80 && !state)
            continue;
        const uint64_t next = UTF8_ROWS.row[p[k]] >> state & 63;
        if (next == UTF8_ERROR) {
            bad++;
            const bool starts = state && (p[k] & 0xC0) != 0x80;
            state = 0;
            if (starts)
                k--;
            continue;
        }
        characters += next == 0;
        state = next;
    }
    bad += state != 0;  // a character cut at the end
    return characters > 0 && bad * 8 <= characters;
}
