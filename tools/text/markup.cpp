// HTML through libxml2's HTML parser, which takes the tag soup of real
// books, knows HTML's named entities (which an XML parser would reject in
// XHTML without its DTD) and decodes every character reference. EPUB
// through minizip, read from memory: it needs only the zlib libxml2 loads
// anyway, where libzip's libcrypto, bzip2 and lzma cost every run at
// start-up. Its container and package through libxml2's XML parser.
// Neither ever touches the network.
#include "text/markup.h"

#include "common/ascii.h"
#include "common/fail.h"
#include "common/utf8.h"
#include "text/input.h"
#include "text/web.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

bool named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && !xmlStrcasecmp(node->name, BAD_CAST name);
}

std::string attribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string s = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return s;
}

// The next node in document order, into elements only: an entity
// reference's children are its declaration's, whose parent is the DTD.
const xmlNode* next_node(const xmlNode* node)
{
    if (node->children && node->type == XML_ELEMENT_NODE)
        return node->children;
    while (node && !node->next)
        node = node->parent;
    return node ? node->next : nullptr;
}

// libxml2 writes nothing on stderr, whatever it meets: what cannot be read
// is this tool's own message.
void say_nothing(void*, const char*, ...) {}

void silence_libxml()
{
    xmlSetGenericErrorFunc(nullptr, say_nothing);
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
}

// An href (of the package, or of a chapter's link) relative to the folder
// base_dir, as a path in the zip: %XX decoded, a fragment dropped, "." and
// ".." resolved.
std::string resolve(const std::string& base_dir, const std::string& href)
{
    std::string decoded;
    for (size_t k = 0; k < href.size() && href[k] != '#'; k++) {
        if (href[k] == '%' && k + 2 < href.size() && isxdigit(uint8_t(href[k + 1])) &&
            isxdigit(uint8_t(href[k + 2]))) {
            decoded += char(std::stoi(href.substr(k + 1, 2), nullptr, 16));
            k += 2;
        } else {
            decoded += href[k];
        }
    }
    std::vector<std::string> parts;
    const std::string path = decoded[0] == '/' ? decoded.substr(1) : base_dir + decoded;
    for (size_t k = 0; k <= path.size();) {
        size_t end = path.find('/', k);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(k, end - k);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        k = end + 1;
    }
    std::string joined;
    for (const std::string& p : parts)
        joined += (joined.empty() ? "" : "/") + p;
    return joined;
}

// --- HTML to lines ------------------------------------------------------

// How an element parts the text: a paragraph and a heading by a blank line
// before and after, as a browser sets them apart by a margin (a list or a
// table as a whole too, unless it stands in a list's item); a line (a list
// item, a table's row) by a line end; a block of no kind of its own (a
// div, a section) by a line end, until it holds a block or a line break,
// which make it a paragraph: a stanza, a group of a poem's lines. A cell's
// text is set apart from its row's by a space.
enum class kind {
    inline_element,
    block,
    paragraph,
    list,
    line,
    heading,
    line_break,
    skipped,
    cell
};

kind kind_of(const xmlChar* element)
{
    static const char* const blocks[] = {"article", "aside", "body",   "center", "div", "fieldset",
                                         "footer",  "form",  "header", "main",   "nav", "section"};
    static const char* const paragraphs[] = {"address", "blockquote", "figure", "hr",
                                             "p",       "pre",        "table"};
    static const char* const lists[] = {"dl", "ol", "ul"};
    static const char* const lines[] = {"caption", "dd",    "dt",    "figcaption", "li",
                                        "tbody",   "tfoot", "thead", "tr"};
    static const char* const skipped[] = {"head", "script", "style", "template", "noscript"};
    const char* name = reinterpret_cast<const char*>(element);
    if (ascii_lower(name[0]) == 'h' && name[1] >= '1' && name[1] <= '6' && !name[2])
        return kind::heading;
    if (same_ignoring_case(name, "br"))
        return kind::line_break;
    if (same_ignoring_case(name, "td") || same_ignoring_case(name, "th"))
        return kind::cell;
    const auto among = [&](const auto& names) {
        for (const char* n : names)
            if (same_ignoring_case(name, n))
                return true;
        return false;
    };
    return among(skipped)      ? kind::skipped
           : among(blocks)     ? kind::block
           : among(paragraphs) ? kind::paragraph
           : among(lists)      ? kind::list
           : among(lines)      ? kind::line
                               : kind::inline_element;
}

// The text as it is collected: HTML's own white-space rule (every run is
// one space, none at a line's start or end), except inside <pre>.
struct collector {
    std::string out;
    bool space = false;       // a space is due before the next character
    bool pre_starts = false;  // a <pre> has started, and none of its text yet
    char closing = 0;         // a bracket to drop if the text goes on with it
    size_t written = 0;       // the characters written, other than white space
    size_t picture = 0;       // that count after the last picture, plus 1; 0 before any
    // The marks of the links to a note (a link to an anchor, in a few
    // characters), by their own anchors, each as "document#id".
    std::unordered_map<std::string, std::string> marks;

    bool at_line_start() const { return out.empty() || out.back() == '\n'; }
    bool after_picture() const { return picture == written + 1; }
    void end_line()
    {
        space = false;
        if (!at_line_start())
            out += '\n';
    }
    // A blank line, as around a paragraph; none at the very start.
    void blank_line()
    {
        end_line();
        if (!out.empty() && !(out.size() >= 2 && out[out.size() - 2] == '\n'))
            out += '\n';
    }
    // The text, ending in one line end: no blank line after the last
    // paragraph.
    std::string&& lines()
    {
        end_line();
        while (out.size() >= 2 && out[out.size() - 2] == '\n')
            out.pop_back();
        return std::move(out);
    }
    void text(std::string_view s, bool pre)
    {
        for (size_t k = 0; k < s.size(); k++) {
            const char c = s[k];
            if (c == '\0')
                continue;
            // a line end just after <pre> is not its text's, as HTML has it
            if (pre_starts && pre &&
                (c == '\n' || (c == '\r' && k + 1 < s.size() && s[k + 1] == '\n'))) {
                pre_starts = c == '\r';
                continue;
            }
            pre_starts = false;
            const bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
            if (closing && !white) {
                const bool dropped = c == closing;
                closing = 0;
                if (dropped)
                    continue;
            }
            written += !white;
            if (pre) {
                if (c != '\r' || k + 1 == s.size() || s[k + 1] != '\n')
                    out += c == '\r' ? '\n' : c;
            } else if (white) {
                space = !at_line_start();
            } else {
                if (space)
                    out += ' ';
                space = false;
                out += c;
            }
        }
    }
    // Takes the text from `from` to `to` back out, and of the line ends that
    // then meet, what would make more than a blank line (or any at the very
    // start); how many bytes went.
    size_t take_out(size_t from, size_t to)
    {
        out.erase(from, to - from);
        size_t before = 0, after = 0;
        while (before < from && out[from - 1 - before] == '\n')
            before++;
        while (from + after < out.size() && out[from + after] == '\n')
            after++;
        const size_t most = before == from ? 0 : 2;
        const size_t extra = before + after > most ? std::min(after, before + after - most) : 0;
        out.erase(from, extra);
        return to - from + extra;
    }
};

struct open_element {
    kind k;
    bool pre;        // a <pre>
    bool item;       // a list's item: <li>, <dt>, <dd>
    bool paragraph;  // set apart by blank lines
    size_t start;    // where its text starts in the collector's
};

// A link whose text is read: what it leads to and is, and where its text
// is, which is taken back out when the link is only the HTML edition's way
// round the book.
struct link_reading {
    bool open = false;
    size_t depth = 0;                  // its place among the open elements
    std::string target;                // "document#id" for a link to an anchor
    std::vector<std::string> anchors;  // its own id and name, as "document#id"
    bool to_picture = false;           // to a picture's file
    bool after_picture = false;        // right after one, no text between
    size_t from = 0, to = 0;           // where its text is
    bool space = false;                // the collector's due space at its start
    size_t written = 0;                // the collector's count at its end
};

// The parser's events as the text: each element's kind decides its line
// breaks on the way in and out. Read as events, no tree is built: the
// memory is the text's and a few bytes for each open element.
struct html_reader {
    collector& c;
    htmlParserCtxtPtr parser;
    std::string document;  // its path in the EPUB ("" for an HTML file), for its links
    std::vector<open_element> open;
    std::vector<size_t> blocks;  // the open elements that part the text, innermost last
    int skipped = 0;             // open elements whose text is dropped
    int pre = 0;                 // open <pre> elements
    int items = 0;               // open list items
    bool too_deep = false;
    link_reading link;          // the open one
    link_reading picture_link;  // the last to a picture's file, while no text follows it
};

// Nested deeper than this, a document is refused: libxml2 looks through
// every open element for each end tag that closes none.
constexpr size_t MAX_DEPTH = 1024;

// The places kept in the collector's text, once bytes from `at` on have
// been put in (delta) or taken out (-delta): the open blocks' starts (the
// innermost last, the only ones that can lie beyond), and the links'.
void shift(html_reader& r, size_t at, ptrdiff_t delta)
{
    const auto moved = [&](size_t& place) {
        if (place >= at)
            place =
                delta < 0 && place - at < size_t(-delta) ? at : size_t(ptrdiff_t(place) + delta);
    };
    for (size_t k = r.blocks.size(); k > 0 && r.open[r.blocks[k - 1]].start >= at; k--)
        moved(r.open[r.blocks[k - 1]].start);
    for (link_reading* l : {&r.link, &r.picture_link}) {
        moved(l->from);
        moved(l->to);
    }
}

// The innermost open block of no kind of its own holds a block or a line
// break: it is a paragraph, and its text so far goes after a blank line.
void make_paragraph(html_reader& r)
{
    if (r.blocks.empty())
        return;
    open_element& e = r.open[r.blocks.back()];
    if (e.k != kind::block || e.paragraph)
        return;
    e.paragraph = true;
    collector& c = r.c;
    if (e.start >= c.out.size()) {
        c.blank_line();
        return;
    }
    // its start is a line's (after a line end, or the text's very start)
    if (e.start > 0 && !(e.start >= 2 && c.out[e.start - 2] == '\n')) {
        const size_t at = e.start;
        c.out.insert(at, 1, '\n');
        shift(r, at, 1);
        e.start = at + 1;
    }
}

std::string attribute_of(const xmlChar** attributes, const char* name)
{
    for (const xmlChar** a = attributes; a && a[0]; a += 2)
        if (same_ignoring_case(reinterpret_cast<const char*>(a[0]), name))
            return a[1] ? reinterpret_cast<const char*>(a[1]) : "";
    return "";
}

// Whether an href names a picture's file, by its extension.
bool picture_file(const std::string& href)
{
    const std::string path = lower_ascii(href.substr(0, href.find_first_of("?#")));
    for (const char* ending :
         {".jpg", ".jpeg", ".png", ".gif", ".svg", ".webp", ".bmp", ".tif", ".tiff"})
        if (path.size() > strlen(ending) && path.ends_with(ending))
            return true;
    return false;
}

void link_starts(html_reader& r, const xmlChar** attributes)
{
    link_reading& l = r.link;
    const std::string href = attribute_of(attributes, "href");
    l = {};
    l.open = true;
    l.depth = r.open.size() - 1;
    l.from = r.c.out.size();
    l.space = r.c.space;
    l.to_picture = picture_file(href);
    l.after_picture = r.c.after_picture();
    const size_t hash = href.find('#');
    if (hash == std::string::npos || hash + 1 == href.size())
        return;
    const std::string folder = r.document.substr(0, r.document.rfind('/') + 1);
    l.target = (hash == 0 ? r.document : resolve(folder, href.substr(0, hash))) + href.substr(hash);
    for (const char* anchor : {"id", "name"})
        if (const std::string a = attribute_of(attributes, anchor); !a.empty())
            l.anchors.push_back(r.document + "#" + a);
}

// A link's text without its spaces and brackets: how a note's mark is
// compared, "[1]" being "1".
std::string bare(std::string_view text)
{
    std::string s;
    for (char c : text)
        if (!strchr(" ()[]{}", c))
            s += c;
    return s;
}

// Whether a link's bare text is a note's mark: a few characters, numbers,
// letters or signs ("12", "a", "*", "†").
bool mark(const std::string& bare_text)
{
    size_t characters = 0;
    for (char c : bare_text)
        characters += (uint8_t(c) & 0xC0) != 0x80;
    return characters > 0 && characters <= 4;
}

// A link's text taken out, and an opening bracket just before it, whose
// closing one is then dropped after it.
void take_out_link(html_reader& r, const link_reading& l)
{
    collector& c = r.c;
    if (l.from > l.to || l.to > c.out.size())
        return;
    const bool last = l.to == c.out.size();
    shift(r, l.from, -ptrdiff_t(c.take_out(l.from, l.to)));
    if (!last)
        return;
    c.space = l.space;
    size_t end = c.out.size();
    while (end > 0 && c.out[end - 1] == ' ')
        end--;
    if (end > 0 && (c.out[end - 1] == '(' || c.out[end - 1] == '[')) {
        c.closing = c.out[end - 1] == '(' ? ')' : ']';
        end--;
        while (end > 0 && c.out[end - 1] == ' ')
            end--;
        c.out.resize(end);
        c.space = !c.at_line_start();
    }
}

// Its text goes where it is the HTML edition's and not the book's: a link
// to a picture's file beside the picture, with no text between ("Enlarge",
// after it here, before it at the picture), and a link back to the link
// that leads to a note, whose text is not that link's mark ("return",
// "↩"): a label that repeats the mark ("[1]") is the note's own, and stays.
void link_ends(html_reader& r)
{
    link_reading& l = r.link;
    collector& c = r.c;
    l.open = false;
    l.to = c.out.size();
    l.written = c.written;
    bool furniture = l.to_picture && l.after_picture;
    if (!l.target.empty()) {
        const std::string text = bare(std::string_view(c.out).substr(l.from));
        if (const auto m = c.marks.find(l.target); m != c.marks.end())
            furniture |= text != m->second;
        if (mark(text))
            for (const std::string& anchor : l.anchors)
                c.marks.emplace(anchor, text);
    }
    if (furniture)
        take_out_link(r, l);
    else if (l.to_picture)
        r.picture_link = l;
}

// A picture: the link to its file just before it, with no text between,
// goes.
void picture_starts(html_reader& r)
{
    collector& c = r.c;
    if (r.picture_link.to_picture && r.picture_link.written == c.written)
        take_out_link(r, r.picture_link);
    r.picture_link = {};
    c.picture = c.written + 1;
}

void element_starts(void* context, const xmlChar* name, const xmlChar** attributes)
{
    html_reader& r = *static_cast<html_reader*>(context);
    kind k = kind_of(name);
    const char* n = reinterpret_cast<const char*>(name);
    const bool is_pre = same_ignoring_case(n, "pre");
    const bool item =
        same_ignoring_case(n, "li") || same_ignoring_case(n, "dt") || same_ignoring_case(n, "dd");
    if (k == kind::list && r.items)  // a list inside a list's item goes on with the list
        k = kind::line;
    const bool paragraph = k == kind::paragraph || k == kind::list || k == kind::heading;
    r.open.push_back({k, is_pre, item, paragraph, 0});
    if (r.open.size() > MAX_DEPTH && !r.too_deep) {
        r.too_deep = true;
        xmlStopParser(r.parser);
    }
    if (r.skipped) {
        r.skipped += k == kind::skipped;
        return;
    }
    collector& c = r.c;
    switch (k) {
        case kind::skipped: r.skipped++; return;
        case kind::line_break:
            make_paragraph(r);
            c.out += '\n', c.space = false;
            return;
        case kind::cell: c.space = !c.at_line_start(); return;
        case kind::inline_element: break;
        default:
            make_paragraph(r);
            if (paragraph)
                c.blank_line();
            else
                c.end_line();
            r.open.back().start = c.out.size();
            r.blocks.push_back(r.open.size() - 1);
            break;
    }
    r.pre += is_pre;
    r.items += item;
    c.pre_starts |= is_pre;
    if (same_ignoring_case(n, "img"))
        picture_starts(r);
    else if (same_ignoring_case(n, "a") && !r.link.open)
        link_starts(r, attributes);
}

void element_ends(void* context, const xmlChar*)
{
    html_reader& r = *static_cast<html_reader*>(context);
    if (r.open.empty())
        return;
    const open_element e = r.open.back();
    r.open.pop_back();
    if (e.k == kind::skipped) {
        r.skipped--;
        return;
    }
    if (r.skipped || e.k == kind::line_break || e.k == kind::cell)
        return;
    r.pre -= e.pre;
    r.items -= e.item;
    if (r.link.open && r.link.depth == r.open.size())
        link_ends(r);
    if (e.k == kind::inline_element)
        return;
    r.blocks.pop_back();
    if (e.paragraph)
        r.c.blank_line();
    else
        r.c.end_line();
}

void characters(void* context, const xmlChar* text, int length)
{
    html_reader& r = *static_cast<html_reader*>(context);
    if (!r.skipped)
        r.c.text(std::string_view(reinterpret_cast<const char*>(text), size_t(length)), r.pre > 0);
}

// The encoding a document declares: a byte-order mark, else a charset (of
// a meta element) or an XML declaration's encoding in its first 1024
// bytes, read as browsers read its label; "" for none, or for one ICU does
// not know. XHTML is XML, whose declaration and mark alone decide: a meta
// element there is often a stale one, left from a conversion.
std::string declared_encoding(std::string_view document, bool xhtml)
{
    size_t mark;
    if (const char* marked = marked_encoding(document, &mark))
        return marked;
    const std::string head = lower_ascii(document.substr(0, 1024));
    for (const char* key : {"charset", "encoding"}) {
        size_t k = head.find(key);
        if (k == std::string::npos || (key[0] == 'e' && head.rfind("<?xml", 0) != 0) ||
            (key[0] == 'c' && xhtml))
            continue;
        k += strlen(key);
        while (k < head.size() && strchr(" \t\n\r=\"'", head[k]))
            k++;
        size_t end = k;
        while (end < head.size() && (isalnum(uint8_t(head[end])) || strchr("-_.:", head[end])))
            end++;
        const std::string name = encoding_of_label(head.substr(k, end - k));
        if (!name.empty() && known_encoding(name.c_str()))
            return name;
    }
    return "";
}

// The DOCTYPE's internal subset, which the HTML parser would show as text:
// its declarations go. Quoted strings and comments inside it are passed
// over whole, for they may hold "]" or ">".
void drop_internal_subset(std::string& document)
{
    const size_t doctype = lower_ascii(document.substr(0, 4096)).find("<!doctype");
    if (doctype == std::string::npos)
        return;
    size_t k = doctype + 9;
    char quote = 0;
    for (; k < document.size() && (quote || (document[k] != '[' && document[k] != '>')); k++)
        if (quote ? document[k] == quote : document[k] == '"' || document[k] == '\'')
            quote = quote ? 0 : document[k];
    if (k == document.size() || document[k] != '[')
        return;
    const size_t open = k;
    for (k++; k < document.size() && (quote || document[k] != ']'); k++) {
        if (!quote && document.compare(k, 4, "<!--") == 0) {
            const size_t end = document.find("-->", k + 4);
            k = end == std::string::npos ? document.size() - 1 : end + 2;
        } else if (quote ? document[k] == quote : document[k] == '"' || document[k] == '\'') {
            quote = quote ? 0 : document[k];
        }
    }
    document.erase(open, std::min(k + 1, document.size()) - open);
}

}  // namespace

bool looks_like_html(std::string_view bytes)
{
    size_t k = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (k < bytes.size() &&
           (bytes[k] == ' ' || bytes[k] == '\n' || bytes[k] == '\r' || bytes[k] == '\t'))
        k++;
    const std::string_view rest = bytes.substr(k);
    return starts_ignoring_case(rest, "<!doctype html") || starts_ignoring_case(rest, "<html");
}

// The text of one HTML document in c, XHTML where xhtml says so. An
// encoding the document declares itself is taken; otherwise UTF-8 when its bytes are UTF-8 (a stray
// bad byte or two among them too), else the given one, else Windows-1252. ICU converts it
// (libxml2's own converters give up at a byte the encoding leaves undefined, or go on in Latin-1
// after a bad UTF-8 byte); what it cannot convert is U+FFFD, which ends as "?".
void html_into(std::string_view document, const std::string& name, const std::string& path,
               const char* encoding, bool xhtml, collector& c)
{
    std::string from = declared_encoding(document, xhtml);
    if (from.empty())
        from = valid_utf8(document) || mostly_utf8(document) ? "UTF-8"
               : encoding                                    ? encoding
                                                             : "windows-1252";
    const bool as_it_is = (same_ignoring_case(from, "utf-8") || same_ignoring_case(from, "utf8")) &&
                          valid_utf8(document);
    std::string utf8 = as_it_is ? std::string(document) : to_utf8(document, from.c_str(), name);
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
        utf8.erase(0, 3);
    drop_internal_subset(utf8);
    as_browsers_read(utf8);
    if (utf8.size() > size_t(INT_MAX))
        fail("%s: an HTML document of more than %d bytes, which cannot be read", name.c_str(),
             INT_MAX);

    silence_libxml();
    htmlParserCtxtPtr parser = htmlCreateMemoryParserCtxt(utf8.data(), int(utf8.size()));
    if (!parser)
        fail("%s: cannot read it as HTML", name.c_str());
    html_reader reader{c, parser, path, {}, {}, 0, 0, 0, false, {}, {}};
    htmlSAXHandler events = {};
    events.startElement = element_starts;
    events.endElement = element_ends;
    events.characters = characters;
    events.cdataBlock = characters;
    events.ignorableWhitespace = [](void*, const xmlChar*, int) {
    };  // as libxml2's own tree has none
    *parser->sax = events;
    parser->userData = &reader;
    htmlCtxtUseOptions(parser, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                   HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED | HTML_PARSE_IGNORE_ENC);
    xmlSwitchEncoding(parser, XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(parser);
    htmlFreeParserCtxt(parser);
    if (reader.too_deep)
        fail("%s: HTML nested more than %zu elements deep, which cannot be read", name.c_str(),
             MAX_DEPTH);
    c.end_line();
}

std::string html_text(std::string_view document, const std::string& name, const char* encoding)
{
    collector c;
    const std::string lower = lower_ascii(name);
    html_into(document, name, "", encoding, lower.size() > 6 && lower.ends_with(".xhtml"), c);
    return c.lines();
}

// --- EPUB ---------------------------------------------------------------

namespace {

// The zip as minizip reads it: from the bytes in memory, through its file
// callbacks, never past their end.
struct memory {
    std::string_view bytes;
    ZPOS64_T at = 0;
};

unzFile open_zip(memory* m)
{
    zlib_filefunc64_def io = {};
    io.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf { return opaque; };
    io.zread_file = [](voidpf, voidpf stream, void* buf, uLong size) -> uLong {
        auto* z = static_cast<memory*>(stream);
        const size_t n = size_t(std::min<ZPOS64_T>(size, z->bytes.size() - z->at));
        memcpy(buf, z->bytes.data() + z->at, n);
        z->at += n;
        return n;
    };
    io.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
    io.ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T {
        return static_cast<memory*>(stream)->at;
    };
    io.zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
        auto* z = static_cast<memory*>(stream);
        const ZPOS64_T size = z->bytes.size();
        const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                              : origin == ZLIB_FILEFUNC_SEEK_CUR ? z->at
                                                                 : size;
        if (offset > size - base)
            return -1;
        z->at = base + offset;
        return 0;
    };
    io.zclose_file = [](voidpf, voidpf) { return 0; };
    io.zerror_file = [](voidpf, voidpf) { return 0; };
    io.opaque = m;
    return unzOpen2_64(m, &io);
}

struct archive {
    memory in;
    unzFile zip = nullptr;
    std::string name;
    // The most a member may hold, checked before it is read: the size it
    // states is the zip's own word, and a forged one must not make a run
    // read gigabytes. The larger of 64 MiB and 64 times the zip, far beyond
    // any chapter; never beyond the int length libxml2 takes.
    ZPOS64_T most = 0;
    // What the members read may hold together, from the same bound: a
    // spine may name one member many times.
    ZPOS64_T left = 0;
    // Every member's place, in the zip's order, and the first of each name:
    // read once, as unzLocateFile reads the whole directory for each name,
    // which a book of many chapters pays for squared.
    std::vector<std::pair<std::string, unz64_file_pos>> members;
    std::unordered_map<std::string_view, size_t> by_name;
    std::unordered_map<std::string, size_t> by_lower_name;  // the first of each name in any case
};

void index_members(archive& a)
{
    for (int at = unzGoToFirstFile(a.zip); at == UNZ_OK; at = unzGoToNextFile(a.zip)) {
        unz_file_info64 info;
        unz64_file_pos place;
        if (unzGetCurrentFileInfo64(a.zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(a.zip, &place) != UNZ_OK)
            break;
        std::string path(info.size_filename, '\0');
        unzGetCurrentFileInfo64(a.zip, nullptr, path.data(), uLong(path.size()), nullptr, 0,
                                nullptr, 0);
        a.members.emplace_back(std::move(path), place);
    }
    for (size_t k = 0; k < a.members.size(); k++) {
        a.by_name.emplace(a.members[k].first, k);
        a.by_lower_name.emplace(lower_ascii(a.members[k].first), k);
    }
}

// A member of the zip, or false when it holds none of that name: the name
// as it is, else in any case.
bool member(archive& a, const std::string& path, std::string* bytes)
{
    const unz64_file_pos* place = nullptr;
    if (const auto found = a.by_name.find(path); found != a.by_name.end())
        place = &a.members[found->second].second;
    else if (const auto lower = a.by_lower_name.find(lower_ascii(path));
             lower != a.by_lower_name.end())
        place = &a.members[lower->second].second;
    unz_file_info64 info;
    if (!place || unzGoToFilePos64(a.zip, place) != UNZ_OK ||
        unzGetCurrentFileInfo64(a.zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    const ZPOS64_T size = info.uncompressed_size;
    if (size > a.most)
        fail("%s: cannot read %s in it: it says it holds %llu bytes, more than %llu",
             a.name.c_str(), path.c_str(), static_cast<unsigned long long>(size),
             static_cast<unsigned long long>(a.most));
    if (size > a.left)
        fail("%s: cannot read %s in it: what it has read would hold more than %llu bytes",
             a.name.c_str(), path.c_str(), static_cast<unsigned long long>(a.most));
    a.left -= size;
    if (info.flag & 1)
        fail("%s: cannot read %s in it: it is encrypted", a.name.c_str(), path.c_str());
    if (unzOpenCurrentFile(a.zip) != UNZ_OK)
        fail("%s: cannot read %s in it", a.name.c_str(), path.c_str());
    // read as it comes, not allocated to the size it states: a forged one
    // costs no more than what is there
    bytes->clear();
    char piece[65536];
    int got = 1;
    while (bytes->size() < size && got > 0) {
        got = unzReadCurrentFile(a.zip, piece,
                                 unsigned(std::min<ZPOS64_T>(sizeof piece, size - bytes->size())));
        if (got > 0)
            bytes->append(piece, size_t(got));
    }
    const int closed = unzCloseCurrentFile(a.zip);
    if (got < 0 || bytes->size() != size || closed != UNZ_OK)
        fail("%s: cannot read %s in it%s", a.name.c_str(), path.c_str(),
             closed == UNZ_CRCERROR ? ": its CRC does not match" : "");
    return true;
}

// The container or the package; one that declares entities is refused,
// for their references would be walked into the DTD and expanded by
// libxml2's getters without a bound, and neither has any use for them.
xmlDocPtr read_xml(const archive& a, const std::string& path, const std::string& bytes)
{
    xmlDocPtr doc = xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                      XML_PARSE_RECOVER);
    if (doc && doc->intSubset && (doc->intSubset->entities || doc->intSubset->pentities)) {
        xmlFreeDoc(doc);
        fail("%s: its %s declares entities, which an EPUB's %s has no need of", a.name.c_str(),
             path.c_str(),
             path == CONTAINER    ? "container"
             : path == ENCRYPTION ? "list of encrypted members"
                                  : "package");
    }
    return doc;
}

const xmlNode* find_element(const xmlNode* root, const char* name)
{
    for (const xmlNode* n = root; n; n = next_node(n))
        if (named(n, name))
            return n;
    return nullptr;
}

bool has_token(const std::string& list, const char* token)
{
    size_t k = 0;
    const size_t n = strlen(token);
    while ((k = list.find(token, k)) != std::string::npos) {
        if ((k == 0 || list[k - 1] == ' ') && (k + n == list.size() || list[k + n] == ' '))
            return true;
        k += n;
    }
    return false;
}

// The members META-INF/encryption.xml says are encrypted, each by the path
// its CipherReference gives from the zip's root, in lower case (members
// are found in any case). A shop's book lists its chapters there (DRM); a
// book that only obfuscates its fonts, as EPUB allows, lists only those,
// which are never read.
std::unordered_set<std::string> encrypted_members(archive& a)
{
    std::unordered_set<std::string> paths;
    std::string bytes;
    if (!member(a, ENCRYPTION, &bytes))
        return paths;
    xmlDocPtr doc = read_xml(a, ENCRYPTION, bytes);
    if (!doc)
        return paths;
    for (const xmlNode* n = xmlDocGetRootElement(doc); n; n = next_node(n))
        if (named(n, "CipherReference"))
            paths.insert(lower_ascii(resolve("", attribute(n, "URI"))));
    xmlFreeDoc(doc);
    return paths;
}

struct manifest_item {
    std::string id, href, media_type, properties;
};

enum class chapter { none, xhtml, html };

// An item read as a chapter: XHTML or HTML, by its media type, or by its
// name when it states none. Images, styles and fonts are skipped.
chapter chapter_item(const manifest_item& item)
{
    const std::string type = lower_ascii(item.media_type.substr(0, item.media_type.find(';')));
    if (!type.empty())
        return type == "application/xhtml+xml" ? chapter::xhtml
               : type == "text/html"           ? chapter::html
                                               : chapter::none;
    const std::string href = lower_ascii(item.href);
    for (const char* ending : {".xhtml", ".html", ".htm"})
        if (href.size() > strlen(ending) &&
            href.compare(href.size() - strlen(ending), std::string::npos, ending) == 0)
            return ending[2] == 'h' ? chapter::xhtml : chapter::html;
    return chapter::none;
}

}  // namespace

zip_kind zip_kind_of(std::string_view bytes)
{
    if (bytes.substr(0, 4) != std::string_view("PK\x03\x04", 4))
        return zip_kind::none;
    memory m{bytes};
    unzFile zip = open_zip(&m);
    if (!zip)
        return zip_kind::damaged;
    const bool epub = unzLocateFile(zip, CONTAINER, 2) == UNZ_OK;
    unzClose(zip);
    return epub ? zip_kind::epub : zip_kind::other;
}

std::string epub_text(std::string_view bytes, const std::string& name)
{
    silence_libxml();
    archive a;
    a.in.bytes = bytes;
    a.name = name;
    a.most = std::min<ZPOS64_T>(std::max<ZPOS64_T>(ZPOS64_T(64) << 20, ZPOS64_T(64) * bytes.size()),
                                INT_MAX);
    a.left = a.most;
    a.zip = open_zip(&a.in);
    if (!a.zip)
        fail("%s: cannot open it as a zip", name.c_str());
    index_members(a);

    // the container names the package: its first rootfile
    std::string bytes_of;
    std::string package_path;
    if (member(a, CONTAINER, &bytes_of))
        if (xmlDocPtr container = read_xml(a, CONTAINER, bytes_of)) {
            if (const xmlNode* rootfile = find_element(xmlDocGetRootElement(container), "rootfile"))
                package_path = attribute(rootfile, "full-path");
            xmlFreeDoc(container);
        }
    xmlDocPtr package = nullptr;
    if (package_path.empty() || !member(a, package_path, &bytes_of) ||
        !(package = read_xml(a, package_path, bytes_of)))
        fail("%s: an EPUB without a readable package (%s)", name.c_str(),
             package_path.empty() ? "META-INF/container.xml names none" : package_path.c_str());
    const std::string base_dir = package_path.substr(0, package_path.rfind('/') + 1);
    const std::unordered_set<std::string> encrypted = encrypted_members(a);

    // the manifest: every item, and the first of each id
    std::vector<manifest_item> items;
    const xmlNode* root = xmlDocGetRootElement(package);
    for (const xmlNode* n = root; n; n = next_node(n))
        if (named(n, "item"))
            items.push_back({attribute(n, "id"), attribute(n, "href"), attribute(n, "media-type"),
                             attribute(n, "properties")});
    std::unordered_map<std::string_view, const manifest_item*> by_id;
    for (const manifest_item& item : items)
        by_id.emplace(item.id, &item);
    const xmlNode* spine = find_element(root, "spine");
    if (!spine)
        fail("%s: an EPUB without a readable package (%s has no spine)", name.c_str(),
             package_path.c_str());

    // the spine in order, without what is not read in order (linear="no")
    // and without the navigation document, which is only the contents
    collector c;
    for (const xmlNode* ref = spine->children; ref; ref = ref->next) {
        if (!named(ref, "itemref") || attribute(ref, "linear") == "no")
            continue;
        const auto found = by_id.find(attribute(ref, "idref"));
        if (found == by_id.end())
            continue;
        const manifest_item& item = *found->second;
        const chapter kind = chapter_item(item);
        if (has_token(item.properties, "nav") || kind == chapter::none)
            continue;
        const std::string path = resolve(base_dir, item.href);
        if (encrypted.count(lower_ascii(path)))
            fail("%s: encrypted (DRM): cannot be read", name.c_str());
        std::string document;
        if (!member(a, path, &document))
            fail("%s: its spine names %s, which it does not hold", name.c_str(), path.c_str());
        c.blank_line();
        html_into(document, name + ": " + path, path, nullptr, kind == chapter::xhtml, c);
    }
    xmlFreeDoc(package);
    unzClose(a.zip);
    if (c.out.find_first_not_of(" \n") == std::string::npos)
        fail("%s: its spine gives no text", name.c_str());
    return c.lines();
}
