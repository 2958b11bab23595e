// The page renderer: where glyphs land (justification shares, base widths,
// the empty glyph), what a scroll moves and what it paints, the border rows,
// the page positions of scrolling traces, and its own glyph copies against
// SDL's.
#include "display/renderer.h"

#include "display/font.h"
#include "display/layout.h"
#include "display/view.h"
#include "platform/platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t POISON = 0x07E0;  // green: neither ink nor background

class Renderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_video();
        reset_reader();
        load_five_pixel_font();
    }

    // One hand-made line at the top of the screen, drawn and shown.
    void show_line(const std::string& text, uint8_t gaps, uint16_t spare)
    {
        set_text(text);
        reader.line_table[0] = {0, uint8_t(text.size()), gaps, spare};
        reader.line_count = 1;
        draw_view(true);
    }

    // The x of every glyph of the top line, from its first ink column.
    std::vector<int> glyph_columns()
    {
        const auto picture = shown_picture();
        std::vector<int> xs;
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            const uint16_t p = picture[size_t(2 * SCREEN_WIDTH + x)];  // glyph row 1
            for (int c = 33; c < 127; c++)
                if (p == ink_colour(c, 0))
                    xs.push_back(x);
        }
        return xs;
    }
};

TEST_F(Renderer, JustificationSharesGrowToTheRight)
{
    struct {
        const char* name;
        std::string text;
        uint8_t gaps;
        uint16_t spare;
        std::vector<int> xs;
    } cases[] = {
        {"two gaps share 5", "ab cd ef", 2, 5, {2, 8, 19, 25, 37, 43}},
        {"23 over 8: 2, 3, 3, ...",
         "a a a a a a a a a",
         8,
         23,
         {2, 13, 25, 37, 49, 61, 73, 85, 97}},
        {"tabs stretch from 9", "a\tb\tc", 2, 4, {2, 19, 36}},
        {"spare 0 keeps base widths", "a b\tc", 2, 0, {2, 11, 26}},
        {"gaps 0 keeps base widths", "a b c", 0, 30, {2, 11, 20}},
        {"gaps beyond the count keep base width", "a b c", 1, 10, {2, 21, 30}},
        {"silent bytes draw and move nothing", "a\x01\x80\rb", 0, 0, {2, 8}},
        {"the empty glyph moves nothing",
         "a\x7f\x7f"
         "b",
         0,
         0,
         {2, 8}},
    };
    for (const auto& c : cases) {
        show_line(c.text, c.gaps, c.spare);
        EXPECT_EQ(glyph_columns(), c.xs) << c.name;
    }
}

TEST_F(Renderer, GlyphsAreCopiedWholeAndBordersCleared)
{
    show_line("a", 0, 0);
    const auto picture = shown_picture();
    // rows 1..14 hold the glyph's rows 0..13; row 1 is its marker row
    for (int row = 0; row < 14; row++)
        for (int col = 0; col < 5; col++)
            EXPECT_EQ(picture[size_t((row + 1) * SCREEN_WIDTH + 2 + col)],
                      row == 0 ? BACKGROUND_565 : ink_colour('a', col));
    EXPECT_EQ(picture[size_t(2 * SCREEN_WIDTH + 7)], BACKGROUND_565);  // the separator is not drawn
    for (int x = 0; x < SCREEN_WIDTH; x++) {
        EXPECT_EQ(picture[size_t(x)], BACKGROUND_565);
        EXPECT_EQ(picture[size_t((SCREEN_HEIGHT - 1) * SCREEN_WIDTH + x)], BACKGROUND_565);
    }
}

std::string numbered_lines(int count)
{
    std::string text;
    for (int k = 0; k < count; k++)
        text += std::string(size_t(k % 40 + 1), char('!' + k % 90)) + "\n";
    return text;
}

void poison_drawing_row(int row)
{
    SDL_Rect r = {0, Sint16(row), SCREEN_WIDTH, 1};
    SDL_FillRect(reader.screen, &r, POISON);
}

bool row_is(const std::vector<uint16_t>& picture, int row, uint16_t colour)
{
    for (int x = 0; x < SCREEN_WIDTH; x++)
        if (picture[size_t(row * SCREEN_WIDTH + x)] != colour)
            return false;
    return true;
}

std::vector<int> every_row()
{
    std::vector<int> rows(SCREEN_HEIGHT);
    for (int row = 0; row < SCREEN_HEIGHT; row++)
        rows[size_t(row)] = row;
    return rows;
}

// Both pages hold the new text, whatever they held before: the next
// scroll moves it on either.
TEST_F(Renderer, ANewTextIsDrawnIntoBothPages)
{
    set_text(numbered_lines(100));
    break_lines();
    reader.scroll_y = 28;
    reader.back_buffer_y = reader.front_buffer_y = 28;  // as an old text left them
    for (int k = 0; k < 2; k++) {
        for (int row = 0; row < SCREEN_HEIGHT; row++)
            poison_drawing_row(row);
        video_flip(reader.screen);
    }
    draw_all_pages();
    const auto shown = shown_picture(), drawing = drawing_page();
    for (int row = 0; row < SCREEN_HEIGHT; row++) {
        ASSERT_FALSE(row_is(shown, row, POISON)) << row;
        ASSERT_FALSE(row_is(drawing, row, POISON)) << row;
    }
    EXPECT_EQ(drawing, shown);
    EXPECT_EQ(reader.back_buffer_y, 28u);
    EXPECT_EQ(reader.front_buffer_y, 28u);
    reader.scroll_y = 14;
    draw_view(false);
    const auto scrolled = shown_picture();
    draw_view(true);
    EXPECT_EQ(scrolled, shown_picture());
}

// Steps of scrolling from a laid-out text: rows of the drawing page are
// poisoned, scroll_y is set and the view drawn; what the shown picture
// still has poisoned was moved or left, what it has not was painted.
struct scroll_step {
    const char* name;
    std::vector<int> poisoned;
    uint32_t scroll_y;
    std::vector<int> still_poisoned, painted;
    uint32_t back_buffer_y, front_buffer_y;
};

struct scroll_trace {
    const char* name;
    int lines;
    uint32_t start;
    std::vector<scroll_step> steps;
};

TEST_F(Renderer, ScrollsMoveTheDrawingPageAndPaintOnlyTheBand)
{
    // traces worked out by hand for the 238 text rows of a 240-row screen:
    // the literal rows are the deliberate check
    static_assert(SCREEN_HEIGHT == 240);
    const scroll_trace traces[] = {
        {"the worked trace",
         100,
         0,
         {{"one line down: the page moves up 14 rows, rows 226..239 are the band; line 16 "
           "is not redrawn",
           {100, 232},
           14,
           {86, 218},
           {232},
           0,
           14},
          {"one more: this page still shows 0, so it moves up 28 rows", {50}, 28, {22}, {}, 14, 28},
          {"back one line: this page already shows 14, so only the flip",
           {120},
           14,
           {120},
           {},
           28,
           14}}},
        {"down, and beyond a screen",
         200,
         476,
         {{"back one line: down by 14, band rows 0..13", {100, 5}, 462, {114}, {5}, 476, 462},
          {"two pages on: d = -476 for this page, a full redraw",
           {100},
           952,
           {},
           every_row(),
           462,
           952}}},
    };
    for (const auto& trace : traces) {
        set_text(numbered_lines(trace.lines));
        reader.scroll_y = trace.start;
        layout_text();
        EXPECT_EQ(reader.back_buffer_y, trace.start) << trace.name;
        EXPECT_EQ(reader.front_buffer_y, trace.start) << trace.name;
        for (const auto& step : trace.steps) {
            for (int row : step.poisoned)
                poison_drawing_row(row);
            reader.scroll_y = step.scroll_y;
            draw_view(false);
            const auto picture = shown_picture();
            for (int row : step.still_poisoned)
                EXPECT_TRUE(row_is(picture, row, POISON)) << step.name << ": row " << row;
            for (int row : step.painted)
                EXPECT_FALSE(row_is(picture, row, POISON)) << step.name << ": row " << row;
            EXPECT_EQ(reader.back_buffer_y, step.back_buffer_y) << step.name;
            EXPECT_EQ(reader.front_buffer_y, step.front_buffer_y) << step.name;
        }
    }
}

TEST_F(Renderer, PositionsBeyondTheTextAndBetweenLines)
{
    set_text(numbered_lines(30));
    reader.scroll_y = 30 * 14;  // a stale bookmark: past the last line
    layout_text();
    auto picture = shown_picture();
    for (int row = 0; row < SCREEN_HEIGHT; row++)
        ASSERT_TRUE(row_is(picture, row, BACKGROUND_565)) << row;

    // 5 rows into line 0: its glyph row 5 is at screen row 0 -> cleared;
    // glyph row 6 shows at screen row 1.
    reader.scroll_y = 5;
    layout_text();
    picture = shown_picture();
    EXPECT_TRUE(row_is(picture, 0, BACKGROUND_565));
    EXPECT_EQ(picture[size_t(1 * SCREEN_WIDTH + 2)], ink_colour('!', 0));
}

// A bookmark made under another font opens between lines; the first clamp
// brings the view back to whole lines, and the page drawn next still holds
// the picture from between them, border rows included.
TEST_F(Renderer, ScrollingFromBetweenLinesShowsWhatAFullRedrawShows)
{
    set_text(numbered_lines(100));
    // ink in the glyphs' top row too, as a font may have it
    SDL_Rect top = {0, 0, Uint16(reader.font_surface->w), 1};
    SDL_FillRect(reader.font_surface, &top, ink_colour('"', 3));
    shift_font();
    const int32_t line = reader.font_height, page = reader.page_step;
    const std::pair<uint32_t, std::vector<int32_t>> cases[] = {
        {13, {-line, line}},  // 13 -> 0 -> 14: d = -1
        {1, {-line, line}},   // 1 -> 0 -> 14
        {1, {-line, -line}},  // 1 -> 0 -> 0: d = 1
        {27, {-page, line}},  // 27 -> 0 -> 14: d = 13
    };
    for (const auto& [start, steps] : cases) {
        reader.scroll_y = start;
        layout_text();
        for (int32_t step : steps)
            scroll_by(step);
        const auto scrolled = shown_picture();
        draw_view(true);
        EXPECT_EQ(scrolled, shown_picture()) << "from " << start;
    }
}

// The renderer copies glyphs itself unless the font is in video memory,
// where SDL hands them to the blitter. Marked so, the same surface goes
// through SDL_UpperBlit: both must clip alike wherever a glyph lands.
TEST_F(Renderer, OwnGlyphCopiesEqualSdlsAtEveryEdge)
{
    const std::string wide(60, '~');  // 60 glyphs of 6 columns: past 320
    // every pixel its own colour, so that one taken from the wrong place shows
    SDL_Surface* font = reader.font_surface;
    for (int y = 1; y < font->h; y++)
        for (int x = 0; x < font->w; x++)
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(font->pixels) + y * font->pitch)[x] =
                uint16_t(x * 31 + y * 2113);
    shift_font();
    struct {
        const char* name;
        std::string text;
        uint8_t gaps;
        uint16_t spare;
        uint32_t scroll_y;
    } cases[] = {
        {"cut at the right edge", wide, 0, 0, 0},
        {"a pen wrapped far below 0", "a b" + wide, 1, 65000, 0},
        {"a pen wrapped to cross 0 within a glyph", "a b" + wide, 1, 65425, 0},
        {"a pen at 32767 and beyond", "a b" + wide, 1, 32760, 0},
        {"the top line half above the screen", wide, 0, 0, 5},
        {"the empty glyph at the strip's end",
         "a\x7f\x7f"
         "b",
         0, 0, 0},
    };
    for (const auto& c : cases) {
        set_text(c.text + "\n" + c.text + "\n" + c.text);
        for (uint32_t k = 0; k < 3; k++)
            reader.line_table[k] = {k * uint32_t(c.text.size() + 1), uint8_t(c.text.size()), c.gaps,
                                    c.spare};
        reader.line_count = 3;
        reader.scroll_y = c.scroll_y;
        std::vector<uint16_t> pictures[2];
        for (int by_sdl = 0; by_sdl < 2; by_sdl++) {
            reader.font_surface->flags ^= by_sdl ? SDL_HWSURFACE : 0;
            poison_drawing_row(30);
            draw_view(true);
            pictures[by_sdl] = shown_picture();
            reader.font_surface->flags &= ~Uint32{SDL_HWSURFACE};
        }
        EXPECT_FALSE(row_is(pictures[0], 30, POISON)) << c.name;
        EXPECT_TRUE(pictures[0] == pictures[1]) << c.name;
    }
}

// A strip taller than the screen: its glyphs are cut at the bottom border.
TEST_F(Renderer, GlyphsTallerThanTheScreenAreCut)
{
    reset_reader();
    load_strip(strip_for_widths(std::vector<int>(94, 5)), 250);
    set_text("ab");
    reader.line_table[0] = {0, 2, 0, 0};
    reader.line_count = 1;
    std::vector<uint16_t> pictures[2];
    for (int by_sdl = 0; by_sdl < 2; by_sdl++) {
        reader.font_surface->flags ^= by_sdl ? SDL_HWSURFACE : 0;
        draw_view(true);
        pictures[by_sdl] = shown_picture();
        reader.font_surface->flags &= ~Uint32{SDL_HWSURFACE};
    }
    EXPECT_EQ(pictures[0][size_t((SCREEN_HEIGHT - 2) * SCREEN_WIDTH + 2)], ink_colour('a', 0));
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

}  // namespace
