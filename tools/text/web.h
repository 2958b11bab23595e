// Where browsers, and the WHATWG Encoding Standard they follow, read a
// page otherwise than libxml2's HTML parser (2.9) or ICU would: real pages
// depend on the browsers' way, which is taken here.
#pragma once

#include <string>
#include <string_view>

// The encoding that a label a page declares (a meta element's charset, an
// XML declaration's encoding), in lower case, names: Windows-1252 for
// ISO-8859-1, Latin-1 and US-ASCII, whose pages use its characters from
// 0x80 to 0x9F; UTF-8 for UTF-16, which a label read as ASCII cannot be;
// none ("") for UTF-32, no label of the web's; else the label itself.
std::string encoding_of_label(const std::string& label);

// The page, in UTF-8, rewritten where libxml2 would read it otherwise than
// a browser: a character reference from &#128; to &#159; is Windows-1252's
// character (&#146; is U+2019), as browsers take it; a comment ends where
// HTML ends it (<!-->, <!--->, --!>) and goes, as does any other "<!" than
// a DOCTYPE, to the next ">" (Word's <![if !supportFootnotes]>); a CDATA
// section's text is text. Tags, and the text of scripts and styles, are
// passed over as they are.
void as_browsers_read(std::string& page);
