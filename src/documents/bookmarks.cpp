// Reading the log. A record is a name of 1 to 255 bytes (anything but "/",
// newlines too), "/", a decimal number of at most 32 bits, which may follow
// white space and a sign as "%u" allows, and then any white space, which is
// skipped before the next name. A record that breaks these rules matches
// nothing; one without a number is left at the next line, any other after
// the bytes it took. Every record takes at least its "/", so every scan
// ends.
#include "documents/bookmarks.h"

#include "device/registers.h"
#include "state/reader_state.h"

#include <cctype>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t NAME_MAX_BYTES = 255;

int skip_space(FILE* f)
{
    int c;
    while ((c = getc(f)) != EOF && isspace(c)) {
    }
    return c;
}

}  // namespace

void open_bookmarks()
{
    reader.bookmarks_file = fopen("bookmarks", "r+");
}

uint32_t find_bookmark(const char* name)
{
    FILE* f = reader.bookmarks_file;
    const size_t name_length = strlen(name);
    uint32_t result = 0;
    rewind(f);
    int c = getc(f);
    while (c != EOF) {
        // The name, up to the next "/".
        char record[NAME_MAX_BYTES];
        size_t length = 0;
        for (; c != EOF && c != '/'; c = getc(f), length++)
            if (length < NAME_MAX_BYTES)
                record[length] = static_cast<char>(c);
        if (c == EOF)
            break;
        // The position; a "-" wraps it modulo 2^32, as "%d" wrote it.
        bool new_line = false;
        for (c = getc(f); c != EOF && isspace(c); c = getc(f))
            new_line |= c == '\n';
        const bool negative = c == '-';
        if (c == '+' || c == '-')
            c = getc(f);
        uint64_t value = 0;
        bool digits = false, fits = true;
        for (; c != EOF && isdigit(c); c = getc(f)) {
            digits = true;
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > UINT32_MAX) {
                fits = false;
                value = UINT32_MAX;
            }
        }
        if (!digits) {
            // No number: the scan goes on at the next line.
            while (!new_line && c != EOF && c != '\n')
                c = getc(f);
        }
        if (c != EOF && isspace(c))
            c = skip_space(f);
        if (digits && fits && length > 0 && length <= NAME_MAX_BYTES && length == name_length &&
            memcmp(record, name, length) == 0)
            result = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    }
    return result;
}

void save_bookmark()
{
    FILE* f = reader.bookmarks_file;
    if (!f)
        return;
    toggle_indicator();
    // Always at the true end: the file may have grown or shrunk since it
    // was read, and no line already there is ever overwritten.
    fseeko(f, 0, SEEK_END);
    fprintf(f, "%s/%d\n", reader.document_name, static_cast<int32_t>(reader.scroll_y));
    fflush(f);
    sync();
    toggle_indicator();
}
