// How a hard-wrapped text shows what its author meant, and the rules that
// read it. Columns count characters, a tab to the next multiple of 8.
//
// - The wrap width W: nearly every line of a wrapped text ends within a
//   few columns of it. A block set narrower (a letter or a quotation,
//   indented, or a page typed shorter) has a width of its own, its longest
//   line, against which its lines are judged when it is not much narrower.
// - A line the wrapping ended is "full": the next line's first word would
//   not have fitted after it. A line with room for that word was ended by
//   its author. Wrappers that balance lines (fmt) stop a little short,
//   hence some slack. Text in a column narrower than half the width, far
//   to the right, was set there by hand, as are the rows of a table.
// - Where wrapping ended a line, the line most often ends inside a sentence
//   and the next goes on in lower case; where verse ends one, it most often
//   ends at a comma or a stop, or short, and the next starts with a capital
//   (by Unicode case, after any opening quote or dash). A block is prose
//   when most of its lines are full and such run-on lines outnumber
//   verse-like ones; verse when the verse-like ones win, or when its lines
//   all start with capitals (one may not, in five or more) and some are not
//   run on, or when they stand under a speaker's name. Where a block shows
//   neither clearly (one to three lines), the blocks before it decide: in
//   a play or a book of poems, verse; in a novel, prose.
// - A table is a block of rows (an entry, then a page number set apart by
//   spaces or dot leaders) or of lines that start with a chapter's numeral.
//   Dot leaders are a run of dots before a page number or the line's end in
//   two lines or more; an ellipsis in prose ("one.... Whom") is prose.
// - In prose a paragraph ends at a line that is not full (unless it ends
//   inside a sentence and the next line goes on in lower case), and before
//   a line that starts anew: a list item (a numbered or bulleted one only
//   after the end of a clause), a centred line, or a line indented deeper
//   than the one before (paragraphs marked by indentation; in a text whose
//   paragraphs hang, a line less indented). A line indented deeper goes on
//   with the paragraph where it hangs under a list item's text, where it
//   starts with a dash, and where lines indented so follow a full line and
//   end, short, before a line back at its indentation (a hanging line).
//   Paragraphs are parted by a blank line; a line kept apart inside
//   one (verse quoted in prose, an address) by none.
// - Everything else stays as lines: verse, tables, lists, addresses,
//   headings, centred lines (which lose their centring indentation, unless
//   their neighbours share it); only an item's text carried onto a hanging
//   line joins the item.
#include "text/judge.h"

#include "common/ascii.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MIN_WIDTH = 30, MAX_WIDTH = 100;  // what a hard-wrapped page can be
constexpr size_t SAMPLES = 64, SAMPLE = 16384;  // what the evidence is read from
constexpr int CONTEXT = 3;  // how many blocks of clear evidence it takes to turn a reading round

// How far short of its width a line may end and still be full: a little
// when judging what a block is, more between the lines of a block found
// to be prose, where a wrapper that balances its lines (fmt) leaves some
// well short.
int judging_slack(int width) { return width / 8; }
int joining_slack(int width) { return width / 5; }

// A block's lines and what they show together.
struct block_facts {
    const std::vector<line>& lines;
    int width;     // what its lines are judged against: W, or its own
    int base;      // its least indentation
    bool leaders;  // two lines or more end in dot leaders
    bool name;     // its first line is a speaker's name
    // what makes it a table
    size_t rows = 0, dotted = 0, deeper = 0, drawn = 0, not_lower = 0;

    // set by hand: a table's row, or dot leaders among others
    bool set(size_t k) const { return (lines[k].entry != 0) | int(lines[k].leaders & leaders); }
};

// The wrapping ended this line: the next word did not fit after it. A line
// longer than any wrapped line was never wrapped.
bool full(const block_facts& b, size_t k, int slack)
{
    const line& l = b.lines[k - 1];
    const int w = b.width;
    // tested all at once: no branch to mispredict
    return int(w != 0) & int(l.columns <= w + w / 8) &
           int(l.columns + 1 + b.lines[k].first_word > w - slack) &
           int(l.columns - l.indent >= w / 2) &  // far to the right, as a letter's closing: set so
           int(!b.set(k - 1));
}

bool digit(char c) { return c >= '0' && c <= '9'; }
bool capital_roman(char c) { return c == 'I' || c == 'V' || c == 'X' || c == 'L' || c == 'C'; }

// The width of a list item's marker and its space: "- ", "* ", "• ",
// "12. ", "3) ", "a) ", "(iv) ", "IV. "; 0 for a line that is no list item.
int list_marker(const line& l)
{
    const std::string_view t = l.text;
    if (t.size() < 3 ||
        (t[0] >= 'a' && t[0] <= 'z' && t.substr(1, 3).find(')') == std::string_view::npos) ||
        (t[0] >= 'A' && t[0] <= 'Z' && t[1] >= 'a' && t[1] <= 'z'))
        return 0;  // a word, as most lines start
    if ((t[0] == '-' || t[0] == '*' || t[0] == '+') && space(t[1]))
        return 2;
    if (t.substr(0, 4) == "\xE2\x80\xA2 ")  // a bullet
        return 2;
    size_t k = t[0] == '(' ? 1 : 0;
    const size_t from = k;
    while (k < t.size() && k - from < 3 && (digit(t[k]) || (t[k] >= 'a' && t[k] <= 'z')))
        k++;
    const bool digits = k > from && std::all_of(t.begin() + long(from), t.begin() + long(k), digit);
    const bool one_letter = k == from + 1 && !digits;
    const bool roman =
        k > from && std::all_of(t.begin() + long(from), t.begin() + long(k),
                                [](char c) { return c == 'i' || c == 'v' || c == 'x'; });
    if (k == from || k + 1 >= t.size() || !space(t[k + 1]))
        return 0;
    if (from == 1 ? t[k] == ')' && (digits || one_letter || roman)
                  : (t[k] == '.' && digits && k <= 2) || (t[k] == ')' && (digits || one_letter)))
        return int(k + 2);
    // a chapter's number in capital Roman numerals: "IV. "
    size_t r = 0;
    while (r < t.size() && r < 6 && capital_roman(t[r]))
        r++;
    return r && r + 1 < t.size() && t[r] == '.' && t[r + 1] == ' ' ? int(r + 2) : 0;
}

bool roman_or_number(std::string_view t, size_t* k)
{
    const size_t from = *k;
    while (*k < t.size() && *k - from < 4 && digit(t[*k]))
        (*k)++;
    if (*k == from)
        while (*k < t.size() && *k - from < 7 && capital_roman(t[*k]))
            (*k)++;
    return *k > from;
}

// Starts with a chapter's numeral: "IV. The", "12. The", "CHAPTER IX--",
// "Chapter 3", "PLATE II.", a word and a numeral that a sentence never
// starts with ("Then I went" does not).
bool numbered(const line& l)
{
    const std::string_view t = l.text;
    if (!digit(t[0]) && (t[0] < 'A' || t[0] > 'Z'))
        return false;
    size_t k = 0;
    if (!roman_or_number(t, &k)) {
        k = 0;
        while (k < t.size() && k < 12 && ascii_letter(t[k]))
            k++;
        if (k < 2 || k >= t.size() || t[0] < 'A' || t[0] > 'Z' || t[k] != ' ')
            return false;
        k++;
        if (!roman_or_number(t, &k))
            return false;
    }
    if (k == t.size())
        return true;
    return t[k] == '.' || t[k] == ':' || t[k] == ')' || t.substr(k, 2) == "--" ||
           t.substr(k, 4) == " \xE2\x80\x94" || t.substr(k, 3) == "\xE2\x80\x94" ||
           t.substr(k, 3) == " --";
}

// Set in the middle of the page: as much room on the left as on the right,
// more than an indented paragraph leaves, and a quarter of the page at least.
bool centred(const line& l, int width)
{
    const int right = width - l.columns;
    return width && l.indent >= 4 && right >= 4 && std::abs(l.indent - right) <= 2 + l.indent / 4 &&
           (l.indent + right) * 4 >= width;
}

// Centred, and not one of lines set at one indentation, which are a block
// set so (an indented quotation whose lines end as far from the right).
bool centred_alone(const block_facts& b, size_t k, int width)
{
    const std::vector<line>& l = b.lines;
    return l[k].indent >= 4 && centred(l[k], width) && (k == 0 || l[k - 1].indent != l[k].indent) &&
           (k + 1 == l.size() || l[k + 1].indent != l[k].indent);
}

// A speaker's name on a line of its own, as plays set it: short, without a
// lower-case letter or a digit ("FIRST WITCH.", "HAMLET:"), or spaced out
// letter by letter ("Ш у й с к и й").
bool speaker_name(const line& l)
{
    const std::string_view t = l.text;
    if (l.columns - l.indent > 32 || t.size() < 2 || l.entry ||
        (t[1] != ' ' && l.opens != opening::capitals) || numbered(l))
        return false;  // most lines: neither in capitals nor spaced out
    UChar32 c[64];
    int32_t n = 0;
    for (int32_t i = 0; i < int32_t(t.size()) && n < 64; n++)
        U8_NEXT(reinterpret_cast<const uint8_t*>(t.data()), i, int32_t(t.size()), c[n]);
    int letters = 0, lower = 0;
    bool spaced = n >= 5;  // a letter, a space, a letter...
    for (int32_t i = 0; i < n; i++) {
        if (c[i] >= '0' && c[i] <= '9')
            return false;
        letters += u_isalpha(c[i]);
        lower += u_islower(c[i]);
        const bool end = i == n - 1 && (c[i] == '.' || c[i] == ':');
        spaced = spaced && (i % 2 ? c[i] == ' ' : u_isalpha(c[i]) || end);
    }
    const UChar32 last = c[n - 1];
    return letters >= 2 && (last == '.' || last == ':' || u_isalpha(last)) &&
           (lower == 0 || (spaced && l.opens == opening::capital));
}

// A numbered or bulleted list item: a numbered one after a line that ends
// a clause ("are met:") or a page number, a dash or asterisk as a bullet
// there or under another such item (elsewhere "(i)", "2." or "- " are words
// the wrapping put first, or a dash).
bool list_item(const line& before, const line& l)
{
    if (!list_marker(l))
        return false;
    const char first = l.text[0], last = before.text.empty() ? '.' : before.text.back();
    return (uint8_t(first) >= 0x80) || strchr(":.;!?)0123456789", last) ||
           ((first == '-' || first == '*' || first == '+') && before.text[0] == first &&
            list_marker(before) == 2);
}

// A line of a list item's text: under the text of the item, after a line
// the wrapping ended.
bool hangs_under_marker(const block_facts& b, size_t item, size_t k)
{
    const int marker = list_marker(b.lines[item]);
    return marker && b.lines[k].indent == b.lines[item].indent + marker &&
           !list_marker(b.lines[k]) && full(b, k, joining_slack(b.width));
}

// Lines from k indented deeper than the line before them, which the
// wrapping ended, themselves ending short and followed by a line back at
// its indentation: the text of that line carried onto hanging lines (a
// list of plates, a paragraph whose other lines hang).
bool hanging_run(const block_facts& b, size_t k)
{
    const std::vector<line>& l = b.lines;
    if (l[k].indent <= l[k - 1].indent || l[k].indent * 2 >= b.width ||
        !full(b, k, joining_slack(b.width)))
        return false;  // set far to the right, as a letter's signature, it hangs from nothing
    size_t end = k;
    while (end + 1 < l.size() && l[end + 1].indent == l[k].indent &&
           full(b, end + 1, joining_slack(b.width)))
        end++;
    return end + 1 == l.size() ||
           (l[end + 1].indent <= l[k - 1].indent && !full(b, end + 1, joining_slack(b.width)));
}

// Whether a line starts a paragraph of its own in prose; how it meets the
// line before if so.
bool starts_anew(const block_facts& b, const text_evidence& e, size_t k, meet* how)
{
    const line &before = b.lines[k - 1], &l = b.lines[k];
    *how = meet::paragraph;
    if (list_item(before, l)) {
        *how = meet::line;
        return true;
    }
    if (centred_alone(b, k, e.width))
        return true;
    // no paragraph starts in lower case inside a sentence, whatever its
    // indentation says (a stray space)
    if (l.opens == opening::lower && before.closes != closing::stop)
        return false;
    if (e.hanging)
        return l.indent < before.indent;
    if (l.indent <= before.indent)
        return false;
    const int marker = list_marker(before);
    const bool dash = l.text[0] == '-' || l.text.substr(0, 3) == "\xE2\x80\x94";
    return !(marker && l.indent == before.indent + marker) &&
           !(dash && l.indent == before.indent + 1) && !hanging_run(b, k);
}

// A line of a box or a table drawn with characters: it starts with one of
// |, + or a box-drawing character (U+2500 to U+257F), and ends with one,
// or its columns are parted by three bars or more.
bool drawn_line(const line& l)
{
    auto drawing = [](std::string_view t, size_t k) {
        return t[k] == '|' || t[k] == '+' ||
               (t.size() - k >= 3 && uint8_t(t[k]) == 0xE2 &&
                (uint8_t(t[k + 1]) == 0x94 || uint8_t(t[k + 1]) == 0x95));
    };
    const std::string_view t = l.text;
    return drawing(t, 0) &&
           (drawing(t, t.size() - 1) || (t.size() >= 3 && drawing(t, t.size() - 3)) ||
            std::count(t.begin(), t.end(), '|') >= 3);
}

bool ends_sentence(const line& l) { return l.closes == closing::stop; }

// A line of a table's entry carried onto a hanging line: the entry has no
// page number yet, and the line, deeper, goes on in lower case or follows
// an entry that ran to the table's width.
bool hangs_in_table(const block_facts& b, size_t item, size_t k, int width)
{
    const line &start = b.lines[item], &before = b.lines[k - 1], &l = b.lines[k];
    if (before.entry || l.indent <= start.indent || (k > item + 1 && l.indent != before.indent))
        return false;
    return l.opens == opening::lower ||
           before.columns + 1 + l.first_word > width - joining_slack(width);
}

// A list's item carried onto a hanging line: it ends inside a phrase,
// the wrapping ended it, and the line under it is deeper; in a list, of
// two items or more at the item's indentation.
bool hangs_in_list(const block_facts& b, size_t item, size_t k)
{
    const line &before = b.lines[k - 1], &l = b.lines[k];
    if (centred_alone(b, k - 1, b.width) || centred_alone(b, k, b.width) ||
        std::count_if(b.lines.begin(), b.lines.end(),
                      [&](const line& x) { return x.indent == b.lines[item].indent; }) < 2)
        return false;
    if (k == item + 1)
        return l.indent > before.indent && before.closes == closing::word &&
               full(b, k, joining_slack(b.width));
    return l.indent == before.indent && full(b, k, joining_slack(b.width));
}

enum class kind { prose, verse, table, lines };

// Lines kept as lines; what may join does.
void plan_lines(const block_facts& b, const text_evidence& e, kind k, std::vector<line_plan>& plan)
{
    int width = b.width;
    if (k == kind::table) {  // the column the entries end in
        width = 0;
        for (const line& l : b.lines)
            width = std::max(width, l.entry ? l.entry : l.columns);
    }
    for (size_t item = 0, j = 0; j < b.lines.size(); j++) {
        bool joins = false;
        if (j > 0 && k != kind::verse)
            joins =
                hangs_under_marker(b, item, j) ||
                (k == kind::table ? hangs_in_table(b, item, j, width) : hangs_in_list(b, item, j));
        plan[j] = {joins ? meet::join : meet::line, centred_alone(b, j, e.width)};
        if (!joins)
            item = j;
    }
}

void plan_prose(const block_facts& b, const text_evidence& e, std::vector<line_plan>& plan)
{
    const std::vector<line>& l = b.lines;
    for (size_t k = 1; k < l.size(); k++) {
        meet how;
        plan[k].flush = true;
        // most lines: a word goes on in lower case on a line the wrapping
        // ended; nothing else can start there
        const bool on = l[k].opens == opening::lower && l[k - 1].closes == closing::word &&
                        ascii_letter(l[k - 1].text.back());
        if (on && full(b, k, joining_slack(b.width)) && !(k == 1 && b.name)) {
            plan[k].follows = meet::join;
            continue;
        }
        if (k == 1 && b.name)  // and the speech under it
            plan[k].follows = meet::line;
        else if (starts_anew(b, e, k, &how))
            plan[k].follows = how;
        else if (full(b, k, joining_slack(b.width)) ||
                 ((l[k - 1].closes == closing::word || l[k - 1].closes == closing::hyphen) &&
                  l[k].opens == opening::lower &&
                  l[k - 1].columns - l[k - 1].indent >= b.width / 2 && !b.set(k - 1)))
            plan[k].follows = meet::join;
        else
            plan[k].follows = ends_sentence(l[k - 1]) ? meet::paragraph : meet::line;
    }
    plan[0].flush = true;
}

// What the block is, from its lines' evidence and, where that is weak, the
// blocks before it.
kind judge_kind(const block_facts& b, const text_evidence& e, reading& r, bool under_name)
{
    const std::vector<line>& l = b.lines;
    const size_t n = l.size();
    size_t numbers = 0;
    // a list of numbered lines starts so, after a heading at most, and
    // none of its lines starts in lower case unless it hangs
    if (b.not_lower >= 2 && b.not_lower + b.deeper >= n && (numbered(l[0]) || numbered(l[1])))
        for (const line& x : l)
            numbers += numbered(x);
    const size_t set = b.rows + (b.dotted >= 2 ? b.dotted : 0);
    if ((set >= 2 && set * 2 >= n) || (numbers >= 2 && numbers + b.deeper >= n) || b.drawn * 2 >= n)
        return kind::table;

    const bool name = b.name;
    const size_t first = name ? 2 : 1;
    int t = 0, filled = 0, run_on = 0, verse_like = 0, capitals = 0;
    const int slack = judging_slack(b.width);
    for (size_t k = first; k < n; k++) {  // counted without branches
        const line &before = l[k - 1], &x = l[k];
        const bool f = full(b, k, slack);
        const bool capital = x.opens == opening::capital, lower = x.opens == opening::lower;
        const bool word = before.closes == closing::word, hyphen = before.closes == closing::hyphen;
        const bool clause = before.closes == closing::clause;
        t++;
        filled += f;
        capitals += capital;
        // where verse starts its lines with capitals, any line that goes on
        // in lower case runs on
        run_on += (f & (word | hyphen) & !capital & (x.opens != opening::capitals)) |
                  (hyphen & lower) | (f & (e.capitals | (!e.verse & clause)) & lower);
        // a full line that ends a sentence before a capital is prose as
        // often as verse
        verse_like += capital & (!f | clause | (before.closes == closing::dash));
    }
    if (t == 0)
        return kind::lines;
    // a note in brackets, as a play's stage direction, is prose
    const bool note = (l[0].text[0] == '[' && l[n - 1].text.back() == ']') ||
                      (l[0].text[0] == '(' && l[n - 1].text.back() == ')');
    const int margin = std::max(2, t / 4);
    const bool verse = (t >= 3 && capitals == t && verse_like * 3 >= t) ||
                       (t >= 4 && capitals + 1 >= t && verse_like * 2 >= t) ||
                       ((name || under_name) && capitals == t) || verse_like >= run_on + margin;
    // in a book of poems, whose verse runs on as well, prose fills its lines
    // and runs on at most of them, or is set wider than the poems
    const bool strict = e.verse && b.width <= e.width;
    const bool prose =
        !verse && (run_on >= verse_like + margin || note) &&
        (strict ? filled * 4 >= t * 3 && (run_on * 3 >= t * 2 || note) : filled * 2 >= t);
    if (verse || prose) {
        r.verse = std::clamp(r.verse + (verse ? 1 : -1), -CONTEXT, CONTEXT);
        return verse ? kind::verse : kind::prose;
    }
    // weak evidence: the blocks before decide; among verse, a line that goes
    // on in lower case is prose where verse starts its lines with capitals
    if (r.verse > 0 && !(e.capitals && run_on > verse_like))
        return kind::verse;
    // lines that fill a narrow block's width by chance, one sentence to a
    // line, are no prose: prose runs on somewhere
    return filled * 2 >= t && (run_on > 0 || b.width * 4 >= e.width * 3) ? kind::prose
                                                                         : kind::lines;
}

}  // namespace

text_evidence read_evidence(std::string_view text)
{
    // how many lines of each width, among lines with a neighbour in their
    // block; from at most SAMPLES pieces spread over the text, which for a
    // long book tell as well as all of it would
    std::vector<size_t> count(MAX_WIDTH * 4 + 2, 0),
        followed_by(MAX_WIDTH * 4 + 2, 0);  // and those not last
    size_t lines = 0, capitals = 0, lower = 0, dips = 0, bumps = 0;
    const size_t pieces = std::min(SAMPLES, text.size() / SAMPLE + 1);
    for (size_t piece = 0; piece < pieces; piece++) {
        size_t from = text.size() / pieces * piece, to = std::min(text.size(), from + SAMPLE);
        if (pieces > 1) {  // whole lines: from the line after the piece's first byte
            from = from ? std::min(text.find('\n', from - 1) + 1, text.size()) : 0;
            to = std::min(text.find('\n', to), text.size());
        }
        int previous = -1,
            indent[2] = {-1, -1};  // the columns of the line before, -1 for a blank one
        bool previous_counted = false;
        auto tally = [&](int columns) {
            count[size_t(std::min(columns, int(count.size()) - 1))]++;
            lines++;
        };
        for_each_line(text.substr(from, to > from ? to - from : 0), [&](const raw_line& raw) {
            const line l = measure(raw, false);
            const bool is_blank = l.text.empty(), was_blank = previous < 0;
            if (!is_blank && !was_blank) {
                if (!previous_counted)
                    tally(previous);
                tally(l.columns);
                followed_by[size_t(std::min(previous, int(count.size()) - 1))]++;
                capitals += l.opens == opening::capital;
                lower += l.opens == opening::lower;
                // a line indented less than both its neighbours, which share
                // an indentation, or more
                if (indent[0] >= 0 && indent[0] == l.indent) {
                    dips += indent[1] < l.indent;
                    bumps += indent[1] > l.indent;
                }
            }
            previous_counted = !is_blank && !was_blank;
            previous = is_blank ? -1 : l.columns;
            indent[0] = is_blank || was_blank ? -1 : indent[1];
            indent[1] = is_blank ? -1 : l.indent;
        });
    }
    text_evidence e;
    if (!lines)
        return e;
    size_t within = 0;
    int width = 0;
    while (within * 100 < lines * 95)
        within += count[size_t(width++)];
    width--;
    e.width = width >= MIN_WIDTH && width <= MAX_WIDTH ? width : 0;
    e.hanging = dips >= 2 && dips > 2 * bumps;
    e.capitals = capitals > lower;
    // lines that a line follows in their block: in prose the wrapping ended
    // nearly all of them within a quarter of W, in a book of poems not
    size_t near = 0, followed = 0;
    for (size_t w = 0; w < followed_by.size(); w++) {
        followed += followed_by[w];
        near += w * 4 >= size_t(width) * 3 ? followed_by[w] : 0;
    }
    e.verse = e.width && (e.capitals || near * 5 < followed * 3);
    return e;
}

void start_reading(reading& r, const text_evidence& e) { r = {e.verse ? 2 : -2, false}; }

bool judge_block(const std::vector<line>& block, const text_evidence& e, reading& r,
                 std::vector<line_plan>& plan)
{
    const size_t n = block.size();
    plan.assign(n, {meet::line, false});
    const bool under_name = r.after_name;
    r.after_name = n == 1 && speaker_name(block[0]);
    if (n == 1) {  // a paragraph of one line; a table's row keeps its spaces
        plan[0].flush = true;
        return !block[0].entry;
    }
    block_facts b{block, e.width, block[0].indent, false, speaker_name(block[0])};
    if (!e.width)  // never wrapped: every line as it is
        return false;
    size_t leaders = 0, at_base = 0;
    int own =
        0;  // its own width: its longest line, or in a long block what 9 lines in 10 keep within
    for (const line& l : block) {  // all the block's counts in one pass
        at_base = l.indent < b.base ? 1 : at_base + (l.indent == b.base);
        b.base = std::min(b.base, l.indent);
        leaders += l.leaders;
        if (l.columns <= MAX_WIDTH)
            own = std::max(own, l.columns);
        if (l.text[0] == '|' || l.text[0] == '+' || uint8_t(l.text[0]) == 0xE2)  // seldom
            b.drawn += drawn_line(l);
        b.rows += l.entry > 0;
        b.dotted += l.leaders & !l.entry;
        b.not_lower += l.opens != opening::lower;
    }
    b.deeper = n - at_base;
    if (n >= 10) {
        int widths[MAX_WIDTH + 1] = {};
        for (const line& l : block)
            widths[std::min(l.columns, MAX_WIDTH)] += l.columns <= MAX_WIDTH;
        for (size_t above = 0; above + size_t(widths[own]) <= n / 10 && own > 0; own--)
            above += size_t(widths[own]);
    }
    b.leaders = leaders >= 2;
    // a block set narrower than the text (a letter, a quotation) is judged
    // by its own width, if not much narrower, or if long enough to show a
    // column of its own; in a book of poems a narrow block is one of them,
    // and one wider than its verse (a play's prose, its stage directions)
    // is judged by its own width too
    if ((n >= 3 && (own > e.width ||
                    (!e.verse && (own * 4 >= e.width * 3 || (n >= 6 && own * 2 >= e.width))))) ||
        (n == 2 && e.verse && own > e.width + e.width / 8))
        b.width = own;
    const kind k = judge_kind(b, e, r, under_name);
    if (k == kind::prose) {
        plan_prose(b, e, plan);
        return true;
    }
    plan_lines(b, e, k, plan);
    return false;
}
