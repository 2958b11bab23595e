// The browsers' readings that libxml2 and ICU lack, from the WHATWG
// Encoding Standard's tables of labels.
#include "text/web.h"

#include <algorithm>
#include <iterator>

namespace {

// Every label of windows-1252, and of UTF-16LE and UTF-16BE.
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
