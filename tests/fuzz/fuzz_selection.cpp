// Listing selection: for any listing, glyph widths and line at the top of
// the screen, the entry chosen is one whole entry of the listing.
#include "display/layout.h"
#include "documents/browser.h"
#include "fuzz/fuzz_input.h"
#include "harness/harness.h"
#include "state/reader_state.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_input in{data, size};
    reader.font_height = uint8_t(2 + in.byte() % 30);
    reader.glyph_end = 256;
    for (int c = 0; c < 256; c++)
        reader.glyph_rects[c].w = in.byte() % 40;
    const uint16_t top = in.word();
    std::string listing = in.rest();
    for (char& c : listing)
        if (c == '\0')
            c = '\n';  // a listing holds no NUL
    set_text(listing);
    break_lines();
    reader.scroll_y = uint32_t(top % reader.line_count) * reader.font_height;

    const char* entry = selected_entry();
    const size_t start = size_t(entry - reader.text_buffer);
    const size_t length = strlen(entry);
    // begins an entry, and ends where that entry ends
    if (start > listing.size() || (start > 0 && listing[start - 1] != '\n'))
        abort();
    const size_t end = listing.find('\n', start);
    if (start + length != (end == std::string::npos ? listing.size() : end))
        abort();
    // and holds the display line at the top of the screen
    const line_entry& shown = reader.line_table[reader.scroll_y / reader.font_height];
    if (shown.start < start || shown.start > start + length)
        abort();
    return 0;
}
