// The unwrapping's judgement: what a hard-wrapped text's author meant by
// its lines, read from the text's own evidence, block by block (a block
// being the lines between blank lines).
#pragma once

#include "text/lines.h"

#include <string_view>
#include <vector>

// What the whole text shows, read from samples of it before the unwrapping.
struct text_evidence {
    int width = 0;          // the wrap width W; 0 when the text was not hard-wrapped
    bool hanging = false;   // its paragraphs hang: their first line flush, the others indented
    bool capitals = false;  // most of its lines start with a capital: verse, or a play in verse
    bool verse = false;     // that, or most of its lines end well short of W: a book of poems
};

// W is the width that 95% of the lines of its blocks of two or more lines
// keep within (in a long text, of 64 pieces of 16 KiB spread over it); 0
// when lines that long, or that short, were never wrapped to fit a page.
text_evidence read_evidence(std::string_view text);

// How a line of a block follows the line before it.
enum class meet : uint8_t {
    join,       // in one paragraph, or one list item, with it
    line,       // on a line of its own
    paragraph,  // a paragraph of its own, after a blank line
};

struct line_plan {
    meet follows;  // unused for a block's first line
    bool flush;    // a line kept as a line, written without its indentation (a centred one)
};

// What the blocks judged so far tell the next one.
struct reading {
    int verse = 0;            // above 0: the blocks whose evidence was clear were verse, of late
    bool after_name = false;  // the block before was a speaker's name alone
};

void start_reading(reading& r, const text_evidence& e);

// Each line's plan; true when the block is prose, whose paragraphs are
// written without indentation and with a run of spaces as one.
bool judge_block(const std::vector<line>& block, const text_evidence& e, reading& r,
                 std::vector<line_plan>& plan);
