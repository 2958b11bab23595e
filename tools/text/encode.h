// Step 5 of reader-text: UTF-8 to the bytes of a character table. What the
// table lacks gets its nearest form, or "?", counted.
#pragma once

#include "char_tables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Transliterator;
U_NAMESPACE_END

// What a character the table lacks becomes; unknown when that is "?".
struct character_form {
    std::string bytes;
    bool unknown;
};

// What a word in a script the table lacks becomes: its romanisation in the
// table, and the characters of it that became "?".
struct word_form {
    std::string bytes;
    std::vector<char32_t> unknown;
};

struct encoder {
    uint8_t byte_for[0x10000] =
        {};  // the table's byte for a character below U+10000 beyond ASCII; 0: none
    uint8_t letter_for[0x10000] =
        {};  // the table's letters of another script (IBM437's Greek), kept apart
    std::unordered_map<char32_t, character_form> forms;  // worked out once for each character met
    std::unordered_map<std::string, word_form> words;    // and once for each word of another script
    icu::Transliterator* any_latin = nullptr;  // made when first needed: making one takes a while
    icu::Transliterator* latin_ascii = nullptr;
    std::unordered_map<const char*, icu::Transliterator*> romanisations;  // by ICU's name
    uint64_t unknown = 0;                 // characters written as "?"
    std::vector<char32_t> first_unknown;  // the first few of them, each once
    bool more_unknown = false;            // and others besides
};

void start_encoder(encoder& e, char_table table);
void stop_encoder(encoder& e);

// The table's byte when utf8 (valid UTF-8) is one character of two or
// three bytes that the table has, else 0: what most characters beyond
// ASCII are, at the cost of a lookup.
inline uint8_t table_byte(const encoder& e, std::string_view utf8)
{
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    if (utf8.size() == 2 && p[0] < 0xE0)
        return e.byte_for[(p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu)];
    if (utf8.size() == 3 && p[0] < 0xF0)
        return e.byte_for[(p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu)];
    return 0;
}

// Appends utf8 (valid UTF-8) to out in the table.
void encode(encoder& e, std::string_view utf8, std::string& out);

// Appends utf8's bytes from `from` to `to` (whole characters); an accent
// at `from` may join the letter before it, which was the last written.
void encode(encoder& e, std::string_view utf8, size_t from, size_t to, std::string& out);
