// reader-font on hostile fonts and options: embedded bitmaps of any depth
// read within their rows, a font without the table's glyphs refused, a
// giant outline bounded, advances past any strip summed exactly, colours
// only as RRGGBB, a font only a file.
#include "display/font.h"
#include "tiny_font.h"
#include "tool_child.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const tiny_glyph SQUARE_A = {'A', 100, 0, 500, 400, 600};

void load_from(const std::string& dir)
{
    start_video();
    reset_reader();
    scoped_cwd in(dir);
    load_font();
}

// The strike's 4 x 4 bitmap of 'A' with its left half inked, black on
// white, as the reader loads it: at every depth, exactly.
TEST(ReaderFontHostile, EmbeddedBitmapsOfEveryDepth)
{
    for (const int depth : {1, 2, 4, 8}) {
        temp_dir dir;
        write_file(dir / "font.ttf", tiny_font(1000, {SQUARE_A}, {{depth}}));
        const child_result r =
            run_child(READER_FONT, dir, {"-o", dir / "font.bmp", dir / "font.ttf"});
        ASSERT_EQ(r.status, 0) << depth << " bits: " << r.err;
        load_from(dir.path);
        const SDL_Rect& a = reader.glyph_rects['A'];
        ASSERT_EQ(a.w, 5) << depth;
        SDL_LockSurface(reader.font_surface);
        for (int y = 1; y <= 4; y++)
            for (int x = 0; x < 4; x++)
                EXPECT_EQ(surface_pixel(reader.font_surface, a.x + x, y), x < 2 ? 0x0000 : 0xFFFF)
                    << depth << " bits, column " << x << ", row " << y;
        SDL_UnlockSurface(reader.font_surface);
    }
}

TEST(ReaderFontHostile, FontsThatCannotMakeAStrip)
{
    temp_dir dir;
    write_file(dir / "han.ttf", tiny_font(1000, {{0x4E00, 100, 0, 500, 400, 600}}));
    write_file(dir / "only-a.ttf", tiny_font(1000, {SQUARE_A}));
    // 'B' from -32000 to 32000 at 16 units to the em: 4,000 pixels a side
    // at one pixel to the em
    write_file(dir / "giant.ttf",
               tiny_font(16, {{'A', 1, 0, 8, 8, 10}, {'B', -32000, -32000, 32000, 32000, 10}}));
    // glyphs that are there but draw nothing: a Type 1 font's without an
    // outline, a TrueType font's of no width
    std::vector<std::pair<uint32_t, int>> letters;
    for (uint32_t c = 'A'; c <= 'Z'; c++)
        letters.emplace_back(c, 600);
    write_file(dir / "empty.pfa", tiny_type1("0.001 0 0 0.001 0 0", letters));
    write_file(dir / "square.pfa", tiny_type1("0.001 0 0 0.001 0 0", letters, 500));  // 'A' inked
    write_file(dir / "flat.ttf", tiny_font(1000, {{'A', 100, 0, 100, 400, 600}}));
    ASSERT_EQ(mkfifo((dir / "fifo.ttf").c_str(), 0644), 0);
    struct {
        const char* font;
        int status;
        const char* message;
        int lines;
    } cases[] = {
        {"han.ttf", 1, "has no glyph for any character of cp1252", 1},
        {"only-a.ttf", 0, "lacks 216 of the 217 characters of cp1252", 1},
        {"giant.ttf", 0, "1 glyph far larger than a line of 14 pixels is left blank",
         2},  // and 215 lacking
        {"fifo.ttf", 1, "a font is a regular file", 1},
        // a warning of those lacking, then the error
        {"empty.pfa", 1, "draws nothing for any character of cp1252: every glyph is empty", 2},
        {"flat.ttf", 1, "draws nothing for any character of cp1252: every glyph is empty", 2},
        {"square.pfa", 0, "lacks 191 of the 217 characters of cp1252", 1},
    };
    for (const auto& c : cases) {
        const child_result r = run_child(READER_FONT, dir, {"-o", dir / "font.bmp", dir / c.font});
        EXPECT_EQ(r.status, c.status) << c.font << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.font << ": " << r.err;
        EXPECT_NE(r.err.find(dir / c.font), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.lines) << r.err;
        EXPECT_LT(r.peak_kib, 256 * 1024) << c.font;
        EXPECT_EQ(access((dir / "font.bmp").c_str(), F_OK) == 0, c.status == 0) << c.font;
        unlink((dir / "font.bmp").c_str());
    }
}

// Advances whose sum passes 2^32 pixels: at a matrix of 4 em to the unit
// and 254 pixels to the em, 129 glyphs of 32,767 units and one of 387 make
// 4,294,967,467 pixels, which an int held as 171: a strip that narrow was
// made, and written far past its end (a segmentation fault).
TEST(ReaderFontHostile, AdvancesPastAnyStripAreSummedExactly)
{
    temp_dir dir;
    std::vector<std::pair<uint32_t, int>> advances;
    for (uint32_t c = 0x21; c < 0x7F; c++)
        advances.emplace_back(c, 32767);
    for (uint32_t c = 0xA0; c < 0xC4; c++)
        advances.emplace_back(c, c == 0xC3 ? 387 : 32767);
    write_file(dir / "wide.pfa", tiny_type1("4 0 0 1 0 0", advances));
    const child_result r =
        run_child(READER_FONT, dir, {"-H", "255", "-o", dir / "font.bmp", dir / "wide.pfa"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("lacks 87 of the 217 characters of cp1252"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the strip would be 4294967467 pixels wide, more than the 16383"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(access((dir / "font.bmp").c_str(), F_OK), -1);
}

// A font changed while the tool runs: FreeType mapped it, so a font cut to
// nothing once opened faulted (SIGBUS) as its glyphs were read, and the
// temporary font.bmp stayed. Read into memory first, a font cut once read
// makes the same strip; one cut as it is read is an error; the old strip
// stays and nothing else does.
TEST(ReaderFontHostile, AFontThatChangesWhileItIsRead)
{
    temp_dir dir;
    const std::string sans = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    write_file(dir / "whole.ttf", sans);
    const child_result whole =
        run_child(READER_FONT, dir, {"-o", dir / "whole.bmp", dir / "whole.ttf"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string out = dir / "out";
    mkdir(out.c_str(), 0755);
    struct {
        moment when;
        off_t size;
        int status;
        const char* what;
    } cases[] = {
        {moment::close, 0, 0, "cut to nothing once read"},
        {moment::first_read, off_t(sans.size() / 2), 1, "cut to half as it is read"},
    };
    for (const auto& c : cases) {
        const std::string font = dir / "changing.ttf";
        write_file(font, sans);
        write_file(out + "/font.bmp", "old");
        bool changed = false;
        const child_result r = run_child_changing(
            READER_FONT, dir, {"-o", out + "/font.bmp", font}, font, c.when,
            [&] {
                if (truncate(font.c_str(), c.size) != 0)
                    ADD_FAILURE() << "truncate " << font;
            },
            &changed);
        EXPECT_TRUE(changed) << c.what << ": the moment to change it never came";
        EXPECT_EQ(r.signal, 0) << c.what << ": " << strsignal(r.signal);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        if (c.status == 0) {
            EXPECT_TRUE(read_file(out + "/font.bmp") == read_file(dir / "whole.bmp")) << c.what;
        } else {
            EXPECT_EQ(r.err,
                      "reader-font: cannot read " + font + ": it changed while it was read\n");
            EXPECT_EQ(read_file(out + "/font.bmp"), "old") << c.what;
        }
        EXPECT_EQ(names_in(out), std::vector<std::string>{"font.bmp"}) << c.what;
    }
}

TEST(ReaderFontHostile, ColoursAreSixHexadecimalDigits)
{
    temp_dir dir;
    write_file(dir / "font.ttf", tiny_font(1000, {SQUARE_A}));
    for (const char* colour :
         {"0x1234", "0X12AB", "+12345", " 12345", "12345 ", "1234-5", "12345g", "1234567"}) {
        const child_result r =
            run_child(READER_FONT, dir, {"-f", colour, "-o", dir / "font.bmp", dir / "font.ttf"});
        EXPECT_EQ(r.status, 1) << colour;
        EXPECT_NE(r.err.find("is not RRGGBB"), std::string::npos) << r.err;
    }
    const child_result fine =
        run_child(READER_FONT, dir, {"-f", "a0B0c0", "-o", dir / "font.bmp", dir / "font.ttf"});
    EXPECT_EQ(fine.status, 0) << fine.err;
}

}  // namespace
