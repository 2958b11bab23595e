// Step 4 of reader-text: hard-wrapped lines joined back into paragraphs,
// block by block (a block being the lines between blank lines), judged
// from the text's own evidence; lines meant as lines kept.
#pragma once

#include "text/encode.h"

#include <functional>
#include <string>
#include <string_view>

enum class unwrap_mode {
    judge,       // plain text: find out what was wrapped
    paragraphs,  // from markup: its lines and blank lines are as meant
    keep,        // -l: every line as it is
};

// Hands the result, lines each ending in LF in the bytes of e's table, to
// put in pieces of about 64 KiB; the text is UTF-8 with
// LF or CR LF line ends.
void unwrap(std::string_view text, unwrap_mode mode, encoder& e,
            const std::function<void(std::string_view)>& put);
