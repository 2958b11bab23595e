// Step 4 of reader-text, the writing: each block's lines as the judging
// (judge.cpp) plans them, joined into paragraphs or kept as lines, in the
// table's bytes, one blank line between blocks and between paragraphs.
#include "text/unwrap.h"

#include "text/encode.h"
#include "text/judge.h"
#include "text/lines.h"
#include "text/words.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t PIECE = 65536;  // how much output is handed on at a time
constexpr const char* EM_DASH = "\xE2\x80\x94";

bool letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? true : uint8_t(c) >= 0x80; }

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
// and tabs is one space. The bytes go straight into room made for them:
// ASCII and the table's own bytes are never more than the line's.
void put_text(std::string_view s, bool prose, writer& out)
{
    const bool words = !std::all_of(s.begin(), s.end(), [](char c) { return c == '-' || space(c); });
    const size_t n = s.size();
    std::string& o = out.bytes;
    size_t at = o.size();  // where the next byte goes
    o.resize(at + n);
    auto copy = [&](size_t from, size_t to) {
        memcpy(o.data() + at, s.data() + from, to - from);
        at += to - from;
    };
    // what the table lacks: the encoder's own forms, which may be longer
    auto encoded = [&](std::string_view utf8, size_t from, size_t to) {
        o.resize(at);
        encode(out.e, utf8, from, to, o);
        at = o.size();
        o.resize(at + n);
    };
    size_t run = 0;
    for (size_t k = 0; (k = next_to_look_at(s, k, prose)) < n;) {
        if (uint8_t(s[k]) >= 0x80) {
            copy(run, k);
            run = k;
            while (k < n && uint8_t(s[k]) >= 0x80)
                k++;
            if (const uint8_t byte = table_byte(out.e, s.substr(run, k - run)))
                o[at++] = char(byte);
            else
                encoded(s, run, k);
            run = k;
        } else if (s[k] == '-') {
            const bool two = k + 1 < n && s[k + 1] == '-' && (k == 0 || s[k - 1] != '-') &&
                             (k + 2 == n || s[k + 2] != '-');
            if (words && two) {
                copy(run, k);
                if (const uint8_t byte = table_byte(out.e, EM_DASH))
                    o[at++] = char(byte);
                else
                    encoded(EM_DASH, 0, 3);
                run = k += 2;
            } else {
                k++;
                while (k < n && s[k] == '-')  // a longer run stays as it is
                    k++;
            }
        } else {  // a run of spaces and tabs in prose, from its first space
            while (k > run && s[k - 1] == ' ')
                k--;
            copy(run, k);
            o[at++] = ' ';
            while (k < n && space(s[k]))
                k++;
            run = k;
        }
    }
    copy(run, n);
    o.resize(at);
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

// A paragraph: its lines from `from` to `to` in one, their indentation and
// runs of spaces gone.
void put_paragraph(const std::vector<line>& block, size_t from, size_t to, writer& out)
{
    for (size_t k = from; k < to; k++) {
        if (k > from && !joins_tight(block[k - 1].text, block[k].text))
            out += ' ';
        put_text(block[k].text, true, out);
    }
    out += '\n';
}

struct block_writer {
    text_evidence e;
    reading r;
    std::vector<line> lines;
    std::vector<std::string_view> indents;  // each line's own leading white space
    std::vector<line_plan> plan;

    void add(const raw_line& raw, const line& l)
    {
        lines.push_back(l);
        indents.push_back(raw.bytes.substr(0, size_t(l.text.data() - raw.bytes.data())));
    }

    // Each run of lines the plan joins, as a paragraph (a prose block's
    // without its indentation) or as a line kept as it is.
    void put(writer& out)
    {
        const bool prose = judge_block(lines, e, r, plan);
        for (size_t from = 0, k = 1; k <= lines.size(); k++) {
            if (k < lines.size() && plan[k].follows == meet::join)
                continue;
            if (from > 0 && plan[from].follows == meet::paragraph)
                out += '\n';
            if (!prose && !plan[from].flush)
                out += indents[from];
            if (prose || k - from > 1)
                put_paragraph(lines, from, k, out);
            else
                put_text(lines[from].text, false, out), out += '\n';
            from = k;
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

void unwrap(std::string_view text, unwrap_mode mode, encoder& e, const std::function<void(std::string&)>& put)
{
    writer out{e, {}};
    if (mode == unwrap_mode::keep) {
        keep_lines(text, out, put);
        return;
    }
    block_writer block;
    if (mode == unwrap_mode::judge)
        block.e = read_evidence(text);
    start_reading(block.r, block.e);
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
    });
    if (!block.lines.empty())
        block.put(out);
    put(out.bytes);
}
