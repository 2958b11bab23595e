// Which encoding a text is in, decided from its bytes: a byte-order mark;
// else UTF-8 when the whole text is valid UTF-8 (other encodings almost
// never are, beyond ASCII), or nearly (a stray byte or two, each of which
// becomes "?"); else the -f encoding; else Windows-1252, unless ICU's
// detector finds in enough bytes beyond ASCII a single-byte encoding of
// Cyrillic or Greek (Windows-1251, KOI8-R, ISO-8859-5, Windows-1253,
// ISO-8859-7), which Latin text never is. NUL bytes mean UTF-16 (or the
// -f encoding where that is UTF-16 or UTF-32) or a binary file, which the
// first 8 KB decide before the rest is read. ICU converts, the same in every locale. At most 256
// MiB of an input is read: twice the 128 MiB that the reader shows of a document.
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

// The encoding of a text that is not UTF-8 and names none. The detector
// is deterministic, looks at the first 256 KiB, and is asked only where
// there are 64 bytes beyond ASCII to judge by: a Latin text with a few
// accents stays Windows-1252 whatever it would guess.
const char* single_byte_encoding(std::string_view b)
{
    constexpr size_t SAMPLE = 256 * 1024, EVIDENCE = 64;
    constexpr const char* LATIN = "windows-1252";
    static const char* const OTHER_SCRIPTS[] = {"windows-1251", "KOI8-R", "ISO-8859-5",
                                                "windows-1253", "ISO-8859-7"};
    const std::string_view sample = b.substr(0, SAMPLE);
    size_t beyond_ascii = 0;
    for (char c : sample)
        beyond_ascii += uint8_t(c) >= 0x80;
    if (beyond_ascii < EVIDENCE)
        return LATIN;
    UErrorCode error = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&error);
    ucsdet_setText(detector, sample.data(), int32_t(sample.size()), &error);
    const UCharsetMatch* match = ucsdet_detect(detector, &error);
    const char* found = match && U_SUCCESS(error) ? ucsdet_getName(match, &error) : nullptr;
    const char* chosen = LATIN;
    for (const char* other : OTHER_SCRIPTS)
        if (found && U_SUCCESS(error) && strcmp(found, other) == 0)
            chosen = other;
    ucsdet_close(detector);
    return chosen;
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

}  // namespace

// The text converted by ICU from encoding to UTF-8, in pieces, so that
// no output buffer of three times the input is needed up front.
std::string to_utf8(std::string_view in, const char* encoding, const std::string& name)
{
    UErrorCode error = U_ZERO_ERROR;
    UConverter* from = ucnv_open(encoding, &error);
    UConverter* to = ucnv_open("UTF-8", &error);
    if (U_FAILURE(error))
        fail("%s: unknown encoding '%s'", name.c_str(), encoding);
    std::string out;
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
    if (U_FAILURE(error))
        fail("%s: cannot convert from %s: %s", name.c_str(), encoding, u_errorName(error));
    ucnv_close(from);
    ucnv_close(to);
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
        fail("%s is empty", name == "-" ? "standard input" : name.c_str());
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
    if (!from) {
        if (const utf8_scan u = scan_utf8(b); u.valid)
            return take_utf8(b, u.lone_cr, text);
        from = mostly_utf8(b) ? "UTF-8" : encoding ? encoding : single_byte_encoding(b);
    }
    text.marked_up = false;
    text.made = to_utf8(b.substr(skip), from, name);
    to_lf(text.made);
    text.utf8 = text.made;
}
