// Layout: any text under any glyph widths, 0, 65535 and the widest
// included, gives a line table that keeps every rule, is the table of the
// plain reference, and never writes past line_count.
#include "display/layout.h"
#include "display/reference_layout.h"
#include "fuzz/fuzz_input.h"
#include "harness/harness.h"
#include "support/line_rules.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_input in{data, size};
    reader.glyph_end = uint16_t(33 + in.byte() % 224);
    const uint8_t kinds = in.byte();
    for (int c = 0; c < 256; c++) {
        const uint8_t w = in.byte();
        // mostly small widths, now and then the extremes
        reader.glyph_rects[c].w = kinds & 1 && w >= 250 ? uint16_t(65535 - (255 - w))
                                  : kinds & 2           ? w
                                                        : w % 12;
    }
    const std::string text = in.rest();
    set_text(text);

    // a line past the end of the table would show as a changed sentinel
    reader.line_table[LINE_TABLE_CAPACITY - 1] = {0xDEADBEEF, 1, 2, 3};
    break_lines();
    if (!check_table(text).empty())
        abort();
    const auto expected = reference_break_lines();
    if (reader.line_count != expected.size() ||
        memcmp(reader.line_table, expected.data(), expected.size() * sizeof(line_entry)) != 0)
        abort();
    if (reader.line_count < LINE_TABLE_CAPACITY &&
        reader.line_table[LINE_TABLE_CAPACITY - 1].start != 0xDEADBEEF)
        abort();
    return 0;
}
