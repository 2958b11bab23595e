// The listing of the working directory, made in one pass over its entries.
// Whether an entry can be opened as a directory is the only test of its
// type, so a link to a directory is a directory and a directory that
// cannot be read is not.
#include "documents/browser.h"

#include "display/layout.h"
#include "documents/document.h"
#include "platform/platform.h"
#include "platform/quiet_end.h"
#include "state/reader_state.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t LISTING_BLOCK = 1048576;

// The directory's records come straight from the kernel, a block of them
// a call: readdir would add a call, a lock and its release for each one.
alignas(dirent64) char records[32768];

// One pass over the directory gathers the listing in two regions, the
// directories in one and the ".txt" files in the other, each in reading
// order; the files join the directories after the last entry.
struct region {
    char* bytes;
    size_t capacity, length;
};

region start_region()
{
    char* bytes = static_cast<char*>(malloc(LISTING_BLOCK));
    if (!bytes)
        end_quietly();
    return {bytes, LISTING_BLOCK, 0};
}

// Room for more bytes and the NUL that ends the text: a listing larger
// than the block grows it.
void make_room(region& r, size_t more)
{
    const size_t needed = r.length + more + 1;
    if (needed <= r.capacity)
        return;
    while (r.capacity < needed)
        r.capacity *= 2;
    char* grown = static_cast<char*>(realloc(r.bytes, r.capacity));
    if (!grown)
        end_quietly();
    r.bytes = grown;
}

// Opening it for reading as a directory, as opendir does, without the
// buffer opendir would allocate. What the reading already names a file, a
// pipe, a device or a socket can never be opened so, and is not tried.
bool is_directory(const dirent64* entry)
{
    if (entry->d_type == DT_REG)  // the most common, at the least cost
        return false;
    switch (entry->d_type) {
        case DT_FIFO:
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK: return false;
        default: break;  // a directory, a link, or a file system that does not say
    }
    const int fd = open(entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1)
        return false;
    close(fd);
    return true;
}

// Copies the name as it is, whatever bytes it holds, with its NUL: its
// length found in the same scan. Gives where the NUL went.
char* copy_name(char* to, const char* name)
{
    const char* from = name;
    char* at = to;
    char c;
    do {
        c = *from++;
        *at++ = c;
    } while (c != 0);
    return to + (from - name - 1);  // found from the source: a load and a store a byte
}

}  // namespace

void list_directory()
{
    release_text();
    region directories = start_region(), files = start_region();

    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir == -1)
        end_quietly();
    video_title(".");
    // A reading that fails ends the listing, as the end of the entries does.
    for (long got;
         (got = getdents64(dir, reinterpret_cast<dirent64*>(records), sizeof records)) > 0;) {
        // A record holds its name and NUL after a header of 19 bytes, so the
        // block is room enough for its names, each with "/" and a newline.
        make_room(directories, size_t(got));
        make_room(files, size_t(got));
        char* to_directories = directories.bytes + directories.length;
        char* to_files = files.bytes + files.length;
        for (long at = 0; at < got;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(records + at);
            at += entry->d_reclen;
            if (is_directory(entry)) {
                to_directories = copy_name(to_directories, entry->d_name);
                *to_directories++ = '/';
                *to_directories++ = '\n';
            } else {
                // kept only when the name ends in ".txt", compared byte for byte
                char* end = copy_name(to_files, entry->d_name);
                if (end - to_files >= 4 && memcmp(end - 4, ".txt", 4) == 0) {
                    *end++ = '\n';
                    to_files = end;
                }
            }
        }
        directories.length = size_t(to_directories - directories.bytes);
        files.length = size_t(to_files - files.bytes);
    }
    close(dir);
    make_room(directories, files.length);
    memcpy(directories.bytes + directories.length, files.bytes, files.length);
    directories.length += files.length;
    free(files.bytes);

    // The final newline becomes the NUL that ends the text; a reading that
    // gave no entry at all leaves an empty listing.
    install_text(directories.bytes,
                 static_cast<uint32_t>(directories.length ? directories.length - 1 : 0));
    reader.text_buffer[reader.text_length] = '\0';

    reader.scroll_y = 0;
    layout_text();
    reader.reader_mode = MODE_BROWSING;
}

char* selected_entry()
{
    // The entry is the whole paragraph that holds the top display line.
    uint32_t n = reader.scroll_y / reader.font_height;
    while (n > 0 && reader.text_buffer[reader.line_table[n].start - 1] != '\n')
        n--;
    char* entry = reader.text_buffer + reader.line_table[n].start;
    // It ends at the first newline, or at the NUL that ends the listing:
    // found in the text itself, whatever the line table could hold.
    entry[strcspn(entry, "\n")] = '\0';
    return entry;
}

void open_selected_entry()
{
    char* entry = selected_entry();
    if (chdir(entry) == 0)
        list_directory();
    else
        open_document(entry);
}
