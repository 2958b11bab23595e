// HTML through libxml2's HTML parser, which takes the tag soup of real
// books, knows HTML's named entities (which an XML parser would reject in
// XHTML without its DTD) and decodes every character reference. EPUB
// through libzip, read from memory; its container and package through
// libxml2's XML parser. Neither ever touches the network.
#include "text/markup.h"

#include "text/fail.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <unicode/utf8.h>
#include <zip.h>

#include <cstring>
#include <vector>

namespace {

bool ascii_case_starts(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t k = 0; k < prefix.size(); k++)
        if ((s[k] | 0x20) != (prefix[k] | 0x20))
            return false;
    return true;
}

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

// The next node in document order.
const xmlNode* next_node(const xmlNode* node)
{
    if (node->children)
        return node->children;
    while (node && !node->next)
        node = node->parent;
    return node ? node->next : nullptr;
}

// --- HTML to lines ------------------------------------------------------

enum class kind { inline_element, block, heading, line_break, skipped, cell };

kind kind_of(const xmlNode* node)
{
    static const char* const blocks[] = {
        "address", "article", "aside", "blockquote", "body", "caption", "center", "dd", "div", "dl", "dt",
        "fieldset", "figcaption", "figure", "footer", "form", "header", "hr", "li", "main", "nav", "ol",
        "p", "pre", "section", "table", "tbody", "tfoot", "thead", "tr", "ul"};
    static const char* const skipped[] = {"head", "script", "style", "template", "noscript"};
    const char* name = reinterpret_cast<const char*>(node->name);
    if ((name[0] | 0x20) == 'h' && name[1] >= '1' && name[1] <= '6' && !name[2])
        return kind::heading;
    if (!strcasecmp(name, "br"))
        return kind::line_break;
    if (!strcasecmp(name, "td") || !strcasecmp(name, "th"))
        return kind::cell;
    for (const char* s : skipped)
        if (!strcasecmp(name, s))
            return kind::skipped;
    for (const char* b : blocks)
        if (!strcasecmp(name, b))
            return kind::block;
    return kind::inline_element;
}

// The text as it is collected: HTML's own white-space rule (every run is
// one space, none at a line's start or end), except inside <pre>.
struct collector {
    std::string out;
    bool space = false;  // a space is due before the next character

    bool at_line_start() const { return out.empty() || out.back() == '\n'; }
    void end_line()
    {
        space = false;
        if (!at_line_start())
            out += '\n';
    }
    // A blank line, as around a heading; none at the very start.
    void blank_line()
    {
        end_line();
        if (!out.empty() && !(out.size() >= 2 && out[out.size() - 2] == '\n'))
            out += '\n';
    }
    void text(const char* s, bool pre)
    {
        for (; *s; s++) {
            const char c = *s;
            if (pre) {
                if (c != '\r' || s[1] != '\n')
                    out += c == '\r' ? '\n' : c;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                space = !at_line_start();
            } else {
                if (space)
                    out += ' ';
                space = false;
                out += c;
            }
        }
    }
};

// Each node's text in document order, each element's kind deciding its
// line breaks on the way in and out. libxml2 bounds the nesting depth.
void collect(const xmlNode* node, collector& c, bool pre)
{
    for (; node; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            c.text(reinterpret_cast<const char*>(node->content), pre);
            continue;
        }
        if (node->type != XML_ELEMENT_NODE)
            continue;  // comments, processing instructions
        const kind k = kind_of(node);
        switch (k) {
        case kind::skipped: continue;
        case kind::line_break: c.out += '\n', c.space = false; continue;
        case kind::heading: c.blank_line(); break;
        case kind::block: c.end_line(); break;
        case kind::cell: c.space = !c.at_line_start(); break;
        case kind::inline_element: break;
        }
        collect(node->children, c, pre || named(node, "pre"));
        if (k == kind::heading)
            c.blank_line();
        else if (k == kind::block)
            c.end_line();
    }
}

}  // namespace

bool looks_like_html(std::string_view bytes)
{
    size_t k = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (k < bytes.size() && (bytes[k] == ' ' || bytes[k] == '\n' || bytes[k] == '\r' || bytes[k] == '\t'))
        k++;
    const std::string_view rest = bytes.substr(k);
    return ascii_case_starts(rest, "<!doctype html") || ascii_case_starts(rest, "<html");
}

// The text of one HTML document in out. An encoding the document declares
// itself (a meta charset, an XML declaration, a byte-order mark) is taken;
// otherwise UTF-8 when its bytes are UTF-8, else the given one.
void html_into(std::string_view document, const char* encoding, collector& c)
{
    const std::string_view head = document.substr(0, 1024);
    const bool declared = head.find("charset") != std::string_view::npos ||
                          head.find("encoding=") != std::string_view::npos ||
                          head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF";
    const char* use = nullptr;
    if (!declared) {
        bool utf8 = true;
        const auto* p = reinterpret_cast<const uint8_t*>(document.data());
        for (int32_t i = 0, n = int32_t(document.size()); i < n && utf8;) {
            UChar32 ch;
            U8_NEXT(p, i, n, ch);
            utf8 = ch >= 0;
        }
        use = utf8 ? "UTF-8" : encoding ? encoding : "windows-1252";
    }
    htmlDocPtr doc = htmlReadMemory(document.data(), int(document.size()), nullptr, use,
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED);
    if (!doc)
        return;
    collect(doc->children, c, false);
    c.end_line();
    xmlFreeDoc(doc);
}

std::string html_text(std::string_view document, const char* encoding)
{
    collector c;
    html_into(document, encoding, c);
    return std::move(c.out);
}

// --- EPUB ---------------------------------------------------------------

namespace {

struct archive {
    zip_t* zip = nullptr;
    std::string name;
};

// A member of the zip, or false when it holds none of that name.
bool member(const archive& a, const std::string& path, std::string* bytes)
{
    zip_int64_t index = zip_name_locate(a.zip, path.c_str(), 0);
    if (index < 0)
        index = zip_name_locate(a.zip, path.c_str(), ZIP_FL_NOCASE);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(a.zip, zip_uint64_t(index), 0, &st) != 0)
        return false;
    zip_file_t* file = zip_fopen_index(a.zip, zip_uint64_t(index), 0);
    if (!file)
        fail("%s: cannot read %s in it: %s", a.name.c_str(), path.c_str(), zip_strerror(a.zip));
    bytes->resize(size_t(st.size));
    const zip_int64_t got = zip_fread(file, bytes->data(), st.size);
    zip_fclose(file);
    if (got != zip_int64_t(st.size))
        fail("%s: cannot read %s in it", a.name.c_str(), path.c_str());
    return true;
}

xmlDocPtr read_xml(const std::string& bytes)
{
    return xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_RECOVER);
}

const xmlNode* find_element(const xmlNode* root, const char* name)
{
    for (const xmlNode* n = root; n; n = next_node(n))
        if (named(n, name))
            return n;
    return nullptr;
}

// An href of the package, relative to the package's folder, as a path in
// the zip: %XX decoded, a fragment dropped, "." and ".." resolved.
std::string resolve(const std::string& base_dir, const std::string& href)
{
    std::string decoded;
    for (size_t k = 0; k < href.size() && href[k] != '#'; k++) {
        if (href[k] == '%' && k + 2 < href.size() && isxdigit(uint8_t(href[k + 1])) && isxdigit(uint8_t(href[k + 2]))) {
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

struct manifest_item {
    std::string id, href, media_type, properties;
};

}  // namespace

bool is_epub(std::string_view bytes)
{
    if (bytes.substr(0, 4) != std::string_view("PK\x03\x04", 4))
        return false;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    const bool epub = zip && zip_name_locate(zip, "META-INF/container.xml", ZIP_FL_NOCASE) >= 0;
    if (zip)
        zip_discard(zip);
    else if (source)
        zip_source_free(source);
    zip_error_fini(&error);
    return epub;
}

std::string epub_text(std::string_view bytes, const std::string& name)
{
    archive a;
    a.name = name;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    a.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!a.zip)
        fail("%s: cannot open it as a zip: %s", name.c_str(), zip_error_strerror(&error));

    // the container names the package: its first rootfile
    std::string bytes_of;
    std::string package_path;
    if (member(a, "META-INF/container.xml", &bytes_of))
        if (xmlDocPtr container = read_xml(bytes_of)) {
            if (const xmlNode* rootfile = find_element(xmlDocGetRootElement(container), "rootfile"))
                package_path = attribute(rootfile, "full-path");
            xmlFreeDoc(container);
        }
    xmlDocPtr package = nullptr;
    if (package_path.empty() || !member(a, package_path, &bytes_of) || !(package = read_xml(bytes_of)))
        fail("%s: an EPUB without a readable package (%s)", name.c_str(),
             package_path.empty() ? "META-INF/container.xml names none" : package_path.c_str());
    const std::string base_dir = package_path.substr(0, package_path.rfind('/') + 1);

    // the manifest: every item by its id
    std::vector<manifest_item> items;
    const xmlNode* root = xmlDocGetRootElement(package);
    for (const xmlNode* n = root; n; n = next_node(n))
        if (named(n, "item"))
            items.push_back({attribute(n, "id"), attribute(n, "href"), attribute(n, "media-type"),
                             attribute(n, "properties")});
    const xmlNode* spine = find_element(root, "spine");
    if (!spine)
        fail("%s: an EPUB without a readable package (%s has no spine)", name.c_str(), package_path.c_str());

    // the spine in order, without what is not read in order (linear="no")
    // and without the navigation document, which is only the contents
    collector c;
    for (const xmlNode* ref = spine->children; ref; ref = ref->next) {
        if (!named(ref, "itemref") || attribute(ref, "linear") == "no")
            continue;
        const std::string idref = attribute(ref, "idref");
        for (const manifest_item& item : items) {
            if (item.id != idref)
                continue;
            if (has_token(item.properties, "nav") || item.media_type == "application/x-dtbncx+xml")
                break;
            const std::string path = resolve(base_dir, item.href);
            std::string document;
            if (!member(a, path, &document))
                fail("%s: its spine names %s, which it does not hold", name.c_str(), path.c_str());
            c.blank_line();
            html_into(document, nullptr, c);
            break;
        }
    }
    xmlFreeDoc(package);
    zip_discard(a.zip);
    zip_error_fini(&error);
    return std::move(c.out);
}
