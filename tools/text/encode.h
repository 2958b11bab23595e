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

struct encoder {
    uint8_t byte_for[0x10000] = {};  // the table's byte for a character below U+10000 beyond ASCII; 0: none
    std::unordered_map<char32_t, character_form> forms;  // worked out once for each character met
    icu::Transliterator* any_latin = nullptr;         // made when first needed: making one takes a while
    icu::Transliterator* latin_ascii = nullptr;
    uint64_t unknown = 0;                              // characters written as "?"
    std::vector<char32_t> first_unknown;               // the first few of them, each once
    bool more_unknown = false;                         // and others besides
};

void start_encoder(encoder& e, char_table table);
void stop_encoder(encoder& e);

// Appends utf8 (valid UTF-8) to out in the table.
void encode(encoder& e, std::string_view utf8, std::string& out);
