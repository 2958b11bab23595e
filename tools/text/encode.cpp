// The order in which a character the table lacks finds a form, each step
// for what the ones before could not do:
//   1. invisible characters (soft hyphens, zero-width characters, byte-order
//      marks, variation selectors) and accents with no letter are dropped;
//   2. a Latin letter loses its accents, the last first, until the table has
//      it (ǘ to ü where the table has ü, Ǘ to U where not); letters that no
//      accent makes (Ł, Ø, Đ, ß) take ICU's Latin-ASCII form;
//   3. ligatures and compatibility forms are decomposed (ﬁ to fi);
//   4. a word of another script is romanised as a whole, by rules made for
//      readers who know only the Latin alphabet: BGN/PCGN for Cyrillic (Что
//      is Chto, какая kakaya), ELOT/UNGEGN for Greek (θέλεις is théleis),
//      BGN for Armenian, Georgian and Ethiopic, ICU's Any-Latin for the
//      rest; its letters then take steps 2 and 3;
//   5. quotes, dashes and the ellipsis take their ASCII forms ("--" for the
//      em dash, the typewriter's); a space of any width is a space; other
//      symbols take Latin-ASCII's form (© to (C), the soft sign's ʹ to ');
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
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           type == U_COMBINING_SPACING_MARK;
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
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0x2032: return "'";
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0x2033: return "\"";
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2212: return "-";
        case 0x2014:
        case 0x2015: return "--";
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
    while (U_SUCCESS(error) && letter.countChar32() > 1 &&
           is_mark(letter.char32At(letter.length() - 1))) {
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
    // 2. the Latin letter without its accents (й is not и)
    icu::UnicodeString s;
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &error);
    std::string bytes;
    if (script == USCRIPT_LATIN && strip_accents(e, c, &bytes))
        return {bytes, false};
    if (script == USCRIPT_LATIN && u_isalpha(c) &&
        transliterated(transliterator(e.latin_ascii, "Latin-ASCII"), c, &s))
        return table_form(e, s, depth);
    // 3. ligatures and compatibility forms (not mere accents: ό is Greek,
    // for step 4, not o with an accent)
    const icu::UnicodeString one(c);
    if (nfkd().normalize(one, s, error); U_SUCCESS(error) && s != nfd().normalize(one, error))
        return table_form(e, nfc().normalize(s, error), depth);
    // 4. other scripts, as letters apart: what their word's romanisation left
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
    if (std::find(e.first_unknown.begin(), e.first_unknown.end(), char32_t(c)) !=
        e.first_unknown.end())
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

// The romanisation of a script's words: made for readers of the Latin
// alphabet alone, where ICU has one that spells the script whole (its
// BGN rules for Hebrew and Arabic leave letters out, for Korean do
// nothing); Any-Latin, ICU's scholarly one, for the rest.
const char* romanisation(UScriptCode script)
{
    switch (script) {
        case USCRIPT_CYRILLIC: return "Russian-Latin/BGN";
        case USCRIPT_GREEK: return "Greek-Latin/UNGEGN";
        case USCRIPT_ARMENIAN: return "Armenian-Latin/BGN";
        case USCRIPT_GEORGIAN: return "Georgian-Latin/BGN";
        case USCRIPT_ETHIOPIC: return "Amharic-Latin/BGN";
        default: return "Any-Latin";
    }
}

// A Cyrillic word in today's spelling (the old letters ѣ, ѳ, ѵ and a
// word's last ъ gone), and the BGN rules of its language, known by the
// letters only it has; Russian when none.
const char* modern_cyrillic(icu::UnicodeString& word)
{
    bool old = false, ukrainian = false, i = false;
    const char* id = "Russian-Latin/BGN";
    for (int32_t k = 0; k < word.length(); k++) {
        const char16_t c = word[k];
        const bool capital = c < 0x430 || (c >= 0x460 && !(c & 1));
        const char16_t lower = c >= 0x400 && c < 0x410   ? char16_t(c + 0x50)
                               : c >= 0x410 && c < 0x430 ? char16_t(c + 0x20)
                               : c >= 0x460              ? char16_t(c | 1)
                                                         : c;
        switch (lower) {
            case 0x463:
                word.setCharAt(k, capital ? u'Е' : u'е');
                old = true;
                break;  // ѣ
            case 0x473:
                word.setCharAt(k, capital ? u'Ф' : u'ф');
                old = true;
                break;  // ѳ
            case 0x475:
                word.setCharAt(k, capital ? u'И' : u'и');
                old = true;
                break;                    // ѵ
            case 0x456: i = true; break;  // і
            case 0x454:
            case 0x457:
            case 0x491: ukrainian = true; break;             // є ї ґ
            case 0x45E: id = "Belarusian-Latin/BGN"; break;  // ў
            case 0x452:
            case 0x45B:
            case 0x45F:
            case 0x459:
            case 0x45A:
            case 0x458:  // ђ ћ џ љ њ ј
                id = "Serbian-Latin/BGN";
                break;
            case 0x453:
            case 0x45C:
            case 0x455: id = "Macedonian-Latin/BGN"; break;  // ѓ ќ ѕ
        }
    }
    if (word.length() > 1 && (word.endsWith(u"ъ") || word.endsWith(u"Ъ"))) {
        word.truncate(word.length() - 1);
        old = true;
    }
    if (i && old)
        for (int32_t k = 0; k < word.length(); k++)
            if (word[k] == 0x456 || word[k] == 0x406)
                word.setCharAt(k, word[k] == 0x456 ? u'и' : u'И');
    return ukrainian || (i && !old) ? "Ukrainian-Latin/BGN" : id;
}

bool romanised(UScriptCode script)
{
    return script != USCRIPT_LATIN && script != USCRIPT_COMMON && script != USCRIPT_INHERITED &&
           script != USCRIPT_UNKNOWN && script != USCRIPT_INVALID_CODE;
}

// The form of a word of a script the table lacks (with its accents),
// worked out once: its spelling decides each letter's (BGN spells е as
// ye at the start of a word, ЧТО as CHTO).
const word_form& cached_word(encoder& e, std::string_view word, UScriptCode script)
{
    auto found = e.words.find(std::string(word));
    if (found != e.words.end())
        return found->second;
    word_form f;
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(word);
    bool kept = true;
    for (int32_t k = 0; k < s.length() && kept; k = s.moveIndex32(k, 1))
        kept = s.char32At(k) < 0x10000 && e.letter_for[s.char32At(k)];
    if (kept) {
        for (int32_t k = 0; k < s.length(); k = s.moveIndex32(k, 1))
            f.bytes += char(e.letter_for[s.char32At(k)]);
        return e.words.emplace(std::string(word), std::move(f)).first->second;
    }
    // a word in capitals stays in capitals (КРЕМЛЕВСКИЕ is KREMLEVSKIYE,
    // not KREMLEVSKIYe), a lone capital is an initial (Ш. is Sh.)
    int32_t letters = 0, capitals = 0;
    for (int32_t k = 0; k < s.length(); k = s.moveIndex32(k, 1)) {
        letters += u_isalpha(s.char32At(k));
        capitals += u_isupper(s.char32At(k));
    }
    const char* id = romanisation(script);
    if (script == USCRIPT_CYRILLIC)
        id = modern_cyrillic(s);
    icu::Transliterator*& made = e.romanisations[id];
    if (icu::Transliterator* t = transliterator(made, id))
        t->transliterate(s);
    UErrorCode error = U_ZERO_ERROR;
    s = nfc().normalize(s, error);
    icu::UnicodeString cased;
    for (int32_t k = 0; k < s.length(); k = s.moveIndex32(k, 1)) {
        const UChar32 c = s.char32At(k);
        if (c == 0x00B7)
            continue;  // BGN's dot between letters that could be read as one (t·s): a reader reads
                       // on
        cased.append(letters > 1 && capitals == letters       ? u_toupper(c)
                     : letters == 1 && capitals == 1 && k > 0 ? u_tolower(c)
                                                              : c);
    }
    s = cased;
    for (int32_t k = 0; k < s.length(); k = s.moveIndex32(k, 1)) {
        const UChar32 c = s.char32At(k);
        if (c < 0x80) {
            f.bytes += char(c);
        } else if (c < 0x10000 && e.byte_for[c]) {
            f.bytes += char(e.byte_for[c]);
        } else {
            const character_form& g = cached_form(e, c);
            f.bytes += g.bytes;
            if (g.unknown)
                f.unknown.push_back(char32_t(c));
        }
    }
    return e.words.emplace(std::string(word), std::move(f)).first->second;
}

// Where the word of script that starts at i ends: its letters and accents
// that the table lacks.
int32_t word_end(const encoder& e, const uint8_t* p, int32_t i, int32_t n, UScriptCode script)
{
    while (i < n) {
        int32_t k = i;
        UChar32 c;
        U8_NEXT(p, k, n, c);
        UErrorCode error = U_ZERO_ERROR;
        const UScriptCode of = c < 0x80 ? USCRIPT_COMMON : uscript_getScript(c, &error);
        if (c < 0x80 || (c < 0x10000 && e.byte_for[c] && !e.letter_for[c]) ||
            (of != script && of != USCRIPT_INHERITED))
            break;
        i = k;
    }
    return i;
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
        } else if (UErrorCode error = U_ZERO_ERROR; romanised(uscript_getScript(c, &error))) {
            const UScriptCode script = uscript_getScript(c, &error);
            i = word_end(e, p, i, n, script);
            const word_form& w = cached_word(e, s.substr(size_t(at), size_t(i - at)), script);
            out += w.bytes;
            for (char32_t unknown : w.unknown)
                count_unknown(e, UChar32(unknown));
        } else {
            put_character(e, c, out);
        }
    }
}

void start_encoder(encoder& e, char_table table)
{
    // the few letters of another script that a table has (α, Σ, π in
    // IBM437) stand for themselves only where a whole word is made of
    // them: a word they are part of is romanised whole, never half
    for (int byte = 0x80; byte < 0x100; byte++)
        if (const char32_t c = table_character(table, byte); c && c < 0x10000) {
            UErrorCode error = U_ZERO_ERROR;
            (romanised(uscript_getScript(UChar32(c), &error)) ? e.letter_for : e.byte_for)[c] =
                uint8_t(byte);
        }
    // a soft hyphen is a place where a word may break, which the reader
    // never breaks at: it goes, although Windows-1252 and Latin-1 have it
    e.byte_for[0xAD] = 0;
}

void stop_encoder(encoder& e)
{
    delete e.any_latin;
    delete e.latin_ascii;
    e.any_latin = e.latin_ascii = nullptr;
    for (auto& [script, t] : e.romanisations)
        delete t;
    e.romanisations.clear();
}
