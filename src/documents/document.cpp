// Loading a file into text_buffer. A regular file is read with one read of
// its size; anything else (a pipe, a terminal, a FIFO) is read to its end.
// Either way no more is kept than the line table could ever show.
#include "documents/document.h"

#include "device/registers.h"
#include "display/layout.h"
#include "documents/bookmarks.h"
#include "platform/platform.h"
#include "state/reader_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Every display line holds at most 255 bytes and skips at most one more, so
// bytes beyond this can never reach the screen.
constexpr size_t DOCUMENT_BYTES_MAX = size_t{LINE_TABLE_CAPACITY} * 256;
constexpr size_t STREAM_CHUNK = 65536;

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
        exit(0);
    return grown;
}

void read_file(FILE* file, size_t size)
{
    reader.text_buffer = static_cast<char*>(allocate(nullptr, size + 1));
    reader.text_length = static_cast<uint32_t>(fread(reader.text_buffer, 1, size, file));
}

void read_stream(FILE* file)
{
    size_t capacity = STREAM_CHUNK, length = 0;
    char* block = static_cast<char*>(allocate(nullptr, capacity + 1));
    size_t got;
    while (length < DOCUMENT_BYTES_MAX &&
           (got = fread(block + length, 1, capacity - length, file)) > 0) {
        length += got;
        if (length == capacity && capacity < DOCUMENT_BYTES_MAX) {
            capacity = capacity * 2 < DOCUMENT_BYTES_MAX ? capacity * 2 : DOCUMENT_BYTES_MAX;
            block = static_cast<char*>(allocate(block, capacity + 1));
        }
    }
    reader.text_buffer = block;
    reader.text_length = static_cast<uint32_t>(length);
}

}  // namespace

void open_document(const char* path)
{
    cpu_clock_fast();
    // path may lie in the listing that is released below: take what is
    // needed from it first.
    take_document_name(path);
    FILE* file = fopen(path, "r");
    if (file)
        video_title(path);
    free(reader.text_buffer);
    reader.text_buffer = nullptr;
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode))
        exit(0);

    if (S_ISREG(st.st_mode)) {
        fseeko(file, 0, SEEK_END);
        const off_t end = ftello(file);
        fseeko(file, 0, SEEK_SET);
        read_file(file, static_cast<size_t>(std::clamp<off_t>(end, 0, DOCUMENT_BYTES_MAX)));
    } else {
        read_stream(file);
    }
    reader.text_buffer[reader.text_length] = '\0';
    fclose(file);

    reader.scroll_y = 0;
    if (reader.bookmarks_file)
        reader.scroll_y = find_bookmark(reader.document_name);
    layout_text();
    reader.reader_mode = MODE_READING;
    cpu_clock_slow();
}
