/*
 * Tallies each letter beyond ASCII below U+10000 in UTF-8 text, then picks the table whose bytes
 * 0x80–0xFF cover the largest total of those tallies; count_letters may add several texts into one
 * letter_counts first.
 */
#include "text/choose_table.h"

#include "common/words.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

void count_letters(std::string_view utf8, letter_counts& counts)
{
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t n = int32_t(utf8.size());
    for (int32_t i = 0; i < n;) {
        // ASCII is in every table: skipped a word at a time
        if (i + 8 <= n && !(word_at(utf8.data() + i) & 0x8080808080808080u)) {
            i += 8;
            continue;
        }
        if (p[i] < 0x80) {
            i++;
            continue;
        }
        UChar32 c;
        U8_NEXT(p, i, n, c);
        // U8_NEXT gives a negative c for a bad sequence, which is skipped, and letters from
        // U+10000 on are not counted, since by_character has only 0x10000 slots.
        if (c > 0 && c < 0x10000 && u_isalpha(c)) {
            counts.by_character[size_t(c)]++;
            counts.beyond_ascii++;
        }
    }
}

char_table table_keeping_most(const letter_counts& counts, uint64_t* kept)
{
    char_table best;
    uint64_t most = 0;
    for (size_t k = 0; k < CHAR_TABLE_COUNT; k++) {
        uint64_t keeps = 0;
        for (int byte = 0x80; byte < 0x100; byte++)
            if (const char32_t c = table_character(char_table{k}, byte); c && c < 0x10000)
                keeps += counts.by_character[c];
        // Strictly greater, so a tie keeps the earlier table.
        if (keeps > most) {
            most = keeps;
            best = char_table{k};
        }
    }
    if (kept)
        *kept = most;
    return best;
}
