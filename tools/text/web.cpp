// The browsers' readings that libxml2 and ICU lack: the labels of the
// WHATWG Encoding Standard's tables, and one pass over a page, before
// libxml2 reads it, for what its HTML parser reads otherwise.
#include "text/web.h"

#include "char_tables.h"
#include "common/ascii.h"

#include <algorithm>
#include <iterator>

namespace {

// Every label of windows-1252, and of UTF-16LE and UTF-16BE; and ICU's
// names of UTF-32, which the web has none of.
const char* const WINDOWS_1252[] = {
    "ansi_x3.4-1968", "ascii",           "cp1252",     "cp819",     "csisolatin1",
    "ibm819",         "iso-8859-1",      "iso-ir-100", "iso8859-1", "iso88591",
    "iso_8859-1",     "iso_8859-1:1987", "l1",         "latin1",    "us-ascii",
    "windows-1252",   "x-cp1252"};
const char* const UTF_16[] = {"csunicode", "iso-10646-ucs-2", "ucs-2",
                              "unicode",   "unicodefeff",     "unicodefffe",
                              "utf-16",    "utf-16be",        "utf-16le"};
const char* const UTF_32[] = {"utf-32", "utf-32be", "utf-32le", "ucs-4", "iso-10646-ucs-4"};

bool among(const std::string& label, const char* const* first, const char* const* last)
{
    return std::find_if(first, last, [&](const char* l) { return label == l; }) != last;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A numeric character reference at `at` ("&#" and digits, or "&#x" and hex
// digits, the ";" optional as HTML has it) of 128 to 159: Windows-1252's
// character is appended and the end returned; else 0 (other numbers are
// libxml2's to decode, and 0x81, 0x8D, 0x8F, 0x90 and 0x9D have none).
size_t windows_1252_reference(const std::string& page, size_t at, std::string& out)
{
    size_t k = at + 2;
    const bool hex = k < page.size() && (page[k] == 'x' || page[k] == 'X');
    k += hex;
    const size_t digits = k;
    unsigned long value = 0;
    for (; k < page.size(); k++) {
        const char c = ascii_lower(page[k]);
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                        : -1;
        if (digit < 0)
            break;
        value = std::min(value * (hex ? 16 : 10) + unsigned(digit), 0x110000UL);
    }
    if (k == digits || value < 0x80 || value > 0x9F)
        return 0;
    const char32_t c = table_character(char_table{}, int(value));
    if (!c)
        return 0;
    append_utf8(out, c);
    return k + (k < page.size() && page[k] == ';');
}

// The end of the comment at `at` ("<!--"), where HTML ends it: at once in
// "<!-->" and "<!--->", else after the first "-->" or "--!>", else at the
// page's end (libxml2 looked for "-->" alone, and dropped the text up to
// the next one).
size_t comment_end(const std::string& page, size_t at)
{
    const size_t k = at + 4;
    if (page.compare(k, 1, ">") == 0)
        return k + 1;
    if (page.compare(k, 2, "->") == 0)
        return k + 2;
    for (size_t dashes = page.find("--", k); dashes != std::string::npos;
         dashes = page.find("--", dashes + 1)) {
        if (page.compare(dashes + 2, 1, ">") == 0)
            return dashes + 3;
        if (page.compare(dashes + 2, 2, "!>") == 0)
            return dashes + 4;
    }
    return page.size();
}

// A CDATA section's text, as text: libxml2's HTML parser knows no CDATA,
// and wrote its markers into the book and read the markup inside as tags.
size_t cdata_text(const std::string& page, size_t at, std::string& out)
{
    const size_t from = at + 9, close = std::min(page.find("]]>", from), page.size());
    for (size_t k = from; k < close; k++)
        out += page[k] == '&' ? "&amp;" : page[k] == '<' ? "&lt;" : std::string_view(&page[k], 1);
    return std::min(close + 3, page.size());
}

// The end of the tag at `at` ('<' and a letter, or "</"): past its '>',
// a quoted attribute value passed over whole (it may hold '>').
size_t tag_end(const std::string& page, size_t at)
{
    for (size_t k = at + 1; k < page.size(); k++) {
        if (page[k] == '>')
            return k + 1;
        if (page[k] != '=')
            continue;
        size_t v = k + 1;
        while (v < page.size() && space(page[v]))
            v++;
        if (v < page.size() && (page[v] == '"' || page[v] == '\'')) {
            const size_t close = page.find(page[v], v + 1);
            if (close == std::string::npos)
                return page.size();
            k = close;
        }
    }
    return page.size();
}

// The tag's name, in lower case.
std::string tag_name(const std::string& page, size_t at)
{
    size_t end = at + 1;
    while (end < page.size() && !space(page[end]) && page[end] != '>' && page[end] != '/')
        end++;
    return lower_ascii(std::string_view(page).substr(at + 1, end - at - 1));
}

// Where the text of a script or style that starts at `from` ends: at its
// end tag, as libxml2 ends it ("</" and its name in any case).
size_t raw_text_end(const std::string& page, size_t from, const std::string& name)
{
    for (size_t k = page.find("</", from); k != std::string::npos; k = page.find("</", k + 2))
        if (starts_ignoring_case(std::string_view(page).substr(k + 2), name))
            return k;
    return page.size();
}

// Whether the page holds "<!" that is not its DOCTYPE: a comment, a CDATA
// section or what HTML calls a bogus comment.
bool bogus_or_comment(const std::string& page)
{
    for (size_t k = page.find("<!"); k != std::string::npos; k = page.find("<!", k + 2))
        if (!starts_ignoring_case(std::string_view(page).substr(k + 2), "doctype"))
            return true;
    return false;
}

}  // namespace

std::string encoding_of_label(const std::string& label)
{
    if (among(label, std::begin(WINDOWS_1252), std::end(WINDOWS_1252)))
        return "windows-1252";
    if (among(label, std::begin(UTF_16), std::end(UTF_16)))
        return "UTF-8";
    if (among(label, std::begin(UTF_32), std::end(UTF_32)))
        return "";
    return label;
}

void as_browsers_read(std::string& page)
{
    if (page.find("&#") == std::string::npos && !bogus_or_comment(page))
        return;
    std::string out;
    out.reserve(page.size());
    for (size_t k = 0; k < page.size();) {
        const size_t next = page.find_first_of("<&", k);
        out.append(page, k, std::min(next, page.size()) - k);
        if (next == std::string::npos)
            break;
        k = next;
        if (page[k] == '&') {
            const size_t end =
                page.compare(k, 2, "&#") == 0 ? windows_1252_reference(page, k, out) : 0;
            if (end) {
                k = end;
            } else {
                out += '&';
                k++;
            }
            continue;
        }
        if (page.compare(k, 4, "<!--") == 0) {
            k = comment_end(page, k);  // the comment goes, as libxml2 would drop it
            continue;
        }
        if (page.compare(k, 9, "<![CDATA[") == 0) {
            k = cdata_text(page, k, out);
            continue;
        }
        // "<!" that opens neither a comment nor a DOCTYPE is a bogus comment
        // to HTML, ended by the next ">": Word's <![if !supportFootnotes]>
        // and <![endif]>, around what browsers show, which libxml2 wrote
        // into the book
        if (page.compare(k, 2, "<!") == 0 &&
            !starts_ignoring_case(std::string_view(page).substr(k + 2), "doctype")) {
            k = std::min(page.find('>', k), page.size() - 1) + 1;
            continue;
        }
        // a tag, a DOCTYPE or the markup that starts with "<?", as it is
        const char after = k + 1 < page.size() ? page[k + 1] : '\0';
        if (!ascii_letter(after) && after != '/' && after != '!' && after != '?') {
            out += '<';
            k++;
            continue;
        }
        const size_t end = ascii_letter(after) || after == '/'
                               ? tag_end(page, k)
                               : std::min(page.find('>', k), page.size() - 1) + 1;
        const std::string name = ascii_letter(after) ? tag_name(page, k) : "";
        out.append(page, k, end - k);
        k = end;
        if ((name == "script" || name == "style") && page[end - 2] != '/') {
            const size_t text_end = raw_text_end(page, k, name);
            out.append(page, k, text_end - k);
            k = text_end;
        }
    }
    page.swap(out);
}
