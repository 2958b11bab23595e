// Which encoding a text is in, decided from its bytes: a byte-order mark;
// else UTF-8 when the whole text is valid UTF-8 (other encodings almost
// never are, beyond ASCII), or nearly (a stray byte or two, each of which
// becomes "?"); else the -f encoding; else what ICU's detector finds: in
// enough bytes beyond ASCII, a single-byte encoding of Cyrillic or Greek
// (Windows-1251, KOI8-R, ISO-8859-5, Windows-1253, ISO-8859-7), which
// Latin text never is; in bytes that stand in runs, as no Latin text's
// do, a multibyte encoding of Chinese, Japanese or Korean that reads every
// byte; else Windows-1252, or for such runs a refusal that names -f. NUL
// bytes mean UTF-16 (or the -f encoding where that is UTF-16 or UTF-32)
// or a binary file, which the first 8 KB decide before the rest is read.
// ICU converts, the same in every locale. At most 256 MiB of an input is
// read: twice the 128 MiB that the reader shows of a document.
#include "text/input.h"

#include "common/ascii.h"
#include "common/fail.h"
#include "common/utf8.h"
#include "text/markup.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t SNIFF = 8192;              // how far the NUL bytes of a binary file are looked for
constexpr size_t MOST = size_t(256) << 20;  // the most read of an input

// An input's name in a message.
const char* shown_name(const std::string& name)
{
    return name == "-" ? "standard input" : name.c_str();
}

bool starts_with(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// UTF-16 without a byte-order mark shows as NULs in every other byte of
// its Latin text; any other NUL in the first 8 KB means a binary file.
const char* utf16_by_nuls(std::string_view s)
{
    const size_t n = std::min(s.size(), SNIFF) & ~size_t(1);
    size_t even = 0, odd = 0;
    for (size_t k = 0; k < n; k++)
        if (s[k] == '\0')
            (k % 2 ? odd : even)++;
    if (std::memchr(s.data(), 0, std::min(s.size(), SNIFF)) == nullptr)
        return nullptr;
    if (even == 0 && odd * 4 >= n)
        return "UTF-16LE";
    if (odd == 0 && even * 4 >= n)
        return "UTF-16BE";
    return "";
}

// CR LF and a lone CR become LF.
void to_lf(std::string& s)
{
    size_t write = 0, read = 0;
    for (;;) {
        const void* cr = std::memchr(s.data() + read, '\r', s.size() - read);
        const size_t end = cr ? size_t(static_cast<const char*>(cr) - s.data()) : s.size();
        if (write != read)
            std::memmove(s.data() + write, s.data() + read, end - read);
        write += end - read;
        if (!cr)
            break;
        s[write++] = '\n';
        read = end + 1 + (end + 1 < s.size() && s[end + 1] == '\n');
    }
    s.resize(write);
}

std::string extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : lower_ascii(name.substr(dot + 1));
}

bool html_name(const std::string& name)
{
    const std::string ext = extension(name);
    return ext == "html" || ext == "htm" || ext == "xhtml";
}

bool epub_name(const std::string& name) { return extension(name) == "epub"; }

// What decode_input calls a binary file, from its first 8 KB: NUL bytes
// that are not UTF-16's, in what is neither a zip, nor HTML, nor marked,
// nor named by -f as UTF-16 or UTF-32.
// Whether ICU's converter for encoding takes two bytes or more to each
// character (UTF-16, UTF-32), in whose text NUL bytes are ordinary.
bool wide_encoding(const char* encoding)
{
    UErrorCode error = U_ZERO_ERROR;
    UConverter* c = ucnv_open(encoding, &error);
    const bool wide = U_SUCCESS(error) && ucnv_getMinCharSize(c) >= 2;
    ucnv_close(c);
    return wide;
}

bool binary_head(std::string_view head, const std::string& name, const char* encoding)
{
    size_t mark;
    if (starts_with(head, "PK\x03\x04") || epub_name(name) || html_name(name) ||
        looks_like_html(head) || marked_encoding(head, &mark) ||
        (encoding && wide_encoding(encoding)))
        return false;
    const char* from = utf16_by_nuls(head);
    return from && !*from;
}

// How many of a text's bytes beyond ASCII stand in runs of three or more,
// a byte repeated (a rule of dashes) counting once: nearly all in Chinese,
// Japanese, Korean or another script's single bytes, hardly any in a
// Latin text, whose accents stand among ASCII letters one or two at a time.
size_t bytes_in_runs(std::string_view s)
{
    size_t in_runs = 0;
    for (size_t k = 0; k < s.size();) {
        if (uint8_t(s[k]) < 0x80) {
            k++;
            continue;
        }
        size_t end = k + 1, distinct = 1;
        for (; end < s.size() && uint8_t(s[end]) >= 0x80; end++)
            distinct += s[end] != s[end - 1];
        if (distinct >= 3)
            in_runs += distinct;
        k = end;
    }
    return in_runs;
}

// The encoding of a text that is not UTF-8 and names none, and whether it
// is one of the multibyte encodings, which must read the whole text
// cleanly to be taken.
struct found_encoding {
    const char* name;
    bool multibyte;
};

constexpr const char* LATIN = "windows-1252";

// By ICU's detector, which is deterministic and looks at the first 256 KiB.
// A text whose bytes beyond ASCII stand apart, as a Latin text's do, stays
// Windows-1252 unless the detector finds, in 64 of them or more, a
// single-byte encoding of Cyrillic or Greek (a Latin text with a few
// accents is never taken for one). A text whose bytes stand in runs is in
// the multibyte encoding the detector is sure of, which must then read
// every byte; with none, and 64 bytes to judge by, it is refused rather
// than turned into mojibake.
found_encoding encoding_by_bytes(std::string_view b, const std::string& name)
{
    constexpr size_t SAMPLE = 256 * 1024, EVIDENCE = 64;
    static const char* const OTHER_SCRIPTS[] = {"windows-1251", "KOI8-R", "ISO-8859-5",
                                                "windows-1253", "ISO-8859-7"};
    // Chinese, Japanese and Korean, by the names of ICU's converters
    static const char* const MULTIBYTE[] = {"Shift_JIS", "EUC-JP", "GB18030", "Big5", "EUC-KR"};
    // the detector gives its multibyte guesses 10 where it has only a few
    // characters, or none common in the language, to go by
    constexpr int SURE = 50;
    const std::string_view sample = b.substr(0, SAMPLE);
    size_t beyond_ascii = 0;
    for (char c : sample)
        beyond_ascii += uint8_t(c) >= 0x80;
    const bool latin = bytes_in_runs(sample) * 2 < beyond_ascii;
    if (latin && beyond_ascii < EVIDENCE)
        return {LATIN, false};
    UErrorCode error = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&error);
    ucsdet_setText(detector, sample.data(), int32_t(sample.size()), &error);
    const UCharsetMatch* match = ucsdet_detect(detector, &error);
    const char* found = match && U_SUCCESS(error) ? ucsdet_getName(match, &error) : nullptr;
    const int confidence = found ? ucsdet_getConfidence(match, &error) : 0;
    if (U_FAILURE(error))
        found = nullptr;
    const auto among = [&](const auto& names) -> const char* {
        for (const char* n : names)
            if (found && strcmp(found, n) == 0)
                return n;
        return nullptr;
    };
    const char* other = beyond_ascii >= EVIDENCE ? among(OTHER_SCRIPTS) : nullptr;
    const char* multibyte = confidence >= SURE ? among(MULTIBYTE) : nullptr;
    ucsdet_close(detector);
    if (other)
        return {other, false};
    if (latin)
        return {LATIN, false};
    if (multibyte)
        return {multibyte, true};
    if (beyond_ascii < EVIDENCE)
        return {LATIN, false};
    fail("%s: neither UTF-8 nor Windows-1252, nor an encoding its bytes show: name it with -f",
         shown_name(name));
}

[[noreturn]] void fail_binary(const std::string& name)
{
    fail("%s is a binary file, not a text", name.c_str());
}

[[noreturn]] void fail_too_large(const std::string& name)
{
    fail("%s: more than %zu MiB, which is more than is read of an input (the reader shows 128 MiB)",
         name.c_str(), MOST >> 20);
}

// The text converted by ICU from encoding to UTF-8 into out, in pieces, so
// that no output buffer of three times the input is needed up front. What
// is no character of the encoding is U+FFFD, or when strict, the end: false.
bool convert_to_utf8(std::string_view in, const char* encoding, const std::string& name,
                     bool strict, std::string& out)
{
    UErrorCode error = U_ZERO_ERROR;
    UConverter* from = ucnv_open(encoding, &error);
    UConverter* to = ucnv_open("UTF-8", &error);
    if (U_FAILURE(error))
        fail("%s: unknown encoding '%s'", name.c_str(), encoding);
    if (strict)
        ucnv_setToUCallBack(from, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    out.clear();
    out.reserve(in.size() + in.size() / 8);
    UChar pivot[1024], *pivot_source = pivot, *pivot_target = pivot;
    const char* source = in.data();
    char piece[65536];
    for (bool reset = true;; reset = false) {
        char* target = piece;
        error = U_ZERO_ERROR;
        ucnv_convertEx(to, from, &target, piece + sizeof piece, &source, in.data() + in.size(),
                       pivot, &pivot_source, &pivot_target, pivot + 1024, reset, true, &error);
        out.append(piece, size_t(target - piece));
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
    }
    ucnv_close(from);
    ucnv_close(to);
    const bool not_a_character = error == U_ILLEGAL_CHAR_FOUND || error == U_INVALID_CHAR_FOUND ||
                                 error == U_TRUNCATED_CHAR_FOUND;
    if (strict && not_a_character)
        return false;
    if (U_FAILURE(error))
        fail("%s: cannot convert from %s: %s", name.c_str(), encoding, u_errorName(error));
    return true;
}

}  // namespace

std::string to_utf8(std::string_view in, const char* encoding, const std::string& name)
{
    std::string out;
    convert_to_utf8(in, encoding, name, false, out);
    return out;
}

bool known_encoding(const char* encoding)
{
    UErrorCode error = U_ZERO_ERROR;
    UConverter* c = ucnv_open(encoding, &error);
    ucnv_close(c);
    return U_SUCCESS(error);
}

input_bytes::~input_bytes()
{
    if (map) {
        munmap(map, bytes.size());
        stop_failing_on_bus_error();
    }
    if (fd > 0)  // never standard input's
        close(fd);
}

void read_input(const std::string& path, const char* encoding, input_bytes& in)
{
    const bool standard_input = path == "-";
    const int fd = standard_input ? 0 : open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd == -1 || fstat(fd, &st) != 0)
        fail("cannot read %s: %s", path.c_str(), strerror(errno));
    if (S_ISDIR(st.st_mode))
        fail("cannot read %s: it is a directory", path.c_str());
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > MOST)
        fail_too_large(path);
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        fail_on_bus_error("cannot read %s: it changed while it was read", path.c_str());
        void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            in.map = map;
            in.bytes = std::string_view(static_cast<const char*>(map), size_t(st.st_size));
            in.fd = fd;
            in.size = st.st_size;
            in.changed = st.st_mtim;
            if (binary_head(in.bytes.substr(0, SNIFF), path, encoding))
                fail_binary(path);
            // the rest populated at once: one call maps what page faults
            // would map a few pages at a time
            madvise(map, in.bytes.size(), MADV_POPULATE_READ);
            return;
        }
        stop_failing_on_bus_error();
    }
    // a binary file is known by its first 8 KB, before the rest is read
    const auto check_head = [&](std::string_view head) {
        if (binary_head(head, path, encoding))
            fail_binary(path);
    };
    if (!read_whole(fd, path, MOST, in.read, check_head, SNIFF))
        fail_too_large(path);
    in.bytes = in.read.bytes();
    if (!standard_input)
        close(fd);
}

void check_unchanged(const input_bytes& in, const std::string& path)
{
    struct stat now;
    if (in.fd != -1 &&
        (fstat(in.fd, &now) != 0 || now.st_size != in.size ||
         now.st_mtim.tv_sec != in.changed.tv_sec || now.st_mtim.tv_nsec != in.changed.tv_nsec))
        fail("cannot read %s: it changed while it was read", path.c_str());
}

const char* marked_encoding(std::string_view bytes, size_t* length)
{
    // UTF-32LE's mark first: it begins as UTF-16LE's does
    static const std::pair<std::string_view, const char*> MARKS[] = {
        {std::string_view("\xFF\xFE\0\0", 4), "UTF-32LE"},
        {std::string_view("\0\0\xFE\xFF", 4), "UTF-32BE"},
        {"\xEF\xBB\xBF", "UTF-8"},
        {"\xFF\xFE", "UTF-16LE"},
        {"\xFE\xFF", "UTF-16BE"},
    };
    for (const auto& [mark, encoding] : MARKS)
        if (starts_with(bytes, mark)) {
            *length = mark.size();
            return encoding;
        }
    *length = 0;
    return nullptr;
}

// UTF-8 as it is, unless a lone CR needs a copy made.
void take_utf8(std::string_view b, bool lone_cr, text_input& text)
{
    text.marked_up = false;
    if (lone_cr) {
        text.made = b;
        to_lf(text.made);
        text.utf8 = text.made;
    } else {
        text.utf8 = b;
    }
}

void decode_input(std::string_view b, const std::string& name, const char* encoding,
                  text_input& text)
{
    text.marked_up = true;
    // nothing to prepare (a download that failed) is no book: the old
    // output stays
    if (b.empty())
        fail("%s is empty", shown_name(name));
    switch (zip_kind_of(b)) {
        case zip_kind::epub:
            text.made = epub_text(b, name);
            text.utf8 = text.made;
            return;
        case zip_kind::other:
            fail("%s: a zip that is no EPUB: it holds no %s", name.c_str(), CONTAINER);
        case zip_kind::damaged:
            fail("%s: damaged EPUB: its zip is cut short or broken", name.c_str());
        case zip_kind::none:
            if (epub_name(name))
                fail("%s: damaged EPUB: it is no zip", name.c_str());
            break;
    }
    if (html_name(name) || looks_like_html(b)) {
        text.made = html_text(b, name, encoding);
        text.utf8 = text.made;
        return;
    }

    // a byte-order mark decides (a UTF-8 one on bytes that are not all
    // UTF-8: ICU makes the bad ones U+FFFD, which end as "?")
    const bool utf8_mark = starts_with(b, "\xEF\xBB\xBF");
    if (utf8_mark)
        if (const utf8_scan u = scan_utf8(b.substr(3)); u.valid)
            return take_utf8(b.substr(3), u.lone_cr, text);
    size_t skip = 0;
    const char* from = marked_encoding(b, &skip);
    if (!from) {
        from = utf16_by_nuls(b);
        // NUL bytes in a text of an encoding named by -f whose characters
        // are two or four bytes: that encoding, whatever their pattern (a
        // text of other scripts than Latin has too few for it)
        if (from && encoding && wide_encoding(encoding))
            from = encoding;
        else if (from && !*from)
            fail_binary(name);
    }
    bool multibyte = false;
    if (!from) {
        if (const utf8_scan u = scan_utf8(b); u.valid)
            return take_utf8(b, u.lone_cr, text);
        if (mostly_utf8(b)) {
            from = "UTF-8";
        } else if (encoding) {
            from = encoding;
        } else {
            const found_encoding found = encoding_by_bytes(b, name);
            from = found.name;
            multibyte = found.multibyte;
        }
    }
    text.marked_up = false;
    // a multibyte encoding is the detector's guess, taken only where every
    // byte is its character: a wrong guess would be mojibake
    if (!convert_to_utf8(b.substr(skip), from, name, multibyte, text.made))
        fail("%s: looks like %s, but not every byte of it reads as %s: name its encoding with -f",
             shown_name(name), from, from);
    to_lf(text.made);
    text.utf8 = text.made;
}
