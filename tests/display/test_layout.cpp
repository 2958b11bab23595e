// Line layout: the worked cases of the layout with a font whose glyphs are
// all 5 pixels wide, the limits (255 bytes, a full table, a glyph too wide
// for a line, a wrapping pen, a word carried to the next line), and the
// line-table rules over many generated texts and fonts.
#include "display/layout.h"

#include "display/reference_layout.h"
#include "platform/platform.h"
#include "support/line_rules.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace {

using line = std::tuple<uint32_t, int, int, int>;  // start, length, gaps, spare

line entry(uint32_t k)
{
    const line_entry& e = reader.line_table[k];
    return {e.start, e.length, e.gaps, e.spare};
}

std::vector<line> lines_of(const std::string& text)
{
    set_text(text);
    break_lines();
    std::vector<line> all;
    for (uint32_t k = 0; k < reader.line_count; k++)
        all.push_back(entry(k));
    return all;
}

std::string words(int count, int letters = 5)
{
    std::string text;
    for (int w = 0; w < count; w++)
        text += (w ? " " : "") + std::string(size_t(letters), char('a' + w % 26));
    return text;
}

// Glyph widths: '!' 0 (advance 1, to reach any pen), the rest 5.
std::vector<int> mixed_widths()
{
    std::vector<int> widths(94, 5);
    widths[0] = 0;
    return widths;
}

// The table break_lines left for text keeps the table's rules and is, entry
// for entry, the one the reference makes taking the rules a byte at a time.
::testing::AssertionResult laid_out_as_the_reference(const std::string& text)
{
    if (const std::string broken = check_table(text); !broken.empty())
        return ::testing::AssertionFailure() << broken;
    const std::vector<line_entry> expected = reference_break_lines();
    if (reader.line_count != expected.size())
        return ::testing::AssertionFailure()
               << reader.line_count << " lines where the reference has " << expected.size();
    for (size_t k = 0; k < expected.size(); k++)
        if (memcmp(&reader.line_table[k], &expected[k], sizeof(line_entry)) != 0)
            return ::testing::AssertionFailure() << "line " << k << " differs from the reference";
    return ::testing::AssertionSuccess();
}

class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_video();
        reset_reader();
        load_five_pixel_font();
    }
};

TEST_F(Layout, WorkedCases)
{
    const std::string nine = words(9) + " ";  // 54 bytes, pen 299
    struct {
        const char* name;
        std::string text;
        std::vector<line> expected;
    } cases[] = {
        {"one line", "ab cd", {{0, 5, 1, 0}}},
        {"newline", "abc\n", {{0, 3, 0, 0}, {4, 0, 0, 0}}},
        {"empty", "", {{0, 0, 0, 0}}},
        {"break at a space", words(12), {{0, 54, 8, 23}, {54, 17, 2, 0}}},
        {"no space", std::string(60, 'x'), {{0, 52, 0, 0}, {52, 8, 0, 0}}},
        {"hyphen ends its line", std::string(50, 'a') + "-bb", {{0, 51, 0, 11}, {51, 2, 0, 0}}},
        {"the overflowing hyphen is no break point",
         std::string(52, 'a') + "-a",
         {{0, 52, 0, 0}, {52, 2, 0, 0}}},
        {"silent bytes before the overflow take nothing back",
         nine + "\x01\x80" + "jjjjj",
         {{0, 54, 8, 23}, {54, 7, 0, 0}}},
        {"carriage return stays before the newline", "abc\r\ndef", {{0, 4, 0, 0}, {5, 3, 0, 0}}},
        {"leading spaces are gaps", "  " + words(10), {{0, 56, 10, 17}, {56, 5, 0, 0}}},
        {"the first byte is never a break point",
         " " + std::string(60, 'x'),
         {{0, 53, 0, 0}, {53, 8, 0, 0}}},
        {"tab", "a\tb", {{0, 3, 1, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines_of(c.text), c.expected) << c.name;
}

TEST_F(Layout, SpacesAndTabsAtTheLimit)
{
    // cases worked out by hand for a 320-pixel line: the deliberate check
    static_assert(SCREEN_WIDTH == 320);
    reset_reader();
    load_strip(strip_for_widths(mixed_widths()), 14);
    const std::string x52(52, 'x'), x51(51, 'x');
    struct {
        const char* name;
        std::string text;
        std::vector<line> expected;
    } cases[] = {
        // pen 316: the space ends the line and belongs to none
        {"space at 316", x52 + "!! y", {{0, 54, 0, 3}, {55, 1, 0, 0}}},
        // pen 315: taken, pen 318; the next glyph breaks there
        {"space at 315", x52 + "! y", {{0, 54, 0, 4}, {54, 1, 0, 0}}},
        {"tab at 310", x51 + "!!\ty", {{0, 53, 0, 9}, {54, 1, 0, 0}}},
        {"tab at 309", x51 + "!\ty", {{0, 53, 0, 10}, {53, 1, 0, 0}}},
        {"last byte a space that does not fit", x52 + "!! ", {{0, 54, 0, 3}, {55, 0, 0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines_of(c.text), c.expected) << c.name;
}

// The widths at the limits, a case to a row: the font's strip widths
// (none: the five-pixel font), glyph widths set over them, the text and
// its lines.
TEST_F(Layout, WidthsAtTheLimits)
{
    std::vector<int> wide(94, 5);
    wide[0] = SCREEN_WIDTH - 3;  // '!': 2 + 317 + 1 = 320, the whole line
    std::string mixed;
    for (int k = 0; k < 100; k++)
        mixed += "\x01\x01 ";
    const std::vector<std::pair<uint8_t, uint16_t>> none;
    const std::vector<std::pair<uint8_t, uint16_t>> a_back{{'a', 65534}};
    struct {
        const char* name;
        std::vector<int> widths;
        std::vector<std::pair<uint8_t, uint16_t>> set;
        std::string text;
        std::vector<line> expected;
    } cases[] = {
        // Silent bytes, empty glyphs, and a mixture that holds gaps are cut
        // at 255 bytes.
        {"silent bytes",
         mixed_widths(),
         none,
         std::string(300, '\x01'),
         {{0, 255, 0, 0}, {255, 45, 0, 0}}},
        {"empty glyphs",
         mixed_widths(),
         none,
         std::string(600, '!'),
         {{0, 255, 0, 0}, {255, 255, 0, 0}, {510, 90, 0, 0}}},
        {"silent bytes and spaces",
         mixed_widths(),
         none,
         mixed,
         {{0, 255, 0, 0}, {255, 45, 15, 0}}},
        {"a newline right after 255 bytes ends the line as usual",
         mixed_widths(),
         none,
         std::string(255, '\x01') + "\nab",
         {{0, 255, 0, 0}, {256, 2, 0, 0}}},
        // A glyph too wide for any line stands alone.
        {"too wide, between glyphs", wide, none, "a!b", {{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}}},
        {"too wide, twice", wide, none, "!!", {{0, 1, 0, 0}, {1, 1, 0, 0}}},
        {"too wide, after a space", wide, none, "ab !", {{0, 3, 0, 305}, {3, 1, 0, 0}}},
        // What follows it on its line: a newline ends the paragraph as
        // usual, a space is dropped with nothing to spread, silent bytes
        // stay.
        {"too wide, then a newline", wide, none, "!\nab", {{0, 1, 0, 0}, {2, 2, 0, 0}}},
        {"too wide, then a space", wide, none, "! ab", {{0, 1, 0, 0}, {2, 2, 0, 0}}},
        {"too wide, then silent bytes", wide, none, "!\r\x01-", {{0, 3, 0, 0}, {3, 1, 0, 0}}},
        // The pen wraps in 16 bits. Byte 127 follows the final separator:
        // width 65535, advance 0.
        {"advance 0", {}, none, std::string(100, '\x7f') + words(2), {{0, 111, 1, 0}}},
        // A width of 65534 steps the pen back by one pixel; below 0 it wraps
        // far past the edge.
        {"a step back", {}, a_back, "aa" + std::string(53, 'b'), {{0, 55, 0, 0}}},
        {"a step back, then past the edge",
         {},
         a_back,
         "aa" + std::string(54, 'b'),
         {{0, 55, 0, 0}, {55, 1, 0, 0}}},
        {"below 0", {}, a_back, "aaa", {{0, 2, 0, 0}, {2, 1, 0, 0}}},
    };
    for (const auto& c : cases) {
        reset_reader();
        if (c.widths.empty()) {
            load_five_pixel_font();
            ASSERT_EQ(reader.glyph_rects[127].w, 65535);
        } else {
            load_strip(strip_for_widths(c.widths), 14);
        }
        for (const auto& [byte, width] : c.set)
            reader.glyph_rects[byte].w = width;
        EXPECT_EQ(lines_of(c.text), c.expected) << c.name;
    }
}

TEST_F(Layout, WordsCarriedToTheNextLineAreMeasuredThere)
{
    // A word moved to the next line is measured again from the line's
    // start. A width that wrapped the pen on the old line makes it too wide
    // for the new one, where it is cut as a word too long for a line.
    reader.glyph_rects['w'].w = 65299;  // advance 65300: back 236 pixels, past the edge
    const std::string tail(48, 'b');
    // "bw" and the b's fit on the first line, the pen having wrapped; the
    // next b does not, so "bw" and the b's move down
    const std::string text = words(8) + " bw" + tail + "b";
    EXPECT_EQ(lines_of(text),
              (std::vector<line>{{0, 48, 7, 56}, {48, 1, 0, 0}, {49, 1, 0, 0}, {50, 49, 0, 0}}));
    for (const std::string& t :
         {text, words(8) + " bbw" + tail + "b", words(8) + " wb" + tail + "b",
          words(9, 4) + " bwb" + tail + " " + tail, words(30, 3)}) {
        const auto all = lines_of(t);
        ASSERT_EQ(check_table(t), "") << t;
        const std::vector<line_entry> expected = reference_break_lines();
        ASSERT_EQ(all.size(), expected.size()) << t;
        for (size_t k = 0; k < all.size(); k++)
            EXPECT_EQ(all[k], (line{expected[k].start, expected[k].length, expected[k].gaps,
                                    expected[k].spare}))
                << t << ", line " << k;
    }
}

TEST_F(Layout, FullTableEndsTheLayout)
{
    const uint16_t glyph_end = reader.glyph_end;
    const SDL_Rect after = reader.glyph_rects[0];
    const auto all = lines_of(std::string(LINE_TABLE_CAPACITY + 10, '\n'));
    EXPECT_EQ(reader.line_count, LINE_TABLE_CAPACITY);
    EXPECT_EQ(all.back(), (line{LINE_TABLE_CAPACITY - 1, 0, 0, 0}));
    // what follows the table in the state is untouched
    EXPECT_EQ(reader.glyph_end, glyph_end);
    EXPECT_EQ(reader.glyph_rects[0].h, after.h);
    // a text that needs exactly the whole table keeps its last line
    lines_of(std::string(LINE_TABLE_CAPACITY - 1, '\n'));
    EXPECT_EQ(reader.line_count, LINE_TABLE_CAPACITY);
    EXPECT_EQ(entry(LINE_TABLE_CAPACITY - 1), (line{LINE_TABLE_CAPACITY - 1, 0, 0, 0}));
}

// --- The line-table rules over generated texts --------------------------

TEST_F(Layout, GeneratedTextsKeepTheLineTableRules)
{
    std::mt19937 random(2026);
    const char alphabet[] = "abcdefghij      \t\n--!\r\x7f\x80\xff\x01";
    for (int round = 0; round < 300; round++) {
        // a new font every few rounds: narrow, wide, empty and huge glyphs
        if (round % 10 == 0) {
            reset_reader();
            std::vector<int> widths(94);
            for (int& w : widths)
                w = std::uniform_int_distribution<int>(0, round % 30 == 0 ? 40 : 8)(random);
            widths[0] = round % 20 == 0 ? SCREEN_WIDTH : widths[0];
            load_strip(strip_for_widths(widths), 10);
            if (round % 40 == 0)
                reader.glyph_rects['a'].w = 65534;
        }
        std::string text(size_t(std::uniform_int_distribution<int>(0, 3000)(random)), ' ');
        const int spread = std::uniform_int_distribution<int>(4, int(sizeof alphabet) - 1)(random);
        for (char& c : text)
            c = alphabet[std::uniform_int_distribution<int>(0, spread - 1)(random)];
        if (round % 7 == 0)
            text[text.size() / 2] = '\0';
        set_text(text);
        break_lines();
        ASSERT_TRUE(laid_out_as_the_reference(text)) << "round " << round;
    }
}

// The fast paths (the handheld's assembly among them) against the
// reference over fonts drawn as the fuzz target draws them: small widths,
// widths near 65535, glyphs that end exactly at the edge, long words, runs
// of silent bytes to the 255-byte cut, NUL bytes and hyphens.
TEST_F(Layout, RandomFontsAndTextsMatchTheReference)
{
    std::mt19937 random(20);
    auto draw = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    const std::string pieces[] = {" ",
                                  "\n",
                                  "-",
                                  "\t",
                                  std::string(1, '\0'),
                                  "\x01",
                                  "\x7f",
                                  "\xff",
                                  "abcde",
                                  "!",
                                  std::string(40, 'b'),
                                  std::string(300, '\x01'),
                                  "  ",
                                  "\n\n",
                                  "a-b",
                                  std::string(60, 'c')};
    for (int round = 0; round < 2000; round++) {
        reader.glyph_end = uint16_t(33 + draw(224));
        const int kind = draw(4);
        for (int c = 0; c < 256; c++) {
            const int w = draw(256);
            reader.glyph_rects[c].w = kind == 0 && w >= 250 ? uint16_t(65535 - (255 - w))
                                      : kind == 1           ? uint16_t(w)
                                      : kind == 2           ? uint16_t(w % 12)
                                                            : uint16_t(2 + w % 7);
        }
        std::string text;
        const size_t size = size_t(draw(round % 50 == 0 ? 20000 : 1500));
        while (text.size() < size) {
            const int k = draw(int(std::size(pieces)) + 8);
            text += k < int(std::size(pieces)) ? pieces[k] : std::string(1, char('a' + draw(26)));
        }
        set_text(text);
        break_lines();
        ASSERT_TRUE(laid_out_as_the_reference(text)) << "round " << round;
    }
}

}  // namespace
