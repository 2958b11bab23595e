// Step 3 of reader-text: a Project Gutenberg book without the header before
// its text and the licence after it, but with its title and author.
#pragma once

#include <string>
#include <string_view>

struct book_text {
    std::string title_lines;  // "Title: ..." and "Author: ..." from the header, one to a line
    std::string_view body;
};

// The whole text when it has no markers.
book_text cut_boilerplate(std::string_view text);
