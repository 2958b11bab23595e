// -t auto: the character table that keeps the most of a book's letters.
// The letters beyond ASCII are counted over the decoded text, and each
// table keeps those it has a byte for; a tie goes to the table that comes
// first in the list, so a text with none is the default's.
#pragma once

#include "char_tables.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct letter_counts {
    std::vector<uint64_t> by_character = std::vector<uint64_t>(0x10000);  // below U+10000
    uint64_t beyond_ascii = 0;
};

// Adds the letters of utf8 (valid UTF-8) beyond ASCII.
void count_letters(std::string_view utf8, letter_counts& counts);

// The table that keeps the most of them, and how many it keeps.
char_table table_keeping_most(const letter_counts& counts, uint64_t* kept = nullptr);
