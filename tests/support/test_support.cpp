/*
 * Holds the tests' shared fixtures: temporary folders and working-directory scopes that undo
 * themselves, font strips painted into a BMP and loaded through the reader's own load_font, and
 * copies of the screen's pixels. write_strip reads a marker string column by column and paints
 * each glyph column with ink_colour. That colour encodes the glyph's byte and column, so a drawn
 * pixel tells which glyph and column produced it. load_strip starts video first for SDL surfaces
 * and runs load_font from the strip's folder.
 */
#include "support/test_support.h"

#include "display/font.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

void reset_reader() { release_all(); }

temp_dir::temp_dir()
{
    char name[] = "/tmp/reader-test-XXXXXX";
    if (!mkdtemp(name))
        harness_fail(std::string("mkdtemp: ") + strerror(errno));
    path = name;
}

temp_dir::~temp_dir()
{
    std::error_code ignored;
    // Owner permissions are added back first so that remove_all can enter folders a test made
    // unreadable; any errors are ignored.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

// The old directory is held as a descriptor, so the destructor returns there with fchdir even if
// its path has changed meanwhile.
scoped_cwd::scoped_cwd(const std::string& path) : saved(open(".", O_RDONLY | O_DIRECTORY))
{
    if (saved == -1 || chdir(path.c_str()) != 0)
        harness_fail("cannot enter " + path + ": " + strerror(errno));
}

scoped_cwd::~scoped_cwd()
{
    if (fchdir(saved) != 0)
        harness_fail(std::string("cannot return to the test's directory: ") + strerror(errno));
    close(saved);
}

uint16_t ink_colour(int byte, int column)
{
    // Red holds byte % 32, green column % 64 and blue byte / 32 + 1. Blue is never 0 and at most 4
    // for bytes up to 126, so ink differs from both the separator and the background. For example,
    // byte 33 and column 0 give 0x0802.
    return static_cast<uint16_t>((byte % 32) << 11 | (column % 64) << 5 | (byte / 32 + 1));
}

std::string strip_for_widths(const std::vector<int>& widths)
{
    // Widths {2, 3} give "|..|...|".
    std::string marker = "|";
    for (int w : widths)
        marker += std::string(size_t(w), '.') + "|";
    return marker;
}

void write_strip(const std::string& path, const std::string& marker, int height)
{
    const int width = int(marker.size());
    SDL_Surface* image =
        SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    ASSERT_NE(image, nullptr);
    auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        Uint8* p = static_cast<Uint8*>(image->pixels) + y * image->pitch + x * 3;
        Uint32 value = SDL_MapRGB(image->format, r, g, b);
        p[0] = Uint8(value), p[1] = Uint8(value >> 8), p[2] = Uint8(value >> 16);
    };
    auto put565 = [&](int x, int y, uint16_t c) {
        // Each 5-6-5 field is shifted up to 8 bits, so it converts back to the same 16-bit value.
        put(x, y, Uint8((c >> 11) << 3), Uint8(((c >> 5) & 63) << 2), Uint8((c & 31) << 3));
    };
    int byte = 33, column = 0;
    for (int x = 0; x < width; x++) {
        const char kind = marker[size_t(x)];
        for (int y = 0; y < height; y++) {
            if (kind == '|')
                put565(x, y, SEPARATOR_565);
            else if (kind == '~')
                put(x, y, 250, 3, 2);  // 5-6-5: 0xF800 as well
            else
                put565(x, y, y == 0 ? BACKGROUND_565 : ink_colour(byte, column));
        }
        // Any non-glyph column after the first ends a glyph, so the glyph columns that follow
        // belong to the next byte, counting from 33.
        if (kind == '.') {
            column++;
        } else if (x > 0) {
            byte++;
            column = 0;
        }
    }
    // The pixel below the first separator is the background sample.
    if (height > 1)
        put565(0, 1, BACKGROUND_565);
    ASSERT_EQ(SDL_SaveBMP(image, path.c_str()), 0);
    SDL_FreeSurface(image);
}

void load_strip(const std::string& marker, int height)
{
    start_video();
    temp_dir dir;
    write_strip(dir / "font.bmp", marker, height);
    scoped_cwd in(dir.path);
    load_font();
}

void load_five_pixel_font(int height)
{
    // 94 glyphs of 5 columns each cover bytes 33 to 126.
    load_strip(strip_for_widths(std::vector<int>(94, 5)), height);
}

namespace {

std::vector<uint16_t> pixels_of(SDL_Surface* surface)
{
    // Copied row by row, since a surface's pitch may be wider than its SCREEN_WIDTH pixels of 2
    // bytes.
    std::vector<uint16_t> pixels(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        memcpy(&pixels[size_t(y) * SCREEN_WIDTH],
               static_cast<Uint8*>(surface->pixels) + y * surface->pitch, SCREEN_WIDTH * 2);
    return pixels;
}

}  // namespace

std::vector<uint16_t> shown_picture() { return pixels_of(SDL_GetVideoSurface()); }
std::vector<uint16_t> drawing_page() { return pixels_of(reader.screen); }
