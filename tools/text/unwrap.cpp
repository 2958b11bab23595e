// How a hard-wrapped text shows what its author meant, and the rules that
// read it. Columns count characters, a tab to the next multiple of 8.
//
// - The wrap width W: nearly every line of a wrapped text ends within a
//   few columns of it.
// - A line the wrapping ended is "full": the next line's first word would
//   not have fitted after it. A line with room for that word was ended by
//   its author. Wrappers that balance lines (fmt) stop a little short of
//   W, hence some slack. Text in a column narrower than half of W, far to
//   the right, was set there by hand.
// - A block is prose when most of its lines are full; but a block of four
//   or more lines whose every line starts with a capitalised word (in a
//   text not all in capitals) is verse, which in regular metre can look
//   full.
// - In prose a paragraph ends at a line that is not full, and before a
//   line that starts anew: a list item (a numbered one only after the end
//   of a clause), a centred line, or a line indented deeper than the one
//   before (paragraphs marked by indentation) unless it hangs under a list
//   item's text.
// - Everything else stays as lines: verse, lists, contents, addresses,
//   headings, centred lines (which lose their centring indentation); only
//   a list item's text carried onto a hanging line joins the item.
#include "text/unwrap.h"

#include "text/encode.h"
#include "common/words.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <vector>

namespace {

constexpr int TAB = 8;
constexpr int MIN_WIDTH = 30, MAX_WIDTH = 100;  // what a hard-wrapped page can be
constexpr size_t PIECE = 65536;               // how much output is handed on at a time
constexpr size_t SAMPLES = 64, SAMPLE = 65536;  // what the wrap width is judged from
// A block of more lines is judged and written in parts: each line held costs
// some 48 bytes, far beyond a short line's own, and no page has so many.
constexpr size_t MAX_BLOCK_LINES = 16384;
constexpr const char* EM_DASH = "\xE2\x80\x94";
constexpr marks16 INDEX = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};  // each byte's offset

struct line {
    std::string_view text;  // from its indentation on, without trailing white space
    int indent;             // columns before its first character
    int columns;            // columns to its end, indentation included
    int first_word;         // columns of its first word
    bool leaders;           // dot leaders ("...."), as in a table of contents
};

bool space(char c) { return c == ' ' || c == '\t'; }
bool continuation_byte(char c) { return (uint8_t(c) & 0xC0) == 0x80; }
// A letter for the joining rules: ASCII letters and anything beyond ASCII.
bool letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? true : uint8_t(c) >= 0x80; }

// A line as the scan finds it: its bytes, without the CR of a CR LF, and
// what measuring needs of them.
struct raw_line {
    std::string_view bytes;
    int continuing;  // bytes that continue a character (10xxxxxx)
    int dots;        // full stops
    bool tabs;       // any tab in it
};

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

line measure(const raw_line& raw)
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
    // the white space at either end is ASCII: every continuing byte is
    // the text's
    if (raw.tabs) {
        l.indent = advance(b.substr(0, first), 0);
        l.columns = advance(l.text, l.indent);
    } else {
        l.indent = int(first);
        l.columns = int(end) - raw.continuing;
    }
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
    l.leaders = raw.dots >= 4 && l.text.find("....") != std::string_view::npos;
    return l;
}

// The lines of text one by one, with f(raw_line) for each. Sixteen bytes
// to a test: the test that finds the newline also counts the bytes that
// continue a character, and notes tabs.
template <typename F>
void for_each_line(std::string_view text, F f)
{
    const char* p = text.data();
    const size_t n = text.size();
    for (size_t start = 0; start < n;) {
        size_t k = start, end = n;
        int continuing = 0, dots = 0;
        marks16 tabs = {};
        for (; k + 16 <= n; k += 16) {
            const bytes16 v = bytes_at(p + k);
            marks16 continues = (v & 0xC0) == 0x80, dot = v == '.', tab = v == '\t';
            const unsigned newline = first_marked(v == '\n');
            if (newline < 16) {
                const marks16 before = INDEX < int8_t(newline);
                continues &= before;
                dot &= before;
                tab &= before;
            }
            continuing += marked_count(continues);
            dots += marked_count(dot);
            tabs |= tab;
            if (newline < 16) {
                end = k + newline;
                break;
            }
        }
        bool tab_tail = false;
        if (k + 16 > n)
            for (end = k; end < n && p[end] != '\n'; end++) {
                continuing += continuation_byte(p[end]);
                dots += p[end] == '.';
                tab_tail |= p[end] == '\t';
            }
        const size_t cr = end > start && p[end - 1] == '\r';
        f(raw_line{text.substr(start, end - start - cr), continuing, dots, tab_tail || any_marked(tabs)});
        start = end + 1;
    }
}

// --- The rules ---------------------------------------------------------

struct evidence {
    int width;  // W, 0 when nothing was wrapped
};

// How far short of W a line may end and still be full: a little when
// judging whether a block is prose at all, more between the lines of a
// block found to be prose, where a wrapper that balances its lines (fmt)
// leaves some well short.
int judging_slack(const evidence& e) { return e.width / 8; }
int joining_slack(const evidence& e) { return e.width / 5; }

// The wrapping ended this line: the next word did not fit after it. A line
// longer than any wrapped line was never wrapped.
bool full(const line& l, const line& next, const evidence& e, int slack)
{
    return l.columns <= e.width + e.width / 8 && l.columns + 1 + next.first_word > e.width - slack &&
           l.columns - l.indent >= e.width / 2 &&           // far to the right, as a letter's closing: set so
           !l.leaders;  // a table of contents: set so
}

// The width of a list item's marker and its space: "- ", "* ", "• ",
// "12. ", "3) ", "a) ", "(iv) ", "IV. "; 0 for a line that is no list item.
int list_marker(const line& l)
{
    const std::string_view t = l.text;
    if (t.size() < 3 || (t[0] >= 'a' && t[0] <= 'z' && t.substr(1, 3).find(')') == std::string_view::npos))
        return 0;  // a word, as most lines start
    if (t.size() >= 2 && (t[0] == '-' || t[0] == '*' || t[0] == '+') && space(t[1]))
        return 2;
    if (t.substr(0, 4) == "\xE2\x80\xA2 ")  // a bullet
        return 2;
    size_t k = t[0] == '(' ? 1 : 0;
    const size_t from = k;
    while (k < t.size() && k - from < 3 && ((t[k] >= '0' && t[k] <= '9') || (t[k] >= 'a' && t[k] <= 'z')))
        k++;
    const bool digits = k > from && std::all_of(t.begin() + long(from), t.begin() + long(k),
                                                [](char c) { return c >= '0' && c <= '9'; });
    const bool one_letter = k == from + 1 && !digits;
    const bool roman = k > from && std::all_of(t.begin() + long(from), t.begin() + long(k),
                                               [](char c) { return c == 'i' || c == 'v' || c == 'x'; });
    if (k == from || k + 1 >= t.size() || !space(t[k + 1]))
        return 0;
    if (from == 1 ? t[k] == ')' && (digits || one_letter || roman)
                  : (t[k] == '.' && digits && k <= 2) || (t[k] == ')' && (digits || one_letter)))
        return int(k + 2);
    // a chapter's number in capital Roman numerals: "IV. "
    size_t r = 0;
    while (r < t.size() && r < 6 && strchr("IVXLC", t[r]) && t[r])
        r++;
    return r && r + 1 < t.size() && t[r] == '.' && t[r + 1] == ' ' ? int(r + 2) : 0;
}

// Set in the middle of the page: as much room on the left as on the right,
// and more than an indented paragraph leaves.
bool centred(const line& l, const evidence& e)
{
    const int right = e.width - l.columns;
    return e.width && l.indent >= 4 && right >= 4 && std::abs(l.indent - right) <= 2 + l.indent / 4;
}

// A numbered item follows a line that ends a clause ("are met:") or a
// page number; after any other line, "(i)" or "2." is a word the wrapping
// put first.
bool list_item(const line& before, const line& l)
{
    const int marker = list_marker(l);
    if (!marker)
        return false;
    const char first = l.text[0], last = before.text.empty() ? '.' : before.text.back();
    return first == '-' || first == '*' || first == '+' || uint8_t(first) >= 0x80 ||
           strchr(":.;!?)0123456789", last);  // a digit: the page number of a line of contents
}

// This line begins something of its own and joins no line before it.
bool starts_anew(const line& before, const line& l, const evidence& e)
{
    if (list_item(before, l) || centred(l, e))
        return true;
    // indented deeper: a new paragraph, unless it hangs under a list item's text
    const int marker = list_marker(before);
    return l.indent > before.indent && !(marker && l.indent == before.indent + marker);
}

// Starts with a capitalised word ("The", "I"), after any opening quote or
// bracket; a word all in capitals ("WITHOUT") does not count.
bool capitalised_start(const line& l)
{
    std::string_view t = l.text;
    while (!t.empty() && (t[0] == '"' || t[0] == '\'' || t[0] == '(' || t[0] == '['))
        t.remove_prefix(1);
    if (t.substr(0, 2) == "\xE2\x80" && t.size() > 3 && uint8_t(t[2]) >= 0x98 && uint8_t(t[2]) <= 0x9F)
        t.remove_prefix(3);  // a curly quote
    return !t.empty() && t[0] >= 'A' && t[0] <= 'Z' && (t.size() == 1 || !(t[1] >= 'A' && t[1] <= 'Z'));
}
bool has_lower_case(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Verse in regular metre can look full; but it starts each line with a
// capitalised word, where prose carries on in lower case (or is in
// capitals throughout, as a licence's disclaimer).
bool verse_like(const std::vector<line>& block)
{
    bool lower = false;
    for (size_t k = 1; k < block.size(); k++) {
        if (!capitalised_start(block[k]))
            return false;
        lower |= has_lower_case(block[k].text);
    }
    return lower;
}

// A line of a list item's text: under the text of the item, after a line
// the wrapping ended.
bool hangs_under(const line& item, const line& before, const line& l, const evidence& e)
{
    const int marker = list_marker(item);
    return marker && l.indent == item.indent + marker && !list_marker(l) && full(before, l, e, joining_slack(e));
}

bool prose_block(const std::vector<line>& block, const evidence& e)
{
    if (!e.width || block.size() < 2)
        return false;
    size_t filled = 0;
    for (size_t k = 0; k + 1 < block.size(); k++)
        filled += full(block[k], block[k + 1], e, judging_slack(e));
    return filled * 2 >= block.size() - 1 && !(block.size() >= 4 && verse_like(block));
}

// --- Writing -----------------------------------------------------------

// The first byte from k on that put_text has to look at: a hyphen, a byte
// beyond ASCII, and in prose a tab or a space before a space. Sixteen bytes
// to a test; the last test, made on the sixteen bytes before the last one
// (whose next byte decides a pair), leaves out the bytes before k.
bool to_look_at(std::string_view s, size_t k, bool prose)
{
    return s[k] == '-' || uint8_t(s[k]) >= 0x80 ||
           (prose && (s[k] == '\t' || (s[k] == ' ' && k + 1 < s.size() && s[k + 1] == ' ')));
}

size_t next_to_look_at(std::string_view s, size_t k, bool prose)
{
    const size_t n = s.size();
    if (n < 17) {
        while (k < n && !to_look_at(s, k, prose))
            k++;
        return k;
    }
    if (k >= n)
        return n;
    for (size_t from = k; from + 1 < n; from += 16) {  // the bytes before the last
        const size_t at = std::min(from, n - 17);
        const bytes16 v = bytes_at(s.data() + at);
        marks16 found = (v == '-') | (marks16(v) < 0);
        if (prose)
            found |= (v == '\t') | ((v == ' ') & (bytes_at(s.data() + at + 1) == ' '));
        if (const unsigned first = first_marked(found & (INDEX >= int8_t(from - at))); first < 16)
            return at + first;
    }
    return to_look_at(s, n - 1, prose) ? n - 1 : n;
}

// Where the lines go: in the table's bytes.
struct writer {
    encoder& e;
    std::string bytes;

    void operator+=(char ascii) { bytes += ascii; }
    void operator+=(std::string_view ascii) { bytes += ascii; }
};

// Writes s: ASCII as it is, being the same in every table, the rest
// through the encoder; a run of exactly two hyphens becomes an em dash (the
// typewriter's dash, which the reader would otherwise break between its two
// hyphens) where the line has more than dashes; in prose a run of spaces
// and tabs is one space.
void put_text(std::string_view s, bool prose, writer& out)
{
    const bool words = !std::all_of(s.begin(), s.end(), [](char c) { return c == '-' || space(c); });
    const size_t n = s.size();
    size_t run = 0;
    for (size_t k = 0; (k = next_to_look_at(s, k, prose)) < n;) {
        if (uint8_t(s[k]) >= 0x80) {
            out += s.substr(run, k - run);
            run = k;
            while (k < n && uint8_t(s[k]) >= 0x80)
                k++;
            if (const uint8_t byte = table_byte(out.e, s.substr(run, k - run)))
                out += char(byte);
            else
                encode(out.e, s, run, k, out.bytes);
            run = k;
        } else if (s[k] == '-') {
            const bool two = k + 1 < n && s[k + 1] == '-' && (k == 0 || s[k - 1] != '-') &&
                             (k + 2 == n || s[k + 2] != '-');
            if (words && two) {
                out += s.substr(run, k - run);
                encode(out.e, EM_DASH, 0, 3, out.bytes);
                run = k += 2;
            } else {
                k++;
                while (k < n && s[k] == '-')  // a longer run stays as it is
                    k++;
            }
        } else {  // a run of spaces and tabs in prose, from its first space
            while (k > run && s[k - 1] == ' ')
                k--;
            out += s.substr(run, k - run);
            out += ' ';
            while (k < n && space(s[k]))
                k++;
            run = k;
        }
    }
    out += s.substr(run);
}

bool ends_in_dash(std::string_view s)
{
    return (s.size() >= 2 && s.substr(s.size() - 2) == "--") || (s.size() >= 3 && s.substr(s.size() - 3) == EM_DASH);
}

bool starts_with_dash(std::string_view s) { return s.substr(0, 2) == "--" || s.substr(0, 3) == EM_DASH; }

// How two lines of a paragraph meet: a word broken at a hyphen after a
// letter, and a dash at either side, with no space; otherwise one space.
bool joins_tight(std::string_view before, std::string_view after)
{
    const size_t n = before.size();
    const bool broken_word = n >= 2 && before[n - 1] == '-' && before[n - 2] != '-' && letter(before[n - 2]) &&
                             !after.empty() && letter(after[0]);
    return broken_word || ends_in_dash(before) || starts_with_dash(after);
}

// A paragraph: its lines in one, its indentation and runs of spaces gone.
void put_paragraph(const std::vector<line>& block, size_t from, size_t to, writer& out)
{
    for (size_t k = from; k < to; k++) {
        if (k > from && !joins_tight(block[k - 1].text, block[k].text))
            out += ' ';
        put_text(block[k].text, true, out);
    }
    out += '\n';
}

// A line kept as a line: its indentation too, but not a centring one.
void put_line(const line& l, std::string_view raw_indent, const evidence& e, writer& out)
{
    if (!centred(l, e))
        out += raw_indent;
    put_text(l.text, false, out);
    out += '\n';
}

struct block_writer {
    evidence e;
    std::vector<line> lines;
    std::vector<std::string_view> indents;  // each line's own leading white space

    void add(const raw_line& raw, const line& l)
    {
        lines.push_back(l);
        indents.push_back(raw.bytes.substr(0, size_t(l.text.data() - raw.bytes.data())));
    }

    void put(writer& out)
    {
        if (lines.size() == 1) {  // a paragraph of one line
            put_paragraph(lines, 0, 1, out);
        } else if (prose_block(lines, e)) {
            for (size_t from = 0, k = 1; k <= lines.size(); k++)
                if (k == lines.size() || !full(lines[k - 1], lines[k], e, joining_slack(e)) ||
                    starts_anew(lines[k - 1], lines[k], e)) {
                    put_paragraph(lines, from, k, out);
                    from = k;
                }
        } else {
            // lines stay lines; but what the wrapping carried from a list
            // item onto a line hanging under its text joins the item
            for (size_t from = 0, k = 1; k <= lines.size(); k++)
                if (k == lines.size() || !hangs_under(lines[from], lines[k - 1], lines[k], e)) {
                    if (k - from == 1) {
                        put_line(lines[from], indents[from], e, out);
                    } else {
                        out += indents[from];
                        put_paragraph(lines, from, k, out);
                    }
                    from = k;
                }
        }
        lines.clear();
        indents.clear();
    }
};

void keep_lines(std::string_view text, writer& out, const std::function<void(std::string&)>& put)
{
    for_each_line(text, [&](const raw_line& raw) {
        put_text(raw.bytes, false, out);
        out += '\n';
        if (out.bytes.size() >= PIECE)
            put(out.bytes);
    });
    put(out.bytes);
}

}  // namespace

int wrap_width(std::string_view text)
{
    // how many lines of each width, among lines with a neighbour in their
    // block; from at most SAMPLES pieces spread over the text, which for a
    // long book tell the width as well as all of it would
    std::vector<size_t> count(MAX_WIDTH * 4 + 2, 0);
    size_t lines = 0;
    const size_t pieces = std::min(SAMPLES, text.size() / SAMPLE + 1);
    for (size_t piece = 0; piece < pieces; piece++) {
        size_t from = text.size() / pieces * piece, to = std::min(text.size(), from + SAMPLE);
        if (pieces > 1) {  // whole lines: from the line after the piece's first byte
            from = from ? std::min(text.find('\n', from - 1) + 1, text.size()) : 0;
            to = std::min(text.find('\n', to), text.size());
        }
        int previous = -1;  // the columns of the line before, -1 for a blank one
        bool previous_counted = false;
        auto tally = [&](int columns) {
            count[size_t(std::min(columns, int(count.size()) - 1))]++;
            lines++;
        };
        for_each_line(text.substr(from, to > from ? to - from : 0), [&](const raw_line& raw) {
            const line l = measure(raw);
            const bool is_blank = l.text.empty(), was_blank = previous < 0;
            if (!is_blank && !was_blank) {
                if (!previous_counted)
                    tally(previous);
                tally(l.columns);
            }
            previous_counted = !is_blank && !was_blank;
            previous = is_blank ? -1 : l.columns;
        });
    }
    if (!lines)
        return 0;
    size_t within = 0;
    int width = 0;
    while (within * 100 < lines * 95)
        within += count[size_t(width++)];
    width--;
    return width >= MIN_WIDTH && width <= MAX_WIDTH ? width : 0;
}

void unwrap(std::string_view text, unwrap_mode mode, encoder& e, const std::function<void(std::string&)>& put)
{
    writer out{e, {}};
    if (mode == unwrap_mode::keep) {
        keep_lines(text, out, put);
        return;
    }
    block_writer block;
    block.e.width = mode == unwrap_mode::judge ? wrap_width(text) : 0;
    bool blank_due = false;  // one blank line between blocks, however many there were
    for_each_line(text, [&](const raw_line& raw) {
        const line l = measure(raw);
        if (l.text.empty()) {  // a blank line
            if (!block.lines.empty()) {
                block.put(out);
                blank_due = true;
            }
            if (out.bytes.size() >= PIECE)
                put(out.bytes);
            return;
        }
        if (blank_due && block.lines.empty()) {
            out += '\n';
            blank_due = false;
        }
        block.add(raw, l);
        if (block.lines.size() == MAX_BLOCK_LINES) {
            block.put(out);
            put(out.bytes);
        }
    });
    if (!block.lines.empty())
        block.put(out);
    put(out.bytes);
}
