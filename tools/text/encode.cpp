// The order in which a character the table lacks finds a form, each step
// for what the ones before could not do:
//   1. invisible characters (soft hyphens, zero-width characters, byte-order
//      marks, variation selectors) and accents with no letter are dropped;
//   2. a letter loses its accents, the last first, until the table has it
//      (ǘ to ü where the table has ü, Ǘ to U where not); letters that no
//      accent makes (Ł, Ø, Đ, ß) take ICU's Latin-ASCII form;
//   3. ligatures and compatibility forms are decomposed (ﬁ to fi);
//   4. other scripts are transliterated to Latin by ICU's Any-Latin, whose
//      letters then take steps 2 and 3;
//   5. quotes, dashes and the ellipsis take their ASCII forms ("--" for the
//      em dash, the typewriter's); a space of any width is a space; other
//      symbols take Latin-ASCII's form (© to (C));
//   6. what is left is "?".
// ICU's data and rules are its own, so the result is the same in every
// locale, unlike iconv's //TRANSLIT.
#include "text/encode.h"

#include "common/words.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t FIRST_UNKNOWN = 5;
constexpr int DEPTH = 3;  // forms of forms: Cyrillic ж to ž to z

bool is_mark(UChar32 c)
{
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

const icu::Normalizer2& normalizer(const icu::Normalizer2* (*instance)(UErrorCode&))
{
    UErrorCode error = U_ZERO_ERROR;
    return *instance(error);
}
const icu::Normalizer2& nfc() { return normalizer(icu::Normalizer2::getNFCInstance); }
const icu::Normalizer2& nfd() { return normalizer(icu::Normalizer2::getNFDInstance); }
const icu::Normalizer2& nfkd() { return normalizer(icu::Normalizer2::getNFKDInstance); }

icu::Transliterator* transliterator(icu::Transliterator*& made, const char* id)
{
    if (!made) {
        UErrorCode error = U_ZERO_ERROR;
        made = icu::Transliterator::createInstance(id, UTRANS_FORWARD, error);
        if (U_FAILURE(error))
            made = nullptr;
    }
    return made;
}

// The typographer's punctuation in the typewriter's, and the euro.
const char* ascii_punctuation(UChar32 c)
{
    switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2212: return "-";
    case 0x2014: case 0x2015: return "--";
    case 0x2026: return "...";
    case 0x2039: return "<";
    case 0x203A: return ">";
    case 0x00AB: return "<<";
    case 0x00BB: return ">>";
    case 0x2022: return "*";
    case 0x20AC: return "EUR";
    }
    return nullptr;
}

character_form form_of(encoder& e, UChar32 c, int depth);

// Each character of s in the table, or in its own form.
character_form table_form(encoder& e, const icu::UnicodeString& s, int depth)
{
    character_form f{"", false};
    for (int32_t k = 0; k < s.length(); k = s.moveIndex32(k, 1)) {
        const UChar32 c = s.char32At(k);
        if (c < 0x80) {
            f.bytes += char(c);
        } else if (c < 0x10000 && e.byte_for[c]) {
            f.bytes += char(e.byte_for[c]);
        } else {
            const character_form g = form_of(e, c, depth + 1);
            f.bytes += g.bytes;
            f.unknown |= g.unknown;
        }
    }
    return f;
}

// The character with one accent less at a time, until the table has it.
bool strip_accents(encoder& e, UChar32 c, std::string* bytes)
{
    icu::UnicodeString letter;
    UErrorCode error = U_ZERO_ERROR;
    nfd().normalize(icu::UnicodeString(c), letter, error);
    while (U_SUCCESS(error) && letter.countChar32() > 1 && is_mark(letter.char32At(letter.length() - 1))) {
        letter.truncate(letter.moveIndex32(letter.length(), -1));
        const icu::UnicodeString composed = nfc().normalize(letter, error);
        const UChar32 base = composed.char32At(0);
        if (composed.countChar32() == 1 && (base < 0x80 || (base < 0x10000 && e.byte_for[base]))) {
            *bytes = base < 0x80 ? char(base) : char(e.byte_for[base]);
            return true;
        }
    }
    return false;
}

// c through a transliterator, composed (Any-Latin gives ό as o and an
// accent); false when it stays as it was.
bool transliterated(icu::Transliterator* t, UChar32 c, icu::UnicodeString* s)
{
    *s = icu::UnicodeString(c);
    if (!t)
        return false;
    t->transliterate(*s);
    UErrorCode error = U_ZERO_ERROR;
    *s = nfc().normalize(*s, error);
    return U_SUCCESS(error) && *s != icu::UnicodeString(c);
}

character_form form_of(encoder& e, UChar32 c, int depth)
{
    if (depth > DEPTH)
        return {"?", true};
    // 1. nothing to see
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || is_mark(c))
        return {"", false};
    // 2. the letter without its accents
    std::string bytes;
    if (strip_accents(e, c, &bytes))
        return {bytes, false};
    icu::UnicodeString s;
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &error);
    if (script == USCRIPT_LATIN && u_isalpha(c) && transliterated(transliterator(e.latin_ascii, "Latin-ASCII"), c, &s))
        return table_form(e, s, depth);
    // 3. ligatures and compatibility forms (not mere accents: ό is Greek,
    // for step 4, not o with an accent)
    const icu::UnicodeString one(c);
    if (nfkd().normalize(one, s, error); U_SUCCESS(error) && s != nfd().normalize(one, error))
        return table_form(e, nfc().normalize(s, error), depth);
    // 4. other scripts
    if (script != USCRIPT_LATIN && script != USCRIPT_COMMON && script != USCRIPT_INHERITED &&
        transliterated(transliterator(e.any_latin, "Any-Latin"), c, &s))
        return table_form(e, s, depth);
    // 5. punctuation, spaces and symbols in ASCII
    if (const char* ascii = ascii_punctuation(c))
        return {ascii, false};
    if (u_charType(c) == U_SPACE_SEPARATOR)
        return {" ", false};
    if (transliterated(transliterator(e.latin_ascii, "Latin-ASCII"), c, &s))
        return table_form(e, s, depth);
    // 6. nothing
    return {"?", true};
}

void count_unknown(encoder& e, UChar32 c)
{
    e.unknown++;
    if (std::find(e.first_unknown.begin(), e.first_unknown.end(), char32_t(c)) != e.first_unknown.end())
        return;
    if (e.first_unknown.size() < FIRST_UNKNOWN)
        e.first_unknown.push_back(char32_t(c));
    else
        e.more_unknown = true;
}

// The form of c, worked out once.
const character_form& cached_form(encoder& e, UChar32 c)
{
    auto found = e.forms.find(char32_t(c));
    if (found == e.forms.end())
        found = e.forms.emplace(char32_t(c), form_of(e, c, 0)).first;
    return found->second;
}

// Writes c, which is not ASCII; returns how many bytes it took.
size_t put_character(encoder& e, UChar32 c, std::string& out)
{
    if (c < 0x10000 && e.byte_for[c]) {
        out += char(e.byte_for[c]);
        return 1;
    }
    const character_form& f = cached_form(e, c);
    out += f.bytes;
    if (f.unknown)
        count_unknown(e, c);
    return f.bytes.size();
}

// The last character written and where its bytes start in out.
struct written {
    UChar32 c = -1;
    int32_t end = -1;  // where it ends in the input
    size_t at = 0;
};

// An accent written apart from its letter (decomposed text) becomes one
// character with it where Unicode has one, such as e and U+0301 as é; it
// may join the letter after an earlier accent has (ế from e and two).
void put_accent(encoder& e, const uint8_t* p, int32_t at, int32_t end, UChar32 mark, written& last,
                std::string& out)
{
    written base = last;
    if (base.end != at) {
        if (at == 0)
            return;  // an accent with nothing to go on is dropped
        int32_t k = at;
        U8_PREV(p, 0, k, base.c);
        if (base.c < 0)
            return;
        const bool one_byte = base.c < 0x80 || (base.c < 0x10000 && e.byte_for[base.c]);
        const size_t size = one_byte ? 1 : cached_form(e, base.c).bytes.size();
        if (size > out.size())
            return;
        base.at = out.size() - size;
    }
    const UChar32 both = nfc().composePair(base.c, mark);
    if (both < 0)
        return;  // an accent with nothing to go on is dropped
    out.resize(base.at);
    if (both < 0x80)
        out += char(both);
    else
        put_character(e, both, out);
    last = {both, end, base.at};
}

}  // namespace

void encode(encoder& e, std::string_view s, std::string& out) { encode(e, s, 0, s.size(), out); }

void encode(encoder& e, std::string_view s, size_t from, size_t to, std::string& out)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t n = int32_t(to);
    written last;
    for (int32_t i = int32_t(from); i < n;) {
        // ASCII is the same in every table
        int32_t run = i;
        uint64_t high = 0;
        while (run + 8 <= n && !(high = word_at(s.data() + run) & 0x8080808080808080u))
            run += 8;
        if (high)
            run += int32_t(first_marked(high));
        else
            while (run < n && p[run] < 0x80)
                run++;
        out.append(s.data() + i, size_t(run - i));
        if ((i = run) == n)
            break;
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) {  // not UTF-8: cannot happen after decoding, but never a wrong byte
            out += '?';
            count_unknown(e, 0xFFFD);
        } else if (c < 0x10000 && e.byte_for[c]) {
            out += char(e.byte_for[c]);
        } else if (is_mark(c)) {
            put_accent(e, p, at, i, c, last, out);
        } else {
            put_character(e, c, out);
        }
    }
}


void start_encoder(encoder& e, char_table table)
{
    for (int byte = 0x80; byte < 0x100; byte++)
        if (const char32_t c = table_character(table, byte); c && c < 0x10000)
            e.byte_for[c] = uint8_t(byte);
    // a soft hyphen is a place where a word may break, which the reader
    // never breaks at: it goes, although Windows-1252 and Latin-1 have it
    e.byte_for[0xAD] = 0;
}

void stop_encoder(encoder& e)
{
    delete e.any_latin;
    delete e.latin_ascii;
    e.any_latin = e.latin_ascii = nullptr;
}

