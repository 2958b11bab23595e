// The markers, in the forms they have had over the years:
//   *** START OF THE PROJECT GUTENBERG EBOOK TITLE ***   (and THIS, E-BOOK,
//   ***START OF..., with any case)
//   *END*THE SMALL PRINT! FOR PUBLIC DOMAIN ETEXTS*...  (the oldest books:
//   the text follows the end of the small print)
//   *** END OF THE PROJECT GUTENBERG EBOOK TITLE ***
//   End of the Project Gutenberg EBook of Title / End of Project Gutenberg's
//   Title (a line before the licence, often followed by the *** one)
// A text's own line never starts so, so a marker is a line that does.
#include "text/boilerplate.h"

#include "common/lines.h"

#include <cstring>

namespace {

constexpr size_t NEAR_END = 256 * 1024;

// The line in upper case with its leading asterisks and spaces dropped.
std::string marker_words(std::string_view line)
{
    size_t k = 0;
    while (k < line.size() && (line[k] == '*' || line[k] == ' '))
        k++;
    std::string words(line.substr(k, 80));
    for (char& c : words)
        c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    return words;
}

bool starts(const std::string& s, const char* prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }
bool holds(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool start_marker(std::string_view line)
{
    if (line.empty() || line[0] != '*')
        return false;
    const std::string w = marker_words(line);
    return (starts(w, "START OF") && holds(w, "PROJECT GUTENBERG")) || starts(w, "END*THE SMALL PRINT") ||
           starts(w, "END THE SMALL PRINT");
}

bool end_marker(std::string_view line)
{
    if (line.empty() || (line[0] != '*' && line[0] != 'E' && line[0] != 'e'))
        return false;
    const std::string w = marker_words(line);
    return starts(w, "END OF") && holds(w, "PROJECT GUTENBERG");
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

// The offset of the first line from `from` on that is a marker, and where
// that line ends; npos when there is none before `to`.
template <typename Marker>
std::pair<size_t, size_t> find_marker(std::string_view text, size_t from, size_t to, Marker is_marker)
{
    for (size_t k = from; k < to;) {
        const auto [line, next] = line_at(text, k);
        if (is_marker(line))
            return {k, next - 1};
        k = next;
    }
    return {std::string_view::npos, std::string_view::npos};
}

}  // namespace

book_text cut_boilerplate(std::string_view text)
{
    constexpr size_t NONE = std::string_view::npos;
    // A header is a few hundred lines and a licence some 20 KB: the
    // markers are looked for only near the ends, so that the length of a
    // book costs nothing here.
    const auto [start, start_end] = find_marker(text, 0, std::min(text.size(), NEAR_END), start_marker);
    size_t search = start == NONE ? 0 : start_end;
    if (text.size() - search > NEAR_END) {
        search = text.find('\n', text.size() - NEAR_END);
        search = search == NONE ? text.size() : search + 1;
    }
    const size_t end = find_marker(text, search, text.size(), end_marker).first;
    if (start == NONE && end == NONE)
        return {"", text};

    book_text book;
    const size_t from = start == NONE ? 0 : std::min(start_end + 1, text.size());
    book.body = text.substr(from, (end == NONE ? text.size() : end) - from);
    const std::string_view header = text.substr(0, start == NONE ? 0 : start);
    for (const std::string_view field : {"\nTitle:", "\nAuthor:"}) {
        const size_t at = header.substr(0, field.size() - 1) == field.substr(1) ? 0 : header.find(field);
        if (at != NONE)
            keep_field(header, at ? at + 1 : 0, &book.title_lines);
    }
    return book;
}
