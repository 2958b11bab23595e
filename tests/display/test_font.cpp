// Cutting font strips: widths and positions from the marker row, the empty
// last glyph, colours compared in 16 bits, page_step, and the strips that
// are no font.
#include "display/font.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

class Font : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_video();
        reset_reader();
    }
};

TEST_F(Font, CutsGlyphsBetweenSeparators)
{
    // separator, 5 glyph columns, separator, 3 glyph columns, separator
    load_strip("|.....|...|", 14);
    EXPECT_EQ(reader.glyph_rects[33].x, 1);
    EXPECT_EQ(reader.glyph_rects[33].w, 5);
    EXPECT_EQ(reader.glyph_rects[34].x, 7);
    EXPECT_EQ(reader.glyph_rects[34].w, 3);
    EXPECT_EQ(reader.glyph_rects[35].x, 11);
    EXPECT_EQ(reader.glyph_rects[35].w, 65535);
    EXPECT_EQ(reader.glyph_end, 36);
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(reader.glyph_rects[c].y, 0);
        EXPECT_EQ(reader.glyph_rects[c].h, 14);
    }
    EXPECT_EQ(reader.glyph_rects[32].w, 0);
    EXPECT_EQ(reader.glyph_rects[36].x, 0);
    EXPECT_EQ(reader.glyph_rects[36].w, 0);
    EXPECT_EQ(reader.background_pixel, BACKGROUND_565);
    EXPECT_EQ(reader.font_surface->format->BitsPerPixel, 16);
    EXPECT_EQ(reader.font_surface->locked, 0);
}

TEST_F(Font, LastGlyphWithoutFinalSeparatorLosesItsLastColumn)
{
    load_strip("|.....|...", 14);
    EXPECT_EQ(reader.glyph_rects[34].x, 7);
    EXPECT_EQ(reader.glyph_rects[34].w, 2);
    EXPECT_EQ(reader.glyph_end, 35);
}

TEST_F(Font, MarkerRowCases)
{
    struct {
        const char* marker;
        uint16_t glyph_end;
        std::vector<std::pair<Sint16, Uint16>> rects;  // x, w from byte 33 on
    } cases[] = {
        {"||", 35, {{1, 0}, {2, 65535}}},        // adjacent separators: width 0
        {"|", 34, {{1, 65535}}},                // one column wide
        {"|......", 34, {{1, 5}}},              // no other separator: W - 2
        {"|..~...|", 36, {{1, 2}, {4, 3}, {8, 65535}}},  // converts to the separator
        {"|.||.|", 37, {{1, 1}, {3, 0}, {4, 1}}},
    };
    for (const auto& c : cases) {
        reset_reader();
        load_strip(c.marker, 10);
        EXPECT_EQ(reader.glyph_end, c.glyph_end) << c.marker;
        for (size_t k = 0; k < c.rects.size(); k++) {
            EXPECT_EQ(reader.glyph_rects[33 + k].x, c.rects[k].first) << c.marker << " " << k;
            EXPECT_EQ(reader.glyph_rects[33 + k].w, c.rects[k].second) << c.marker << " " << k;
        }
    }
}

TEST_F(Font, PageStepIsWholeLinesOfTheTextArea)
{
    const std::pair<int, int> cases[] = {{14, 238}, {20, 220}, {238, 238}, {239, 0}, {2, 238},
                                         {255, 0}, {119, 238}, {120, 120}};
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
    write_file(dir / "font.bmp", "not an image at all");
    EXPECT_EXIT(load_font(), ::testing::ExitedWithCode(0), "^$") << "not an image";
    for (int height : {1, 256, 300}) {
        write_strip(dir / "font.bmp", "|...|", height);
        EXPECT_EXIT(load_font(), ::testing::ExitedWithCode(0), "^$") << height;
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
