// Cutting font strips: widths and positions from the marker row, the empty
// last glyph, colours compared in 16 bits, page_step, and the strips that
// are no font.
#include "display/font.h"
#include "display/metrics.h"

#include "support/images.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class Font : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_video();
        reset_reader();
    }
};

TEST_F(Font, MarkerRowCases)
{
    struct {
        const char* name;
        const char* marker;
        uint16_t glyph_end;
        std::vector<std::pair<Sint16, Uint16>> rects;  // x, w from byte 33 on
    } cases[] = {
        {"5 and 3 columns, a final separator: an empty last glyph",
         "|.....|...|",
         36,
         {{1, 5}, {7, 3}, {11, 65535}}},
        {"no final separator: the last glyph loses a column", "|.....|...", 35, {{1, 5}, {7, 2}}},
        {"adjacent separators: width 0", "||", 35, {{1, 0}, {2, 65535}}},
        {"one column wide", "|", 34, {{1, 65535}}},
        {"no other separator: W - 2", "|......", 34, {{1, 5}}},
        {"a colour that converts to the separator's", "|..~...|", 36, {{1, 2}, {4, 3}, {8, 65535}}},
        {"runs of 1, 0 and 1", "|.||.|", 37, {{1, 1}, {3, 0}, {4, 1}, {6, 65535}}},
    };
    for (const auto& c : cases) {
        reset_reader();
        load_strip(c.marker, 14);
        EXPECT_EQ(reader.glyph_end, c.glyph_end) << c.name;
        for (int byte = 0; byte < 256; byte++) {
            const SDL_Rect& r = reader.glyph_rects[byte];
            const size_t k = size_t(byte - 33);
            // every byte without a glyph keeps x 0 and width 0
            const auto expected =
                byte >= 33 && k < c.rects.size() ? c.rects[k] : std::pair<Sint16, Uint16>{0, 0};
            EXPECT_EQ(r.x, expected.first) << c.name << ", byte " << byte;
            EXPECT_EQ(r.w, expected.second) << c.name << ", byte " << byte;
            EXPECT_EQ(r.y, 0) << c.name;
            EXPECT_EQ(r.h, 14) << c.name;
        }
        EXPECT_EQ(reader.background_pixel, BACKGROUND_565) << c.name;
        EXPECT_EQ(reader.font_surface->format->BitsPerPixel, 16) << c.name;
        EXPECT_EQ(reader.font_surface->locked, 0) << c.name << ": unlocked, so it can be blitted";
    }
}

TEST_F(Font, PageStepIsWholeLinesOfTheTextArea)
{
    // the pages of the 238 text rows, worked out by hand: the deliberate check
    static_assert(TEXT_ROWS == 238);
    const std::pair<int, int> cases[] = {{14, 238}, {20, 220}, {238, 238}, {239, 0},
                                         {2, 238},  {255, 0},  {119, 238}, {120, 120}};
    for (auto [height, step] : cases) {
        reset_reader();
        load_strip("|...|", height);
        EXPECT_EQ(reader.font_height, height);
        EXPECT_EQ(reader.page_step, step) << height;
    }
}

TEST_F(Font, MoreThan223GlyphsStopAtByte255)
{
    const std::pair<int, uint16_t> cases[] = {{222, 256}, {223, 256}, {300, 256}};
    for (auto [separators, glyph_end] : cases) {
        reset_reader();
        // separators columns after column 0, each glyph 2 wide
        load_strip(strip_for_widths(std::vector<int>(size_t(separators), 2)), 10);
        EXPECT_EQ(reader.glyph_end, glyph_end) << separators;
        EXPECT_EQ(reader.glyph_rects[255].x, 1 + 3 * 222) << separators;
        // 222 separators leave byte 255 as the empty last glyph; more close
        // it with its real width.
        EXPECT_EQ(reader.glyph_rects[255].w, separators == 222 ? 65535 : 2) << separators;
        EXPECT_EQ(reader.glyph_rects[0].w, 0);
        EXPECT_EQ(reader.glyph_rects[32].w, 0);
    }
}

TEST_F(Font, UnusableImagesEndTheProcessQuietly)
{
    temp_dir dir;
    scoped_cwd in(dir.path);
    EXPECT_EXIT(load_font(), ::testing::ExitedWithCode(0), "^$") << "missing";
    for (int height : {1, 256, 300}) {
        write_strip(dir / "font.bmp", "|...|", height);
        EXPECT_EXIT(load_font(), ::testing::ExitedWithCode(0), "^$") << height;
    }
    // Each once crashed, hung or filled stderr: now each ends the reader at
    // once, silently (the time limit catches a hang). Images that claim
    // gigabytes are rows of the bad-input sweep, which measures memory.
    const std::pair<const char*, std::string> damaged[] = {
        {"not an image", "not an image at all"},
        {"a GIF cut inside an extension", gif_cut_in_extension()},
        {"a PNG cut after a text chunk", png_cut_after_text()},
        {"a PCX of width -1", pcx_width_minus_one()},
        {"a 4-bit BMP without a palette", bmp_bit_count_8004()},
        {"pixels past the palette", bmp_pixels_past_palette()},
    };
    for (const auto& [name, bytes] : damaged) {
        write_file(dir / "font.bmp", bytes);
        EXPECT_EXIT(load_font(), ::testing::ExitedWithCode(0), "^$") << name;
    }
    // a FIFO would hold the open for ever; a directory is no image either
    unlink((dir / "font.bmp").c_str());
    ASSERT_EQ(mkfifo((dir / "font.bmp").c_str(), 0600), 0);
    EXPECT_EXIT(load_font(), ::testing::ExitedWithCode(0), "^$") << "a FIFO";
    unlink((dir / "font.bmp").c_str());
    ASSERT_EQ(mkdir((dir / "font.bmp").c_str(), 0755), 0);
    EXPECT_EXIT(load_font(), ::testing::ExitedWithCode(0), "^$") << "a directory";
}

// The strip of the usual fixture font in other formats: each is cut as
// the BMP is, whatever its content under the name font.bmp.
TEST_F(Font, AnyFormatThatSdlImageReadsIsAFont)
{
    temp_dir dir;
    const std::string marker = strip_for_widths({5, 3, 0, 7});
    write_strip(dir / "strip.bmp", marker, 14);
    SDL_Surface* strip = SDL_LoadBMP((dir / "strip.bmp").c_str());
    ASSERT_NE(strip, nullptr);
    std::string rgb;
    for (int y = 0; y < strip->h; y++)
        for (int x = 0; x < strip->w; x++) {
            Uint8 r, g, b;
            SDL_GetRGB(surface_pixel(strip, x, y), strip->format, &r, &g, &b);
            rgb += char(r), rgb += char(g), rgb += char(b);
        }
    const int w = strip->w, h = strip->h;
    SDL_FreeSurface(strip);
    load_strip(marker, 14);
    const std::vector<SDL_Rect> expected(reader.glyph_rects, reader.glyph_rects + 256);
    const uint32_t background = reader.background_pixel;
    for (const auto& [name, bytes] :
         {std::pair{"PNG", png_of(w, h, rgb)}, {"PPM", ppm_of(w, h, rgb)}}) {
        reset_reader();
        write_file(dir / "font.bmp", bytes);
        scoped_cwd in(dir.path);
        load_font();
        EXPECT_EQ(reader.glyph_end, 38) << name;
        EXPECT_EQ(reader.background_pixel, background) << name;
        for (int c = 0; c < 256; c++) {
            EXPECT_EQ(reader.glyph_rects[c].x, expected[size_t(c)].x) << name << " " << c;
            EXPECT_EQ(reader.glyph_rects[c].w, expected[size_t(c)].w) << name << " " << c;
        }
        EXPECT_EQ(surface_pixel(reader.font_surface, 1, 5), ink_colour(33, 0)) << name;
    }
}

TEST(SurfacePixel, ReadsEachPixelSize)
{
    for (int depth : {8, 16, 24, 32}) {
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 3, depth, 0, 0, 0, 0);
        ASSERT_NE(s, nullptr);
        Uint8* p = static_cast<Uint8*>(s->pixels) + 2 * s->pitch + 3 * s->format->BytesPerPixel;
        const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
        memcpy(p, bytes, s->format->BytesPerPixel);
        // little-endian, like the handheld and the PC
        const uint32_t expected = depth == 8    ? 0x12
                                  : depth == 16 ? 0x3412
                                  : depth == 24 ? 0x563412
                                                : 0x78563412;
        EXPECT_EQ(surface_pixel(s, 3, 2), expected) << depth;
        EXPECT_EQ(surface_pixel(s, 2, 2), 0u) << depth;
        SDL_FreeSurface(s);
    }
}

}  // namespace
