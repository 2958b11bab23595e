// Step 3 of reader-text: where a Project Gutenberg book's text begins and
// ends. The markers, in the forms they have had over the years:
//   *** START OF THE PROJECT GUTENBERG EBOOK TITLE ***   (THIS, E-BOOK,
//   COPYRIGHTED; ***START OF...; a title carried onto a second line)
//   *END*THE SMALL PRINT! FOR PUBLIC DOMAIN ETEXTS*...  (the oldest books,
//   also **END******The small print!**...: the text follows the small print)
//   *** END OF THE PROJECT GUTENBERG EBOOK TITLE ***
//   End of the Project Gutenberg EBook of Title, End of Project Gutenberg's
//   Title, The end of Project Gutenberg Etext of "Title" (a line before the
//   licence, often followed by the *** one)
// A marker is found by its words, whatever the asterisks, spaces, case and
// indentation around them: a line set with asterisks that holds them, or a
// short block of its own that they begin. A line of the story that
// mentions Project Gutenberg is neither.
#include "text/boilerplate.h"

#include "common/ascii.h"
#include "common/lines.h"
#include "common/words.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t NEAR_END = 256 * 1024;
constexpr size_t MARKER_LINE = 200;  // what of a line is looked at

// The words of a line in capitals, one space before each: " END OF THE
// PROJECT GUTENBERG EBOOK". Asterisks, punctuation and spaces only part
// words; a byte beyond ASCII belongs to one.
std::string words_of(std::string_view line)
{
    std::string words;
    bool apart = true;
    for (char c : line.substr(0, MARKER_LINE)) {
        if (ascii_alnum(c) || uint8_t(c) >= 0x80 ||
            (c == '\'' && !apart)) {  // Gutenberg's: one word
            if (apart)
                words += ' ';
            words += ascii_upper(c);
            apart = false;
        } else {
            apart = true;
        }
    }
    return words;
}

bool blank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Where among a line's words one of the phrases begins, and where the word
// after it does; npos for none.
std::pair<size_t, size_t> find_phrase(const std::string& words,
                                      std::initializer_list<const char*> phrases)
{
    std::pair<size_t, size_t> first = {std::string::npos, std::string::npos};
    for (const char* phrase : phrases)
        for (size_t at = words.find(phrase); at != std::string::npos;
             at = words.find(phrase, at + 1)) {
            const size_t after = at + strlen(phrase);
            if (after == words.size() || words[after] == ' ' || words[after] == '\'') {
                first = std::min(first, {at, after});
                break;
            }
        }
    return first;
}

const std::initializer_list<const char*> START = {
    " START OF THE PROJECT GUTENBERG", " START OF THIS PROJECT GUTENBERG",
    " START OF PROJECT GUTENBERG", " START OF THE COPYRIGHTED PROJECT GUTENBERG",
    " END THE SMALL PRINT"};
const std::initializer_list<const char*> END = {
    " END OF THE PROJECT GUTENBERG",     " END OF THIS PROJECT GUTENBERG",
    " END OF PROJECT GUTENBERG",         " END OF THE COPYRIGHTED PROJECT GUTENBERG",
    " THE END OF THE PROJECT GUTENBERG", " THE END OF THIS PROJECT GUTENBERG",
    " THE END OF PROJECT GUTENBERG"};
// What follows "Project Gutenberg" in a marker without asterisks.
const std::initializer_list<const char*> FRAME_WORDS = {
    " EBOOK", " E", " ETEXT", " ETEXTS", " EDITION", " TEXT", " WORK", " RELEASE", " FILE", "'S"};

// Whether the line at k (whose end is at *next) is a marker of the
// phrases: set with asterisks, with the phrases anywhere in it; or a block
// of at most three lines of its own that they begin, followed by a word of
// the frame ("EBook", "Etext", "'s"), which a line of the story mentioning
// Project Gutenberg never is.
bool marker_at(std::string_view text, size_t k, size_t* next, bool after_blank,
               std::initializer_list<const char*> phrases)
{
    const auto [line, after_line] = line_at(text, k);
    *next = after_line;
    const std::string words = words_of(line);
    const auto [at, after] = find_phrase(words, phrases);
    if (at == std::string::npos)
        return false;
    if (line.find('*') != std::string_view::npos)
        return true;
    if (at != 0 || !after_blank || find_phrase(words.substr(after), FRAME_WORDS).first != 0)
        return false;
    constexpr int BLOCK = 3;  // lines
    size_t k_after = after_line;
    for (int n = 1; n < BLOCK && k_after < text.size(); n++) {
        const text_line l = line_at(text, k_after);
        if (blank(l.bytes))
            return true;
        k_after = l.next;
    }
    return k_after >= text.size() || blank(line_at(text, k_after).bytes);
}

// "Title:" or "Author:" and the lines that continue it, indented.
void keep_field(std::string_view header, size_t at, std::string* kept)
{
    std::string field;
    for (size_t k = at; k < header.size();) {
        const auto [line, next] = line_at(header, k);
        if (k != at && (line.empty() || (line[0] != ' ' && line[0] != '\t')))
            break;
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos)
            field += std::string(field.empty() ? "" : " ") + std::string(line.substr(first));
        k = next;
    }
    *kept += field + "\n";
}

// Where from `from` on "tenb" or "l pr" first stands, in any case (the
// middle of "Gutenberg" and of "small print"); to for nowhere. Sixteen
// bytes to a test.
size_t frame_word(std::string_view text, size_t from, size_t to)
{
    const char* p = text.data();
    size_t k = from;
    for (; k + 19 <= to; k += 16) {
        const bytes16 a = bytes_at(p + k) | 0x20, b = bytes_at(p + k + 1) | 0x20,
                      c = bytes_at(p + k + 2) | 0x20, d = bytes_at(p + k + 3) | 0x20;
        const marks16 found = ((a == 't') & (b == 'e') & (c == 'n') & (d == 'b')) |
                              ((a == 'l') & (b == ' ') & (c == 'p') & (d == 'r'));
        if (any_marked(found))
            return k + first_marked(found);
    }
    for (; k + 4 <= to; k++) {
        const char a = char(p[k] | 0x20), b = char(p[k + 1] | 0x20), c = char(p[k + 2] | 0x20),
                   d = char(p[k + 3] | 0x20);
        if ((a == 't' && b == 'e' && c == 'n' && d == 'b') ||
            (a == 'l' && b == ' ' && c == 'p' && d == 'r'))
            return k;
    }
    return to;
}

// The offset of the first line from `from` on that is a marker of the
// phrases, and where the line after it starts; npos when there is none
// before `to`. Every marker holds "Gutenberg" or "small print", in
// capitals or not, and few other lines do: only those are read.
std::pair<size_t, size_t> find_marker(std::string_view text, size_t from, size_t to,
                                      std::initializer_list<const char*> phrases)
{
    for (size_t k = from; k < to;) {
        const size_t hit = frame_word(text, k, to);
        if (hit == to)
            break;
        const size_t start = hit == 0 ? 0 : text.rfind('\n', hit - 1) + 1;  // npos + 1 is 0
        bool after_blank = true;  // whether the line before is blank
        if (start >= 2) {
            const size_t before = text.rfind('\n', start - 2);
            after_blank =
                blank(line_at(text, before == std::string_view::npos ? 0 : before + 1).bytes);
        }
        size_t next;
        if (start >= from && marker_at(text, start, &next, after_blank, phrases))
            return {start, next};
        k = std::max(line_at(text, start).next, k + 1);
    }
    return {std::string_view::npos, std::string_view::npos};
}

// Where the text after a start marker begins: past the line that ends a
// title carried over from the marker's line ("*** START OF ... LONG" and
// "TITLE ***"), and past the signature of the lawyer who wrote the oldest
// small print, where it follows the small print.
size_t after_start(std::string_view text, size_t start, size_t next)
{
    const std::string_view line = line_at(text, start).bytes;
    const size_t first = line.find_first_not_of(" \t");
    const bool opened = first != std::string_view::npos && line.substr(first, 3) == "***";
    if (opened && line.find("***", first + 3) == std::string_view::npos) {
        const auto [second, after] = line_at(text, next);
        return second.size() >= 3 && second.substr(second.size() - 3) == "***" ? after : next;
    }
    if (find_phrase(words_of(line), {" END THE SMALL PRINT"}).first == std::string::npos)
        return next;
    size_t k = next;
    for (text_line l; k < text.size() && blank((l = line_at(text, k)).bytes);)
        k = l.next;
    constexpr int SIGNATURE = 8;  // lines
    for (int n = 0; n < SIGNATURE && k < text.size(); n++) {
        const auto [signed_line, after] = line_at(text, k);
        if (blank(signed_line))
            return next;
        if (words_of(signed_line).find(" KRAMER") != std::string::npos) {
            for (text_line l; k < text.size() && !blank((l = line_at(text, k)).bytes);)
                k = l.next;
            return k;
        }
        k = after;
    }
    return next;
}

// Where "Title:" or "Author:" begins a line of the header; npos for none.
size_t field_at(std::string_view header, std::string_view name)
{
    if (header.substr(0, name.size()) == name)
        return 0;
    for (size_t at = header.find(name); at != std::string_view::npos;
         at = header.find(name, at + 1))
        if (header[at - 1] == '\n')
            return at;
    return std::string_view::npos;
}

}  // namespace

book_text cut_boilerplate(std::string_view text)
{
    constexpr size_t NONE = std::string_view::npos;
    // A header is a few hundred lines and a licence some 20 KB: the
    // markers are looked for only near the ends, so that the length of a
    // book costs nothing here. The end first: the small print that some
    // books have after it ends as the oldest books' header does, and must
    // not be taken for one.
    size_t search = text.size() > NEAR_END ? text.find('\n', text.size() - NEAR_END) : 0;
    search = search == NONE ? text.size() : search + (search > 0);
    size_t end = find_marker(text, search, text.size(), END).first;
    const auto [start, start_next] =
        find_marker(text, 0, std::min({text.size(), NEAR_END, end}), START);
    if (start == NONE && end == NONE)
        return {"", text};

    book_text book;
    const size_t from = start == NONE ? 0 : after_start(text, start, start_next);
    end = end == NONE ? text.size() : std::max(end, from);
    book.body = text.substr(from, end - from);
    const std::string_view header = text.substr(0, start == NONE ? 0 : start);
    for (const std::string_view field : {"Title:", "Author:"})
        if (const size_t at = field_at(header, field); at != NONE)
            keep_field(header, at, &book.title_lines);
    return book;
}
