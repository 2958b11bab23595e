// Step 4 of reader-text, the writing: each block's lines as the judging
// (judge.cpp) plans them, joined into paragraphs or kept as lines, in the
// table's bytes, one blank line between blocks and between paragraphs.
#include "text/unwrap.h"

#include "common/ascii.h"
#include "common/words.h"
#include "text/encode.h"
#include "text/judge.h"
#include "text/lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t PIECE = 65536;  // how much output is handed on at a time
constexpr size_t ROOM = 16384;   // how much room is made ahead at a time
// A block of more lines is judged and written in parts: each line held costs
// far more than a short line's own bytes, and no page has so many.
constexpr size_t MAX_BLOCK_LINES = 16384;
constexpr const char* EM_DASH = "\xE2\x80\x94";

bool letter(char c) { return ascii_letter(c) || uint8_t(c) >= 0x80; }

// --- Writing -----------------------------------------------------------

// The bytes put_text has to look at among the sixteen at p, as bits: a
// hyphen, a byte beyond ASCII, and in prose a tab or a space before a
// space (p has a seventeenth byte, which decides the last pair).
unsigned to_look_at(const char* p, bool prose)
{
    const bytes16 v = bytes_at(p);
    marks16 found = (v == '-') | (marks16(v) < 0);
    if (prose)
        found |= (v == '\t') | ((v == ' ') & (bytes_at(p + 1) == ' '));
    return mask_of(found);
}

// Where the lines go: in the table's bytes, written straight into room
// made for them ahead (bytes is longer than what is written, `at`), which
// costs nothing per byte.
struct writer {
    encoder& e;
    std::unique_ptr<char[]> bytes;  // not cleared: only what is written is read
    size_t size = 0;
    size_t at = 0;
    std::string forms;  // the encoder's, before they are written

    // Room for n bytes more at `at` (and a buffer, even for none).
    char* room(size_t n)
    {
        if (!bytes || at + n > size) {
            const size_t more = std::max(at + n + ROOM, size * 2);
            std::unique_ptr<char[]> larger(new char[more]);
            if (at)
                memcpy(larger.get(), bytes.get(), at);
            bytes = std::move(larger);
            size = more;
        }
        return bytes.get() + at;
    }
    void operator+=(char ascii) { *room(1) = ascii, at++; }
    void operator+=(std::string_view ascii)
    {
        memcpy(room(ascii.size()), ascii.data(), ascii.size());
        at += ascii.size();
    }
    // The encoder's own forms of what the table lacks, after the last few
    // bytes written: an accent apart from its letter rewrites the letter.
    void encoded(std::string_view utf8, size_t from, size_t to)
    {
        constexpr size_t LETTER = 16;  // bytes: the longest a letter's form is
        const size_t kept = std::min(at, LETTER);
        forms.assign(bytes.get() + at - kept, kept);
        encode(e, utf8, from, to, forms);
        at -= kept;
        *this += forms;
    }
    // Hands on what is written.
    void hand_on(const std::function<void(std::string_view)>& put)
    {
        put(std::string_view(bytes.get(), at));
        at = 0;
    }
};

// Writes s: ASCII as it is, being the same in every table, the rest
// through the encoder; a run of exactly two hyphens becomes an em dash (the
// typewriter's dash, which the reader would otherwise break between its two
// hyphens) where the line has more than dashes; in prose a run of spaces
// and tabs is one space. Sixteen bytes at a time are copied as they are
// looked at, into room made ahead: ASCII and the table's own bytes are
// never more than the line's, and what follows a byte looked at is written
// again over. The last sixteen bytes are looked at in a copy with NULs
// after them, which are nothing to look at.
void put_text(std::string_view s, bool prose, writer& out)
{
    constexpr size_t BLOCK = 16;
    const char* p = s.data();
    const size_t n = s.size();
    const size_t tail_from = n > BLOCK ? n - BLOCK : 0;
    char tail[3 * BLOCK] = {};
    memcpy(tail, p + tail_from, n - tail_from);
    char* o = out.room(n + BLOCK);
    size_t at = 0;
    auto encoded = [&](std::string_view utf8, size_t from, size_t to) {
        out.at += at;
        out.encoded(utf8, from, to);
        o = out.room(n + BLOCK);
        at = 0;
    };
    size_t run = 0;  // where the bytes written as they are start
    for (size_t k = 0; k < n;) {
        const char* q = k + BLOCK < n ? p + k : tail + (k - tail_from);
        const unsigned look = to_look_at(q, prose);
        memcpy(o + at, q, BLOCK);
        if (!look) {
            const size_t step = std::min(BLOCK, n - k);
            k += step, at += step;
            continue;
        }
        const unsigned first = unsigned(__builtin_ctz(look));
        k += first, at += first;
        if (uint8_t(s[k]) >= 0x80) {
            const size_t from = k;
            while (k < n && uint8_t(s[k]) >= 0x80)
                k++;
            if (const uint8_t byte = table_byte(out.e, s.substr(from, k - from)))
                o[at++] = char(byte);
            else
                encoded(s, from, k);
        } else if (s[k] == '-') {
            const bool two = k + 1 < n && s[k + 1] == '-' && (k == 0 || s[k - 1] != '-') &&
                             (k + 2 == n || s[k + 2] != '-');
            if (two && !std::all_of(p, p + n, [](char c) { return c == '-' || space(c); })) {
                if (const uint8_t byte = table_byte(out.e, EM_DASH))
                    o[at++] = char(byte);
                else
                    encoded(EM_DASH, 0, 3);
                k += 2;
            } else {
                for (; k < n && s[k] == '-'; k++)  // a longer run stays as it is
                    o[at++] = '-';
            }
        } else {  // a run of spaces and tabs in prose, from its first space
            for (; k > run && s[k - 1] == ' '; k--)
                at--;
            o[at++] = ' ';
            while (k < n && space(s[k]))
                k++;
        }
        run = k;
    }
    out.at += at;
}

bool ends_in_dash(std::string_view s)
{
    return (s.size() >= 2 && s.substr(s.size() - 2) == "--") ||
           (s.size() >= 3 && s.substr(s.size() - 3) == EM_DASH);
}

bool starts_with_dash(std::string_view s)
{
    return s.substr(0, 2) == "--" || s.substr(0, 3) == EM_DASH;
}

// How two lines of a paragraph meet: a word broken at a hyphen after a
// letter, and a dash at either side, with no space; otherwise one space.
bool joins_tight(std::string_view before, std::string_view after)
{
    const size_t n = before.size();
    const bool broken_word = n >= 2 && before[n - 1] == '-' && before[n - 2] != '-' &&
                             letter(before[n - 2]) && !after.empty() && letter(after[0]);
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

// A line's own leading white space, as it stands before its text.
std::string_view indentation(const line& l) { return {l.text.data() - l.lead, size_t(l.lead)}; }

struct block_writer {
    text_evidence e;
    reading r;
    bool marked_up = false;  // from markup, whose lines are as meant: a <pre>'s keep their spaces
    std::vector<line> lines;
    std::vector<line_plan> plan;

    // Each run of lines the plan joins, as a paragraph (a prose block's
    // without its indentation) or as a line kept as it is.
    void put(writer& out)
    {
        if (marked_up)
            plan.assign(lines.size(), {meet::line, false});
        const bool prose = !marked_up && judge_block(lines, e, r, plan);
        for (size_t from = 0, k = 1; k <= lines.size(); k++) {
            if (k < lines.size() && plan[k].follows == meet::join)
                continue;
            if (from > 0 && plan[from].follows == meet::paragraph)
                out += '\n';
            if (!prose && !plan[from].flush)
                out += indentation(lines[from]);
            if (prose || k - from > 1)
                put_paragraph(lines, from, k, out);
            else
                put_text(lines[from].text, false, out), out += '\n';
            from = k;
        }
        lines.clear();
    }
};

void keep_lines(std::string_view text, writer& out,
                const std::function<void(std::string_view)>& put)
{
    for_each_line(text, [&](const raw_line& raw) {
        put_text(raw.bytes, false, out);
        out += '\n';
        if (out.at >= PIECE)
            out.hand_on(put);
    });
    out.hand_on(put);
}

}  // namespace

void unwrap(std::string_view text, unwrap_mode mode, encoder& e,
            const std::function<void(std::string_view)>& put)
{
    writer out{e, {}, 0, 0, {}};
    if (mode == unwrap_mode::keep) {
        keep_lines(text, out, put);
        return;
    }
    block_writer block;
    if (mode == unwrap_mode::judge)
        block.e = read_evidence(text);
    block.marked_up = mode == unwrap_mode::paragraphs;
    start_reading(block.r, block.e);
    bool blank_due = false;  // one blank line between blocks, however many there were
    for_each_line(text, [&](const raw_line& raw) {
        const line l = measure(raw);
        if (l.text.empty()) {  // a blank line
            if (!block.lines.empty()) {
                block.put(out);
                blank_due = true;
            }
            if (out.at >= PIECE)
                out.hand_on(put);
            return;
        }
        if (blank_due && block.lines.empty()) {
            out += '\n';
            blank_due = false;
        }
        block.lines.push_back(l);
        if (block.lines.size() == MAX_BLOCK_LINES) {
            block.put(out);
            if (out.at >= PIECE)
                out.hand_on(put);
        }
    });
    if (!block.lines.empty())
        block.put(out);
    out.hand_on(put);
}
