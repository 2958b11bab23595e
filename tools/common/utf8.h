// Whether bytes are UTF-8: valid as a whole, or mostly (a text that is
// UTF-8 but for a stray byte or two), and whether they hold a lone CR.
#pragma once

#include <cstddef>
#include <string_view>

struct utf8_scan {
    bool valid;    // well-formed throughout: no overlong form, surrogate or code beyond U+10FFFF
    bool lone_cr;  // a CR not followed by LF (an old Macintosh's line end); only when valid
};

utf8_scan scan_utf8(std::string_view s);

inline bool valid_utf8(std::string_view s) { return scan_utf8(s).valid; }

// UTF-8 with bad bytes among its characters: at least one well-formed
// character beyond ASCII, and at most one bad byte to every eight of them.
// Other encodings' letters beyond ASCII almost never form UTF-8, and a
// text in one has far more bad bytes than characters.
bool mostly_utf8(std::string_view s);
