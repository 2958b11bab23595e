// SDL_image decodes whatever a file claims, and some of its decoders trust
// too much: one spins for ever at the end of a cut file, another writes
// warnings without end, a few bytes can claim gigabytes of pixels, and a
// damaged header gives surfaces that SDL's own conversion cannot read. So
// the file reaches the decoders through a budget, the surfaces they ask for
// are held to a font's size while they decode, and what they give back is
// checked before anything reads it.
#include "display/font_image.h"

#include "platform/quiet_end.h"

#include <SDL_image.h>
#include <cerrno>
#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SDL 1.2 keeps a surface's pitch in 16 bits, so no wider image of 4 bytes
// a pixel can be loaded; the height is font_height, 8 bits, and row 1 gives
// the background.
constexpr int FONT_WIDTH_MAX = 16383, FONT_HEIGHT_MIN = 2, FONT_HEIGHT_MAX = 255;

// A decoder reads a file a few times over at most (the format tests read
// its start again and again); one that asks for more, or goes on reading
// once the file has ended, will never end.
constexpr uint64_t READ_FACTOR = 16, READ_SLACK = 1 << 20;
constexpr int READS_AT_END_MAX = 256;

struct font_file {
    int fd;
    uint64_t budget;   // bytes the decoders may still read
    int reads_at_end;  // reads that found the file ended
    bool decoding;     // the surface guard is on
} file = {-1, 0, 0, false};

int file_seek(SDL_RWops*, int offset, int whence)
{
    const off_t at = lseek(file.fd, offset, whence);
    return at < 0 || at > INT32_MAX ? -1 : int(at);
}

int file_read(SDL_RWops*, void* to, int size, int count)
{
    if (size <= 0 || count <= 0)
        return 0;
    const size_t wanted = size_t(size) * size_t(count);
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = read(file.fd, static_cast<char*>(to) + got, wanted - got);
        if (n > 0)
            got += size_t(n);
        else if (!(n == -1 && errno == EINTR))
            break;
    }
    if ((got < wanted && ++file.reads_at_end > READS_AT_END_MAX) || got > file.budget)
        end_quietly();
    file.budget -= got;
    return int(got / size_t(size));
}

int file_write(SDL_RWops*, const void*, int, int) { return -1; }
int file_close(SDL_RWops*) { return 0; }

// Rows that hold the width, and a palette wherever pixels are indices.
bool usable(const SDL_Surface* image)
{
    const SDL_PixelFormat* f = image->format;
    if (image->w < 1 || image->w > FONT_WIDTH_MAX || image->h < FONT_HEIGHT_MIN ||
        image->h > FONT_HEIGHT_MAX || !image->pixels || !f || f->BytesPerPixel < 1 ||
        f->BytesPerPixel > 4 || f->BitsPerPixel <= 8 * (f->BytesPerPixel - 1) ||
        f->BitsPerPixel > 8 * f->BytesPerPixel || image->pitch < image->w * f->BytesPerPixel)
        return false;
    if (f->BytesPerPixel > 1)
        return true;
    // SDL maps an index through a table of the palette's size
    if (!f->palette || !f->palette->colors || f->palette->ncolors < 1)
        return false;
    for (int y = 0; y < image->h; y++) {
        const Uint8* row = static_cast<const Uint8*>(image->pixels) + y * image->pitch;
        for (int x = 0; x < image->w; x++)
            if (row[x] >= f->palette->ncolors)
                return false;
    }
    return true;
}

}  // namespace

// Every surface is made here, the decoders' too; while the font decodes,
// one larger than any font ends the reader before its pixels take memory.
// Where SDL is a shared library, this SDL_CreateRGBSurface comes before
// SDL's own, which it finds behind itself; where SDL is linked in (the
// handheld's card), the linker sends every call of SDL's own here
// (--wrap=SDL_CreateRGBSurface) and names SDL's __real_.
#ifdef READER_SDL_LINKED_IN
#define SURFACE_GUARD __wrap_SDL_CreateRGBSurface
extern "C" SDL_Surface* __real_SDL_CreateRGBSurface(Uint32, int, int, int, Uint32, Uint32, Uint32,
                                                    Uint32);
#else
#define SURFACE_GUARD SDL_CreateRGBSurface
#endif

extern "C" SDL_Surface* SURFACE_GUARD(Uint32 flags, int width, int height, int depth, Uint32 r,
                                      Uint32 g, Uint32 b, Uint32 a)
{
#ifdef READER_SDL_LINKED_IN
    const auto sdl = __real_SDL_CreateRGBSurface;
#else
    // looked up on the first call; with one thread, nothing needs guarding
    using create = SDL_Surface* (*)(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32);
    static create sdl;
    if (!sdl)
        sdl = reinterpret_cast<create>(dlsym(RTLD_NEXT, "SDL_CreateRGBSurface"));
#endif
    if (file.decoding && (width > FONT_WIDTH_MAX || height > FONT_HEIGHT_MAX))
        end_quietly();
    return sdl(flags, width, height, depth, r, g, b, a);
}

SDL_Surface* decode_font_image()
{
    // O_NONBLOCK: a FIFO named font.bmp must not hold the open.
    file.fd = open("font.bmp", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (file.fd == -1 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        end_quietly();
    file.budget = uint64_t(st.st_size) * READ_FACTOR + READ_SLACK;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw)
        end_quietly();
    rw->seek = file_seek;
    rw->read = file_read;
    rw->write = file_write;
    rw->close = file_close;

    // The decoders' warnings would reach our stderr, which says nothing.
    const int saved_stderr = dup(2), quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet != -1)
        dup2(quiet, 2);
    file.decoding = true;
    SDL_Surface* image = IMG_Load_RW(rw, 0);
    file.decoding = false;
    if (saved_stderr != -1)
        dup2(saved_stderr, 2);
    for (int fd : {saved_stderr, quiet, file.fd})
        if (fd != -1)
            close(fd);
    SDL_FreeRW(rw);

    if (!image || !usable(image))
        end_quietly();
    return image;
}
