// The lines of a text as the unwrapping rules read them: found sixteen
// bytes to a test, measured in columns (a tab to the next multiple of 8),
// with what their first and last words show.
#pragma once

#include "common/words.h"

#include <cstdint>
#include <string_view>

constexpr marks16 INDEX = {0, 1, 2,  3,  4,  5,  6,  7,
                           8, 9, 10, 11, 12, 13, 14, 15};  // each byte's offset

// A line as the scan finds it: its bytes, without the CR of a CR LF, and
// what measuring needs of them.
struct raw_line {
    std::string_view bytes;
    int continuing;  // bytes that continue a character (10xxxxxx)
    bool tabs;       // any tab in it
};

// How a line's first word begins, after any opening quote, bracket or dash.
enum class opening : uint8_t {
    lower,     // a lower-case letter
    capital,   // a capital, then a lower-case letter or nothing ("The", "I")
    capitals,  // a word in capitals ("WITHOUT")
    other,     // a digit, a sign, a letter without case
};

// How a line ends, before any closing quote or bracket.
enum class closing : uint8_t {
    word,    // a letter or a digit: the sentence goes on
    clause,  // a comma or a semicolon
    stop,    // . ! ? : or an ellipsis
    dash,    // -- or a dash
    hyphen,  // a hyphen after a letter: a word broken in two
};

struct line {
    std::string_view text;  // from its indentation on, without trailing white space
    int indent;             // columns before its first character
    int lead;               // bytes before it: spaces and tabs
    int columns;            // columns to its end, indentation included
    int first_word;         // columns of its first word
    opening opens;
    closing closes;
    int entry;     // a table's row (an entry, then a page number set apart): columns to the entry's
                   // end; 0: none
    bool leaders;  // ends in dot leaders, as a table of contents sets them
};

// whole: its first word, how it ends and whether it is a row, measured
// too, not only its indentation, columns and opening.
line measure(const raw_line& raw, bool whole = true);

inline bool space(char c) { return c == ' ' || c == '\t'; }
inline bool continuation_byte(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

// The lines of text one by one, with f(raw_line) for each. Sixteen bytes
// to a test: the test that finds the newline also counts the bytes that
// continue a character, each of sixteen counters a byte's (a line of 255
// tests empties them into the sum), and notes tabs.
template <typename F>
void for_each_line(std::string_view text, F f)
{
    constexpr int MOST_COUNTED = 255;  // tests before a counter could overflow
    const char* p = text.data();
    const size_t n = text.size();
    for (size_t start = 0; start < n;) {
        size_t k = start, end = n;
        int continuing = 0, tests = 0;
        bytes16 counters = {};
        marks16 tabs = {};
        for (; k + 16 <= n; k += 16) {
            const bytes16 v = bytes_at(p + k);
            marks16 continues = (v & 0xC0) == 0x80, tab = v == '\t';
            const unsigned newline = mask_of(v == '\n');
            if (newline) {
                const marks16 before = INDEX < int8_t(__builtin_ctz(newline));
                continues &= before;
                tab &= before;
            }
            counters -= bytes16(continues);  // -1 for each
            tabs |= tab;
            if (newline) {
                end = k + unsigned(__builtin_ctz(newline));
                break;
            }
            if (++tests == MOST_COUNTED) {
                continuing += byte_sum(counters);
                counters = bytes16{};
                tests = 0;
            }
        }
        continuing += byte_sum(counters);
        bool tab_tail = false;
        if (k + 16 > n)
            for (end = k; end < n && p[end] != '\n'; end++) {
                continuing += continuation_byte(p[end]);
                tab_tail |= p[end] == '\t';
            }
        const size_t cr = end > start && p[end - 1] == '\r';
        f(raw_line{text.substr(start, end - start - cr), continuing, tab_tail || any_marked(tabs)});
        start = end + 1;
    }
}
