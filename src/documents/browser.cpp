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

size_t listing_capacity, listing_length;

// Opening it for reading as a directory, as opendir does, without the
// buffer opendir would allocate. What the reading already names a file, a
// pipe, a device or a socket can never be opened so, and is not tried.
bool is_directory(const dirent* entry)
{
    switch (entry->d_type) {
        case DT_REG:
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

bool is_txt(const char* name)
{
    const size_t length = strlen(name);
    return length >= 4 && memcmp(name + length - 4, ".txt", 4) == 0;
}

// Appends name and suffix; a listing larger than the block grows it, with
// room kept for the NUL that ends the text.
void append_entry(const char* name, const char* suffix)
{
    const size_t name_length = strlen(name), suffix_length = strlen(suffix);
    const size_t needed = listing_length + name_length + suffix_length + 1;
    if (needed > listing_capacity) {
        while (listing_capacity < needed)
            listing_capacity *= 2;
        char* grown = static_cast<char*>(realloc(reader.text_buffer, listing_capacity));
        if (!grown)
            end_quietly();
        reader.text_buffer = grown;
    }
    memcpy(reader.text_buffer + listing_length, name, name_length);
    memcpy(reader.text_buffer + listing_length + name_length, suffix, suffix_length);
    listing_length += name_length + suffix_length;
}

}  // namespace

void list_directory()
{
    free(reader.text_buffer);
    reader.text_buffer = static_cast<char*>(malloc(LISTING_BLOCK));
    if (!reader.text_buffer)
        end_quietly();
    listing_capacity = LISTING_BLOCK;
    listing_length = 0;

    DIR* dir = opendir(".");
    if (!dir)
        end_quietly();
    video_title(".");
    while (const dirent* entry = readdir(dir))
        if (is_directory(entry))
            append_entry(entry->d_name, "/\n");
    rewinddir(dir);
    while (const dirent* entry = readdir(dir))
        if (is_txt(entry->d_name) && !is_directory(entry))
            append_entry(entry->d_name, "\n");
    closedir(dir);

    // The final newline becomes the NUL that ends the text; a reading that
    // gave no entry at all leaves an empty listing.
    reader.text_length = static_cast<uint32_t>(listing_length ? listing_length - 1 : 0);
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
