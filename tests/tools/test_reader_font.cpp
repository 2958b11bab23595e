// reader-font: every strip it makes is read by the reader's own font code as
// the tool meant it; a word set in DejaVu Sans lands at FreeType's advances;
// accented letters can be told apart, or the table says which cannot; bad
// input gives a message, a failing status and no file.
#include "display/font.h"
#include "display/layout.h"
#include "harness/launch.h"
#include "platform/platform.h"
#include "support/tool_support.h"

#include <gtest/gtest.h>

#include <SDL_image.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

// Fixed system paths of the DejaVu fonts, which must be installed there for these tests.
const std::string SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

using result = tool_result;

// Fixes the program to reader-font; the :: in the body calls the shared run_tool, not this one.
result run_tool(const temp_dir& dir, const std::vector<std::string>& args)
{
    return ::run_tool(READER_FONT, dir, args);
}

// The printed table: the pixel size and each byte's width, and the bytes
// whose glyphs look like another's ("like B").
struct table {
    int size = 0;
    std::map<int, int> widths, like;
};

// The first line's second word is the pixel size. Each later line gives a byte and its width, and
// may add "like N". Parsing stops at the first line that does not begin with two numbers, so
// anything after the table is ignored.
table parse_full_table(const std::string& out)
{
    std::istringstream in(out);
    table t;
    std::string line, word;
    std::getline(in, line);
    std::istringstream(line) >> word >> t.size;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int byte, width, other;
        if (!(fields >> byte >> width))
            break;
        t.widths[byte] = width;
        // A third and fourth field are read only when present, and a word other than "like" is
        // ignored.
        if (fields >> word >> other && word == "like")
            t.like[byte] = other;
    }
    return t;
}

std::pair<int, std::map<int, int>> parse_table(const std::string& out)
{
    const table t = parse_full_table(out);
    return {t.size, t.widths};
}

// Loads the strip as the reader does: video started, reader state reset, then load_font run while
// dir is the working directory.
void load_from(const std::string& dir)
{
    start_video();
    reset_reader();
    scoped_cwd in(dir);
    load_font();
}

// Packs 8-bit channels into 5-6-5 by dropping low bits; for example, (0x20, 0x28, 0x30) gives
// 0x2146, the background expected for "-b 202830".
uint16_t to565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

TEST(ReaderFont, StripsLoadAsTheToolMeantThem)
{
    struct {
        std::vector<std::string> args;
        int height;
        uint16_t background;
    } cases[] = {
        {{SANS}, 14, 0xFFFF},
        {{"-H", "9", "-t", "latin1", SANS}, 9, 0xFFFF},
        {{"-H", "30", "-t", "cp437", "-m", SANS}, 30, 0xFFFF},
        {{"-H", "20", "-f", "E0E0D0", "-b", "202830", SERIF}, 20, to565(0x20, 0x28, 0x30)},
        {{"--height", "12", "--table", "cp437", "--background", "F8F0E3", SERIF},
         12,
         to565(0xF8, 0xF0, 0xE3)},
        {{"-H", "16", "-m", "-b", "F800F8", SANS}, 16, 0xF81F},  // the usual separator colour
    };
    for (const auto& c : cases) {
        temp_dir dir;
        // -p prints the table on standard output and -o names the strip; each case's own options
        // follow.
        std::vector<std::string> args = {"-p", "-o", dir / "font.bmp"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const result r = run_tool(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto [size, widths] = parse_table(r.out);
        // The printed pixel size lies strictly between half the strip height and the height, so 8
        // to 13 for a height of 14.
        EXPECT_GT(size, c.height / 2) << c.height;
        EXPECT_LT(size, c.height) << c.height;
        // 223 widths are bytes 33 to 255, the same range the glyph rectangles are checked over
        // below.
        ASSERT_EQ(widths.size(), 223u);

        load_from(dir.path);
        EXPECT_EQ(reader.glyph_end, 256) << c.height;
        EXPECT_EQ(reader.font_height, c.height);
        EXPECT_EQ(reader.background_pixel, c.background);
        // Each glyph rectangle the reader finds must be exactly as wide as the tool printed for
        // that byte.
        for (int byte = 33; byte < 256; byte++)
            ASSERT_EQ(reader.glyph_rects[byte].w, widths.at(byte)) << "byte " << byte;

        // every colour is exact in 5-6-5, and row 0 of each glyph is the
        // background
        SDL_Surface* image = IMG_Load((dir / "font.bmp").c_str());
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->format->BytesPerPixel, 3);
        SDL_LockSurface(image);
        bool exact = true, marker_row = true;
        for (int y = 0; y < image->h; y++)
            for (int x = 0; x < image->w; x++) {
                Uint8 red, green, blue;
                SDL_GetRGB(surface_pixel(image, x, y), image->format, &red, &green, &blue);
                // A colour is exact in 5-6-5 when the bits that packing drops are zero: the three
                // low bits of red and blue, and the two of green.
                exact &= (red & 7) == 0 && (green & 3) == 0 && (blue & 7) == 0;
            }
        // This check reads the reader's loaded font_surface, not the BMP read back above.
        for (int byte = 33; byte < 256; byte++)
            for (int x = 0; x < reader.glyph_rects[byte].w; x++)
                marker_row &= surface_pixel(reader.font_surface, reader.glyph_rects[byte].x + x,
                                            0) == reader.background_pixel;
        SDL_UnlockSurface(image);
        SDL_FreeSurface(image);
        EXPECT_TRUE(exact) << c.height;
        EXPECT_TRUE(marker_row) << c.height;
    }
}

TEST(ReaderFont, BytesWithoutACharacterAreNarrowAndEmpty)
{
    temp_dir dir;
    const result r = run_tool(dir, {"-p", "-t", "latin1", "-o", dir / "font.bmp", SANS});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto widths = parse_table(r.out).second;
    for (int byte : {127, 0x80, 0x8D, 0x9F})  // DEL and the C1 controls
        EXPECT_EQ(widths.at(byte), 1) << byte;
    EXPECT_GT(widths.at('M'), widths.at('i'));
    // Without -t, the default table is used, in which 0x81 has no character and 0x80 has one.
    const result cp1252 = run_tool(dir, {"-p", "-o", dir / "font.bmp", SANS});
    const auto w1252 = parse_table(cp1252.out).second;
    EXPECT_EQ(w1252.at(0x81), 1) << "no character in Windows-1252";
    EXPECT_GT(w1252.at(0x80), 1) << "the euro sign";
}

TEST(ReaderFont, ThePrintedTableWritesNoStripUnlessOneIsNamed)
{
    const struct {
        std::vector<std::string> args;
        bool table, strip;
    } cases[] = {
        {{"-p", SANS}, true, false},
        {{"--print-table", SANS}, true, false},
        {{"-p", "-o", "font.bmp", SANS}, true, true},
        {{SANS}, false, true},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        // Launched directly with start_dir, so a strip written without -o, and the relative
        // "font.bmp" of the third case, both land in dir.
        const int status = wait_to_end(launch(
            READER_FONT,
            {.start_dir = dir.path, .args = c.args, .out = dir / "table", .err = dir / "err"}));
        EXPECT_EQ(status, 0) << c.args[0] << ": " << read_file(dir / "err");
        // A table counts as printed only when standard output starts with "size ".
        EXPECT_EQ(read_file(dir / "table").rfind("size ", 0) == 0, c.table) << c.args[0];
        // A strip is expected when -o names one or when -p is absent.
        EXPECT_EQ(access((dir / "font.bmp").c_str(), F_OK) == 0, c.strip) << c.args[0];
    }
}

// A glyph of the loaded font as the strip shows it, black on white: each
// pixel's ink, 0 to 255, rows 1 on (by its green, the channel of most
// levels), without the columns at either side that hold no ink the eye
// sees.
constexpr int VISIBLE = 64;

std::vector<std::vector<int>> shape_of(int byte)
{
    const SDL_Rect& r = reader.glyph_rects[byte];
    std::vector<std::vector<int>> columns;
    SDL_LockSurface(reader.font_surface);
    for (int x = 0; x < r.w; x++) {
        std::vector<int> column;
        // Row 0 is skipped as the background row. Ink comes from the green field (bits 5 to 10):
        // green 63 gives 0 and green 0 gives 255; for example, 31 gives (252 - 124) * 255 / 252 =
        // 129.
        for (int y = 1; y < reader.font_height; y++)
            column.push_back(
                (252 - int(surface_pixel(reader.font_surface, r.x + x, y) >> 5 & 63) * 4) * 255 /
                252);
        columns.push_back(column);
    }
    SDL_UnlockSurface(reader.font_surface);
    // A column is faint when its darkest pixel is below VISIBLE. Trailing faint columns go first,
    // then leading ones, so a glyph with no visible ink becomes empty.
    auto faint = [](const std::vector<int>& column) {
        return *std::max_element(column.begin(), column.end()) < VISIBLE;
    };
    while (!columns.empty() && faint(columns.back()))
        columns.pop_back();
    while (!columns.empty() && faint(columns.front()))
        columns.erase(columns.begin());
    return columns;
}

// Shapes match when they have as many columns and every pixel differs by less than VISIBLE. All
// columns from shape_of have font_height - 1 rows, so indexing b by a's sizes stays in range, and
// two empty shapes match.
bool look_alike(const std::vector<std::vector<int>>& a, const std::vector<std::vector<int>>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t x = 0; x < a.size(); x++)
        for (size_t y = 0; y < a[x].size(); y++)
            if (std::abs(a[x][y] - b[x][y]) >= VISIBLE)
                return false;
    return true;
}

TEST(ReaderFont, AccentedLettersShowTheirAccents)
{
    // i and its accented forms in Windows-1252: i, ì, í, î, ï
    const int family[] = {'i', 0xEC, 0xED, 0xEE, 0xEF};
    for (int height : {9, 14, 24}) {
        temp_dir dir;
        const result r =
            run_tool(dir, {"-p", "-H", std::to_string(height), "-o", dir / "font.bmp", SANS});
        ASSERT_EQ(r.status, 0) << r.err;
        const table t = parse_full_table(r.out);
        ASSERT_EQ(t.widths.size(), 223u) << height;
        load_from(dir.path);
        for (int accented : {0xEC, 0xED, 0xEE, 0xEF}) {
            // Every accented i must be at least 3 pixels wide and must not be listed as like
            // another byte.
            EXPECT_GE(t.widths.at(accented), 3) << accented << " at " << height;
            EXPECT_EQ(t.like.count(accented), 0u) << accented << " at " << height;
        }
        for (int a : family)
            for (int b : family) {
                // a < b tests each pair once: ten pairs for the five letters.
                if (a < b) {
                    EXPECT_FALSE(look_alike(shape_of(a), shape_of(b)))
                        << a << " and " << b << " at " << height;
                }
            }
    }
}

TEST(ReaderFont, TheTableSaysWhichAccentedLettersLookAlike)
{
    // at a pitch of 6 an accent has a pixel or none
    for (int height : {6, 14}) {
        temp_dir dir;
        const result r =
            run_tool(dir, {"-p", "-H", std::to_string(height), "-o", dir / "font.bmp", SANS});
        ASSERT_EQ(r.status, 0) << r.err;
        const table t = parse_full_table(r.out);
        load_from(dir.path);
        // Only at height 6 must the table name at least one pair; at both heights, every pair it
        // names must really look alike.
        if (height == 6) {
            EXPECT_GT(t.like.size(), 0u);
        }
        for (const auto& [byte, other] : t.like) {
            EXPECT_NE(byte, other);
            EXPECT_TRUE(look_alike(shape_of(byte), shape_of(other)))
                << byte << " like " << other << " at " << height;
        }
    }
}

// The advances FreeType gives for text at this pixel size.
std::vector<int> freetype_advances(const std::string& font, int size, const std::string& text)
{
    FT_Library library;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, font.c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    std::vector<int> advances;
    for (char c : text) {
        // The byte is used as the character code, which equals Unicode for the ASCII word used
        // here.
        FT_Load_Char(face, FT_ULong(uint8_t(c)), FT_LOAD_RENDER);
        // advance.x is in 26.6 fixed point; adding 32 before the shift rounds to the nearest
        // pixel, so 490 gives 8.
        advances.push_back(int((face->glyph->advance.x + 32) >> 6));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return advances;
}

TEST(ReaderFont, AWordLandsAtTheFontsAdvances)
{
    const std::string word = "Reader";
    for (int height : {14, 24}) {
        temp_dir dir;
        const result r =
            run_tool(dir, {"-p", "-H", std::to_string(height), "-o", dir / "font.bmp", SANS});
        ASSERT_EQ(r.status, 0) << r.err;
        load_from(dir.path);
        // Advances are taken at the pixel size the tool printed, not at the strip height.
        const auto advances = freetype_advances(SANS, parse_table(r.out).first, word);
        set_text(word);
        reader.scroll_y = 0;
        layout_text();
        const auto picture = shown_picture();
        // Text is expected to start at x 2, with glyph row 1 on screen row 2, which is why row + 1
        // indexes the picture.
        int x = 2;
        for (size_t k = 0; k < word.size(); k++) {
            const SDL_Rect& glyph = reader.glyph_rects[uint8_t(word[k])];
            SDL_LockSurface(reader.font_surface);
            bool same = true;
            for (int row = 1; row < height; row++)
                for (int col = 0; col < glyph.w; col++)
                    same &= picture[size_t((row + 1) * SCREEN_WIDTH + x + col)] ==
                            surface_pixel(reader.font_surface, glyph.x + col, row);
            SDL_UnlockSurface(reader.font_surface);
            EXPECT_TRUE(same) << word[k] << " at " << x << ", height " << height;
            // The next glyph is looked for at FreeType's advance, so the test fails if the reader
            // spaces glyphs by any other width.
            x += advances[k];
        }
    }
}

TEST(ReaderFont, BadInputGivesAMessageAndNoFile)
{
    temp_dir dir;
    write_file(dir / "not-a-font.ttf", "plain text");
    write_file(dir / "a-file", "");
    const std::string out = dir / "font.bmp";
    const std::vector<std::vector<std::string>> cases = {
        {"-o", out, dir / "not-a-font.ttf"},
        {"-o", out, dir / "missing.ttf"},
        {"-H", "1", "-o", out, SANS},
        {"-H", "256", "-o", out, SANS},
        {"-H", "14x", "-o", out, SANS},
        {"-H", "", "-o", out, SANS},
        {"-t", "ebcdic", "-o", out, SANS},
        {"-f", "12345", "-o", out, SANS},
        {"-b", "GGGGGG", "-o", out, SANS},
        {"-o", out},
        {"-o", out, SANS, SERIF},
        {"-o", dir / "a-file/font.bmp", SANS},
        {"-o", dir / "missing-dir/font.bmp", SANS},
        {"-H", "255", "-o", out, SANS},  // a strip too wide to load
    };
    for (const auto& args : cases) {
        const result r = run_tool(dir, args);
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        // Every failure must exit with 1, begin its message with "reader-font: ", print nothing on
        // standard output and leave no font.bmp.
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_EQ(r.err.rfind("reader-font: ", 0), 0u) << line << r.err;
        EXPECT_EQ(r.out, "") << line;
        EXPECT_NE(access(out.c_str(), F_OK), 0) << line;
    }
    // an old strip stays as it was
    write_file(out, "old");
    EXPECT_NE(run_tool(dir, {"-t", "ebcdic", "-o", out, SANS}).status, 0);
    EXPECT_NE(run_tool(dir, {"-H", "255", "-o", out, SANS}).status, 0);
    EXPECT_EQ(read_file(out), "old");
    // and no temporary file is left beside it
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path))
        files++;
    // Any temporary file left beside font.bmp would raise the count above these five.
    EXPECT_EQ(files, 5u);  // not-a-font.ttf, a-file, stdout, stderr, font.bmp
}

}  // namespace
