// Books in markup: the text of an HTML document, and of an EPUB's spine in
// reading order, as UTF-8 lines: a paragraph to a line, parted from the
// next by a blank line.
#pragma once

#include <string>
#include <string_view>

// What bytes that open with a zip's signature are: an EPUB (a zip that
// holds META-INF/container.xml), another zip, or one that cannot be read
// as a zip (cut short, or garbage after the signature).
enum class zip_kind { none, epub, other, damaged };
zip_kind zip_kind_of(std::string_view bytes);
constexpr const char* CONTAINER = "META-INF/container.xml";
constexpr const char* ENCRYPTION = "META-INF/encryption.xml";
std::string epub_text(std::string_view zip, const std::string& name);

// A document that opens with <!DOCTYPE html> or <html>.
bool looks_like_html(std::string_view bytes);
// encoding: the -f encoding for a document that declares none and is not
// UTF-8; null for Windows-1252. name is the input's, for a message.
std::string html_text(std::string_view document, const std::string& name, const char* encoding);
