// A line measured: its columns, and what its words show the rules: how
// its first word begins (by Unicode case, after any opening quote, bracket
// or dash), how it ends, and whether it is a row of a table (an entry, then
// a page number set apart by spaces or dot leaders).
#include "text/lines.h"

#include "common/ascii.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>

namespace {

constexpr int TAB = 8;

bool digit(char c) { return c >= '0' && c <= '9'; }
bool roman_digit(char c)
{
    switch (c) {
        case 'i':
        case 'v':
        case 'x':
        case 'l':
        case 'c':
        case 'I':
        case 'V':
        case 'X':
        case 'L':
        case 'C': return true;
    }
    return false;
}
// What can open a line's first word, or close its last.
bool opener(char c)
{
    return c == '"' || c == '\'' || c == '(' || c == '[' || c == '{' || c == '_' || c == '*' ||
           c == '-';
}
bool closer(char c)
{
    return c == '"' || c == '\'' || c == ')' || c == ']' || c == '}' || c == '_' || c == '*';
}

// Columns from column `at` over s, a tab to the next multiple of 8.
int advance(std::string_view s, int at)
{
    for (char c : s)
        if (c == '\t')
            at = (at / TAB + 1) * TAB;
        else
            at += !continuation_byte(c);
    return at;
}

// The bytes of a typographer's quote, guillemet, inverted mark or dash
// (U+00A1, U+00AB, U+00BB, U+00BF, U+2013 to U+2015, U+2018 to U+201F,
// U+2039, U+203A) at k; 0 for none.
size_t typographic_mark_at(std::string_view s, size_t k)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + k;
    const size_t left = s.size() - k;
    if (left >= 2 && p[0] == 0xC2 && (p[1] == 0xA1 || p[1] == 0xAB || p[1] == 0xBB || p[1] == 0xBF))
        return 2;
    if (left >= 3 && p[0] == 0xE2 && p[1] == 0x80 &&
        ((p[2] >= 0x93 && p[2] <= 0x95) || (p[2] >= 0x98 && p[2] <= 0x9F) || p[2] == 0xB9 ||
         p[2] == 0xBA))
        return 3;
    return 0;
}

// The same, ending at end.
size_t typographic_mark_before(std::string_view s, size_t end)
{
    for (size_t size : {size_t(2), size_t(3)})
        if (end >= size && typographic_mark_at(s.substr(0, end), end - size) == size)
            return size;
    return 0;
}

bool dash_at(std::string_view s, size_t k)
{
    return s.substr(k, 3) == "\xE2\x80\x94" || s.substr(k, 3) == "\xE2\x80\x93" ||
           s.substr(k, 3) == "\xE2\x80\x95";
}

// A letter's case, by Unicode: capitals of every script count.
opening letter_case(std::string_view t, size_t k)
{
    auto at = [&](size_t i, size_t* next) {
        UChar32 c;
        int32_t j = int32_t(i);
        U8_NEXT(reinterpret_cast<const uint8_t*>(t.data()), j, int32_t(t.size()), c);
        *next = size_t(j);
        return c;
    };
    size_t next;
    const UChar32 c = at(k, &next);
    if (u_islower(c))
        return opening::lower;
    if (!u_isupper(c) && !u_istitle(c))
        return opening::other;
    size_t after;
    return next < t.size() && u_isupper(at(next, &after)) ? opening::capitals : opening::capital;
}

opening opening_of(std::string_view t)
{
    if (ascii_letter(t[0]))  // most lines
        return t[0] >= 'a'                                  ? opening::lower
               : t.size() > 1 && t[1] >= 'A' && t[1] <= 'Z' ? opening::capitals
                                                            : opening::capital;
    size_t k = 0;
    for (int marks = 0; k < t.size() && marks < 8; marks++) {  // "“—", "(_"
        if (opener(t[k]))
            k++;
        else if (const size_t size = typographic_mark_at(t, k))
            k += size;
        else
            break;
        while (k < t.size() && space(t[k]))
            k++;
    }
    if (k == t.size())
        return opening::other;
    const char c = t[k];
    if (uint8_t(c) < 0x80) {
        if (!ascii_letter(c))
            return opening::other;
        if (c >= 'a')
            return opening::lower;
        return k + 1 < t.size() && t[k + 1] >= 'A' && t[k + 1] <= 'Z' ? opening::capitals
                                                                      : opening::capital;
    }
    return letter_case(t, k);
}

closing closing_of(std::string_view t)
{
    switch (t.back()) {  // most lines end so
        case '.':
        case '!':
        case '?':
        case ':': return closing::stop;
        case ',':
        case ';': return closing::clause;
    }
    if (ascii_letter(t.back()) || digit(t.back()))
        return closing::word;
    size_t end = t.size();
    for (int marks = 0; end > 0 && marks < 4; marks++)  // "”)", "_."
        if (closer(t[end - 1]))
            end--;
        else if (const size_t size = typographic_mark_before(t, end);
                 size && !dash_at(t, end - size))
            end -= size;
        else
            break;
    if (end == 0)
        return closing::word;
    const char c = t[end - 1];
    if (c == '.' || c == '!' || c == '?' || c == ':')
        return closing::stop;
    if (c == ',' || c == ';')
        return closing::clause;
    if (end >= 3 && t.substr(end - 3, 3) == "\xE2\x80\xA6")
        return closing::stop;
    if (end >= 3 && dash_at(t, end - 3))
        return closing::dash;
    if (c == '-')
        return end >= 2 && (ascii_letter(t[end - 2]) || uint8_t(t[end - 2]) >= 0x80)
                   ? closing::hyphen
                   : closing::dash;
    return closing::word;
}

// Where a page number ends t ("12", "2,700", "xiv", "IX", "_12_", "(3)"),
// or the word "Frontispiece"; npos for none.
size_t page_number_at(std::string_view t)
{
    size_t end = t.size();
    while (end > 0 && (t[end - 1] == ')' || t[end - 1] == '_' || t[end - 1] == ']'))
        end--;
    size_t k = end;
    while (k > 0 && (digit(t[k - 1]) || (k >= 2 && (t[k - 1] == ',' || t[k - 1] == '.') &&
                                         digit(t[k - 2]) && k < end && digit(t[k]))))
        k--;
    if (k == end) {
        const bool lower = k > 0 && t[k - 1] >= 'a';
        while (k > 0 && k + 8 > end && roman_digit(t[k - 1]) && (t[k - 1] >= 'a') == lower)
            k--;
    }
    if (k == end && end >= 12) {
        std::string_view word = t.substr(end - 12, 12);
        if (word == "Frontispiece" || word == "FRONTISPIECE" || word == "frontispiece")
            k = end - 12;
    }
    if (k == end || end - k > 8 + 4 * (end - k == 12))
        return std::string_view::npos;
    while (k > 0 && (t[k - 1] == '(' || t[k - 1] == '_' || t[k - 1] == '['))
        k--;
    return k > 0 && (space(t[k - 1]) || t[k - 1] == '.') ? k : std::string_view::npos;
}

// Where a run of dot leaders ending at end starts (". . . ." or "....",
// four dots or three spaced ones at least); npos for none.
size_t leaders_from(std::string_view t, size_t end)
{
    size_t k = end, dots = 0;
    bool spaced = false;
    while (k > 0 &&
           (t[k - 1] == '.' || (t[k - 1] == ' ' && k >= 2 && t[k - 2] == '.' && k < end))) {
        dots += t[k - 1] == '.';
        spaced |= t[k - 1] == ' ';
        k--;
    }
    return dots >= 4 || (spaced && dots >= 3) ? k : std::string_view::npos;
}

// Where the last cell of a table's row starts: a figure set apart by three
// spaces or a tab among the last sixteen bytes of the line ("Suez:      7
// jours."); npos for none. Sixteen bytes to a test.
size_t figure_cell(std::string_view t)
{
    if (t.size() < 20)
        return std::string_view::npos;
    const char* p = t.data() + t.size() - 16;
    const bytes16 cell = bytes_at(p), one = bytes_at(p - 1), two = bytes_at(p - 2),
                  three = bytes_at(p - 3);
    const marks16 figure = (cell >= '0') & (cell <= '9');
    const marks16 apart = (one == '\t') | ((one == ' ') & (two == ' ') & (three == ' '));
    const marks16 found = figure & apart;
    return any_marked(found) ? t.size() - 16 + last_marked(found) : std::string_view::npos;
}

// Where the entry of a table's row ends; npos for a line that is no row.
size_t entry_end(line& l)
{
    const std::string_view t = l.text;
    const char last = t.back();
    const bool frontispiece = last == 'e' && t.size() >= 12 && ascii_lower(t[t.size() - 5]) == 'p';
    if (digit(last) || roman_digit(last) || last == ')' || last == '_' || last == ']' ||
        frontispiece) {
        if (const size_t number = page_number_at(t); number != std::string_view::npos) {
            size_t k = number;
            while (k > 0 && space(t[k - 1]))
                k--;
            const size_t gap = number - k;
            const bool one_letter = t.size() - number == 1 && !digit(last);
            if (const size_t dots = leaders_from(t, k); dots != std::string_view::npos) {
                l.leaders = true;
                return dots;
            }
            if ((gap >= 2 && !one_letter) || gap >= 3 ||
                t.substr(k, gap).find('\t') != std::string_view::npos)
                return k;
        }
    } else if (last == '.' && t.size() >= 4 && (t[t.size() - 2] == '.' || t[t.size() - 2] == ' ')) {
        // leaders to the line's end, as a table's entry without a number
        // has: set apart from the words before them, or long
        const size_t dots = leaders_from(t, t.size());
        l.leaders = dots != std::string_view::npos && dots > 0 &&
                    (t[dots - 1] == ' ' || t.size() - dots >= 6);
        if (l.leaders)
            return std::string_view::npos;
    }
    return figure_cell(t);
}

void read_row(line& l)
{
    size_t end = entry_end(l);
    if (end == std::string_view::npos)
        return;
    while (end > 0 && space(l.text[end - 1]))
        end--;
    if (end > 0)
        l.entry = advance(l.text.substr(0, end), l.indent);
}

}  // namespace

line measure(const raw_line& raw, bool whole)
{
    const std::string_view b = raw.bytes;
    size_t end = b.size();
    while (end > 0 && space(b[end - 1]))
        end--;
    size_t first = 0;
    while (first < end && space(b[first]))
        first++;
    line l;
    l.text = b.substr(first, end - first);
    l.lead = int(first);
    // the white space at either end is ASCII: every continuing byte is
    // the text's
    if (raw.tabs) {
        l.indent = advance(b.substr(0, first), 0);
        l.columns = advance(l.text, l.indent);
    } else {
        l.indent = int(first);
        l.columns = int(end) - raw.continuing;
    }
    l.first_word = 0;
    l.opens = l.text.empty() ? opening::other : opening_of(l.text);
    l.closes = closing::word;
    l.entry = 0;
    l.leaders = false;
    if (!whole || l.text.empty())
        return l;
    // its first word, whose end most often lies within sixteen bytes
    size_t word_end = 0;
    int word_continuing = 0;
    if (l.text.size() >= 16) {
        const bytes16 v = bytes_at(l.text.data());
        word_end = first_marked((v == ' ') | (v == '\t'));
        word_continuing = marked_count(((v & 0xC0) == 0x80) & (INDEX < int8_t(word_end)));
    }
    if (word_end == 16 || l.text.size() < 16)
        while (word_end < l.text.size() && !space(l.text[word_end]))
            word_continuing += continuation_byte(l.text[word_end++]);
    l.first_word = int(word_end) - word_continuing;
    l.closes = closing_of(l.text);
    read_row(l);
    return l;
}
