// The single instance of the reader state, zero-filled static storage, so
// that the 4 MiB line table costs no allocation, and the one place where
// what it owns is put in place and let go.
#include "state/reader_state.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

reader_state reader;

namespace {

// What install_device put in place: a test's own block behind the views is
// not the state's to let go.
bool device_installed;
size_t device_size;

}  // namespace

void install_text(char* block, uint32_t length)
{
    free(reader.text_buffer);
    reader.text_buffer = block;
    reader.text_length = length;
}

void release_text() { install_text(nullptr, 0); }

void install_shifted_font(uint8_t* block, uint8_t* pixels, const SDL_Surface* of)
{
    free(reader.shifted_font_block);
    reader.shifted_font_block = block;
    reader.shifted_font = pixels;
    reader.shifted_font_of = of;
}

void install_font(SDL_Surface* font)
{
    install_shifted_font(nullptr, nullptr, nullptr);
    SDL_FreeSurface(reader.font_surface);
    reader.font_surface = font;
}

void release_font() { install_font(nullptr); }

void install_bookmarks(FILE* file)
{
    if (reader.bookmarks_file)
        fclose(reader.bookmarks_file);
    reader.bookmarks_file = file;
}

void release_bookmarks()
{
    install_bookmarks(nullptr);
    if (reader.bookmarks_dir != -1)
        close(reader.bookmarks_dir);
    reader.bookmarks_dir = -1;
}

void install_device(int fd, void* block, size_t size)
{
    release_device();
    reader.device_fd = fd;
    reader.device_block = block;
    reader.device_regs16 = static_cast<volatile uint16_t*>(block);
    reader.device_regs32 = static_cast<volatile uint32_t*>(block);
    device_installed = true;
    device_size = size;
}

void release_device()
{
    if (device_installed) {
        if (reader.device_block)
            munmap(reader.device_block, device_size);
        close(reader.device_fd);
        device_installed = false;
    }
    reader.device_fd = -1;
    reader.device_block = nullptr;
    reader.device_regs16 = nullptr;
    reader.device_regs32 = nullptr;
}

void release_all()
{
    release_text();
    release_font();
    release_bookmarks();
    release_device();
    SDL_Surface* const screen = reader.screen;
    SDL_Joystick* const joystick = reader.joystick;
    memset(&reader, 0, sizeof reader);
    reader.screen = screen;
    reader.joystick = joystick;
    reader.device_fd = -1;
    reader.bookmarks_dir = -1;
}
