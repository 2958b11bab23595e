// Loading a file into text_buffer. A regular file is read in one go, to the
// size it reports; anything else (a pipe, a terminal, a FIFO, a file of
// /proc that reports no size) is read to its end. Either way no more is
// kept than the line table could ever show, and opening never blocks.
#include "documents/document.h"

#include "device/registers.h"
#include "display/layout.h"
#include "documents/bookmarks.h"
#include "platform/platform.h"
#include "platform/quiet_end.h"
#include "state/reader_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every display line holds at most 255 bytes and skips at most one more, so
// bytes beyond this can never reach the screen.
constexpr size_t DOCUMENT_BYTES_MAX = size_t{LINE_TABLE_CAPACITY} * 256;
constexpr size_t STREAM_CHUNK = 65536;
constexpr uint32_t QUIT_CHECK_MS = 100;

// The final path component, or the empty name when it would not fit:
// a shortened name could find another document's bookmarks.
void take_document_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    const size_t length = strlen(name);
    if (length >= sizeof reader.document_name)
        reader.document_name[0] = '\0';
    else
        memcpy(reader.document_name, name, length + 1);
}

void* allocate(void* block, size_t size)
{
    void* grown = realloc(block, size);
    if (!grown)
        end_quietly();
    return grown;
}

// Up to size bytes, as many as the file still has.
void read_file(int fd, size_t size)
{
    char* block = static_cast<char*>(allocate(nullptr, size + 1));
    size_t length = 0;
    while (length < size) {
        const ssize_t got = read(fd, block + length, size - length);
        if (got > 0)
            length += size_t(got);
        else if (!(got == -1 && errno == EINTR))
            break;
    }
    install_text(block, static_cast<uint32_t>(length));
}

// A stream may take as long as its writer likes, so it is read without
// blocking, waiting in poll between reads, and a quit (a signal, or the
// window's close button) ends the reader within a fraction of a second
// rather than at the stream's end. A FIFO that no writer holds reads as
// its end at once.
void read_stream(int fd)
{
    size_t capacity = STREAM_CHUNK, length = 0;
    char* block = static_cast<char*>(allocate(nullptr, capacity + 1));
    for (uint32_t checked = monotonic_ms(); length < DOCUMENT_BYTES_MAX;) {
        if (length == capacity) {
            capacity = std::min(capacity * 2, DOCUMENT_BYTES_MAX);
            block = static_cast<char*>(allocate(block, capacity + 1));
        }
        const ssize_t got = read(fd, block + length, capacity - length);
        if (got > 0) {
            length += size_t(got);
        } else if (got == -1 && errno == EAGAIN) {
            pollfd wait = {fd, POLLIN, 0};
            poll(&wait, 1, int{QUIT_CHECK_MS});
        } else if (!(got == -1 && errno == EINTR)) {
            break;
        }
        if (monotonic_ms() - checked >= QUIT_CHECK_MS) {
            if (quit_requested())
                end_quietly();
            checked = monotonic_ms();
        }
    }
    install_text(block, static_cast<uint32_t>(length));
}

}  // namespace

void open_document(const char* path)
{
    cpu_clock_fast();
    // path may lie in the listing that is released below: take what is
    // needed from it first.
    take_document_name(path);
    // Without O_NONBLOCK the open of a FIFO would wait for a writer, for
    // ever if none comes.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd != -1)
        video_title(path);
    release_text();
    struct stat st;
    if (fd == -1 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        end_quietly();

    // A regular file of size 0 may still have content (/proc/cpuinfo).
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        read_file(fd, static_cast<size_t>(std::min<off_t>(st.st_size, DOCUMENT_BYTES_MAX)));
    else
        read_stream(fd);
    reader.text_buffer[reader.text_length] = '\0';
    close(fd);

    reader.scroll_y = 0;
    if (reader.bookmarks_file)
        reader.scroll_y = find_bookmark(reader.document_name);
    layout_text();
    reader.reader_mode = MODE_READING;
    cpu_clock_slow();
}
