// The log. A record is a name of 1 to 255 bytes (anything but "/",
// newlines too), "/", a decimal number of at most 32 bits, which may follow
// white space and a sign as "%u" allows, and then any white space, which is
// skipped before the next name. A record that breaks these rules matches
// nothing; one without a number is left at the next line, any other after
// the bytes it took. Every record takes at least its "/", so every scan
// ends. Records are written "%s/%d\n", each with one write at the end.
#include "documents/bookmarks.h"

#include "device/registers.h"
#include "platform/platform.h"
#include "state/reader_state.h"

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t NAME_MAX_BYTES = 255;

// Only a regular file is a log: a FIFO would block, a device never end.
// One that cannot be written (a locked card, another user's) is still
// read. O_APPEND puts every write at the end as it is then, whoever else
// writes the file; the reader never creates it.
FILE* open_log(int dir)
{
    int fd = open_in(dir, "bookmarks", O_RDWR | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    const bool writable = fd != -1;
    if (!writable)
        fd = open_in(dir, "bookmarks", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd != -1 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    FILE* f = fd == -1 ? nullptr : fdopen(fd, writable ? "a+" : "r");
    if (fd != -1 && !f)
        close(fd);
    return f;
}

// Whether the name now names another file, or none: an editor or a sync
// tool has replaced the log by a rename, or removed it.
bool replaced()
{
    struct stat open_file, named;
    if (reader.bookmarks_dir == -1 || fstat(fileno(reader.bookmarks_file), &open_file) != 0)
        return false;
    return stat_in(reader.bookmarks_dir, "bookmarks", &named) != 0 ||
           named.st_dev != open_file.st_dev || named.st_ino != open_file.st_ino;
}

void reopen_log() { install_bookmarks(open_log(reader.bookmarks_dir)); }

// One record, one write: two readers saving at once cannot mix their
// bytes. A record always starts a line, also after a last line that lacks
// its newline (a save cut short, an editor); a write cut short (a full
// card) is taken back off, so that no fragment can swallow the next save.
// Only a record written whole is said to be saved.
void append_record(int fd)
{
    char record[1 + 255 + 1 + 11 + 1 + 1];  // newline, name, "/", %d, newline, NUL
    char* line = record + 1;
    const int length = snprintf(line, sizeof record - 1, "%s/%d\n", reader.document_name,
                                static_cast<int32_t>(reader.scroll_y));
    if (length < 0 || size_t(length) >= sizeof record - 1)
        return;
    size_t size = size_t(length);
    struct stat st;
    char last;
    if (fstat(fd, &st) == 0 && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1 &&
        last != '\n') {
        *--line = '\n';
        size++;
    }
    const ssize_t written = write(fd, line, size);
    if (written > 0 && size_t(written) == size)
        video_bookmark_saved(reader.document_name);
    if (written > 0 && size_t(written) < size) {
        // Should the cut fail too, the fragment stays, and the next record
        // still starts a line of its own.
        const off_t end = lseek(fd, 0, SEEK_CUR);
        [[maybe_unused]] const bool cut = end >= written && ftruncate(fd, end - written) == 0;
    }
}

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
    reader.bookmarks_dir = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    install_bookmarks(open_log(WORKING_DIR));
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
    if (reader.bookmarks_file && replaced())
        reopen_log();
    FILE* f = reader.bookmarks_file;
    if (!f || (fcntl(fileno(f), F_GETFL) & O_ACCMODE) == O_RDONLY)
        return;
    toggle_indicator();
    append_record(fileno(f));
    sync();
    toggle_indicator();
}
