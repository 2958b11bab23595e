// The face sized by a binary search over pixel sizes, measured from the
// bitmap sizes FreeType presets without rendering; then each glyph rendered
// and converted to a byte a pixel, accented letters given room for their
// accents and compared with their letter's other glyphs, and the strip laid
// out as the reader cuts it: a separator column before each glyph, its top
// row the markers.
#include "font/render.h"

#include "char_tables.h"
#include "common/fail.h"
#include "font/accents.h"

#include FT_BITMAP_H

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int GLYPHS = LAST_BYTE - FIRST_BYTE + 1;
constexpr int STRIP_WIDTH_MAX = 16383;  // SDL loads nothing wider
constexpr int MISSING_WIDTH = 1;        // for bytes with nothing to show
// An accent needs three columns to show which it is: ` and ´ lean, ^ and ¨
// have a middle; in two, ì í î ï are one shape.
constexpr int ACCENTED_WIDTH_MIN = 3;
// Ink fainter than a quarter of full, or two pixels closer than that, the
// eye does not tell from the background, or from each other.
constexpr int VISIBLE_DIFFERENCE = 64;

bool same(rgb a, rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

struct glyph {
    int width = MISSING_WIDTH;      // the cell, in pixels
    int ink_x = 0;                  // where the bitmap starts in the cell; below 0 is cut
    std::vector<uint8_t> coverage;  // bitmap rows x columns, 0 to 255
    int columns = 0, rows = 0, top = 0;
};

FT_Int32 load_flags(bool mono) { return mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL; }

// A glyph whose image would be larger than this, in rows or columns, is
// left blank: none that a strip of the height can show is, and a forged
// outline would cost gigabytes to render.
int largest_image(const strip_style& s) { return 4 * s.height + 64; }

enum class loaded { none, too_large, ok };

// Loads the glyph of character code at the current size without rendering
// it: FreeType presets the bitmap's size and place as rendering would make
// them.
loaded load(FT_Face face, FT_ULong code, const strip_style& s)
{
    const FT_UInt index = code ? FT_Get_Char_Index(face, code) : 0;
    if (!index || FT_Load_Glyph(face, index, load_flags(s.mono)))
        return loaded::none;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    return int(bitmap.rows) > largest_image(s) || int(bitmap.width) > largest_image(s)
               ? loaded::too_large
               : loaded::ok;
}

// Renders the glyph of character code at the current size; none when the
// font has none, too_large when it is left blank.
loaded render(FT_Face face, FT_ULong code, const strip_style& s, FT_Library library, glyph* g)
{
    if (const loaded l = load(face, code, s); l != loaded::ok)
        return l;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, s.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL))
        return loaded::none;
    // one byte a pixel, whatever the font's embedded bitmaps hold (1, 2, 4
    // or 8 bits, or colour): FreeType converts them
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    if (FT_Bitmap_Convert(library, &slot->bitmap, &bitmap, 1)) {
        FT_Bitmap_Done(library, &bitmap);
        return loaded::none;
    }
    const int levels =
        slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? 2 : std::max(int(bitmap.num_grays), 2);
    g->columns = int(bitmap.width);
    g->rows = int(bitmap.rows);
    g->top = slot->bitmap_top;
    // The reader puts one blank pixel before each next glyph. That pixel
    // stands for the first column of the font's own cell, so the strip's
    // cell is the rest of it and every glyph keeps the font's advance; ink
    // outside the cell (at small sizes, a faint anti-aliased edge) is cut.
    // A forged font's advance is anything: rounded without overflow and
    // held to an int, so that the strip's width can be summed and refused.
    const FT_Pos advance = slot->advance.x / 64 + (slot->advance.x % 64 >= 32);
    g->ink_x = slot->bitmap_left - 1;
    g->width = int(std::clamp<FT_Pos>(advance - 1, 1, INT_MAX));
    g->coverage.assign(size_t(g->columns * g->rows), 0);
    for (int y = 0; y < g->rows; y++) {
        const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
        for (int x = 0; x < g->columns; x++)
            g->coverage[size_t(y * g->columns + x)] =
                uint8_t(std::min(int(row[x]), levels - 1) * 255 / (levels - 1));
    }
    FT_Bitmap_Done(library, &bitmap);
    return loaded::ok;
}

// Whether every glyph of the table fits rows 1 to height - 1 at this size;
// ascent gets the largest height above the baseline.
bool fits(FT_Face face, const std::vector<FT_ULong>& map, const strip_style& s, int size,
          int* ascent)
{
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)))
        return false;
    int above = 0, below = 0;
    for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++)
        if (load(face, map[size_t(byte)], s) == loaded::ok && face->glyph->bitmap.rows > 0) {
            const int top = face->glyph->bitmap_top, rows = int(face->glyph->bitmap.rows);
            above = std::max(above, top);
            below = std::max(below, rows - top);
        }
    *ascent = above;
    return above + below <= s.height - 1;
}

rgb blend(rgb back, rgb fore, int coverage)
{
    auto mix = [&](uint8_t b, uint8_t f) { return uint8_t(b + (f - b) * coverage / 255); };
    return exact({mix(back.r, fore.r), mix(back.g, fore.g), mix(back.b, fore.b)});
}

// How much ink a pixel of this coverage shows, 0 to 255, once blended and
// cut to 5-6-5: how far it is from the background toward the text colour,
// on the channel where the two differ most. Coverages that the screen
// shows as one colour show as much ink.
int shown_ink(const strip_style& s, int coverage)
{
    const rgb c = blend(s.background, s.foreground, coverage);
    const int channels[3][3] = {{s.background.r, s.foreground.r, c.r},
                                {s.background.g, s.foreground.g, c.g},
                                {s.background.b, s.foreground.b, c.b}};
    const int* most = channels[0];
    for (const int* channel : channels)
        if (std::abs(channel[1] - channel[0]) > std::abs(most[1] - most[0]))
            most = channel;
    return most[1] == most[0] ? 0 : (most[2] - most[0]) * 255 / (most[1] - most[0]);
}

// g's coverage at a point of the line: x from the cell's left, y up from
// the baseline; 0 outside its bitmap.
int coverage_at(const glyph& g, int x, int y)
{
    const int column = x - g.ink_x, row = g.top - y;
    if (column < 0 || column >= g.columns || row < 0 || row >= g.rows)
        return 0;
    return g.coverage[size_t(row * g.columns + column)];
}

// The cell's columns that the accent takes, first and last: where the
// accented letter's ink differs visibly from its letter's (all of its ink,
// when the letter has no glyph of its own); false for none.
bool accent_columns(const glyph& accented, const glyph* letter, int* first, int* last)
{
    *first = INT_MAX, *last = INT_MIN;
    for (int row = 0; row < accented.rows; row++)
        for (int column = 0; column < accented.columns; column++) {
            const int x = accented.ink_x + column, y = accented.top - row;
            const int base = letter ? coverage_at(*letter, x, y) : 0;
            if (std::abs(coverage_at(accented, x, y) - base) >= VISIBLE_DIFFERENCE) {
                *first = std::min(*first, x);
                *last = std::max(*last, x);
            }
        }
    return *last != INT_MIN;
}

// An accented letter's cell is widened, where the font's advance makes it
// too narrow, to hold its accent as well as what it showed (at a pitch of
// 14 an i's cell is 2 pixels and the accents of ì í î ï stick out of it),
// and to be at least ACCENTED_WIDTH_MIN. The accented letters that fit, and
// every other glyph, keep the font's advance.
void make_room_for_accents(std::vector<glyph>& glyphs, const std::vector<FT_ULong>& map)
{
    auto glyph_of = [&](char32_t c) -> const glyph* {
        for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++)
            if (map[size_t(byte)] == c && !glyphs[size_t(byte - FIRST_BYTE)].coverage.empty())
                return &glyphs[size_t(byte - FIRST_BYTE)];
        return nullptr;
    };
    for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++) {
        glyph& g = glyphs[size_t(byte - FIRST_BYTE)];
        const char32_t letter = accented_base(char32_t(map[size_t(byte)]));
        int first, last;
        if (!letter || !accent_columns(g, glyph_of(letter), &first, &last))
            continue;
        const int left = std::min(first, 0), right = std::max(last + 1, g.width);
        g.ink_x -= left;
        // a forged advance may have made the cell as wide as an int holds
        g.width = int(std::clamp<long long>(right - (long long)left, ACCENTED_WIDTH_MIN, INT_MAX));
    }
}

// The shape a glyph shows: its cell, rows 1 to height - 1, as the ink the
// screen shows, without the columns at either side that hold none visible.
struct shape {
    int width = 0;
    std::vector<uint8_t> pixels;
};

shape shape_of(const glyph& g, int ascent, const strip_style& s)
{
    const int baseline = 1 + ascent;
    auto at = [&](int x, int row) { return shown_ink(s, coverage_at(g, x, baseline - row)); };
    auto visible = [&](int x) {
        for (int row = 1; row < s.height; row++)
            if (at(x, row) >= VISIBLE_DIFFERENCE)
                return true;
        return false;
    };
    // ink lies only where the bitmap is: a forged advance makes a cell of
    // thousands of empty columns
    int from = std::max(0, g.ink_x), to = std::min(g.width, g.ink_x + g.columns);
    while (from < to && !visible(from))
        from++;
    while (to > from && !visible(to - 1))
        to--;
    shape made{to - from, {}};
    for (int row = 1; row < s.height; row++)
        for (int x = from; x < to; x++)
            made.pixels.push_back(uint8_t(at(x, row)));
    return made;
}

// Two shapes the eye cannot tell apart: as wide, and no pixel different
// by VISIBLE_DIFFERENCE or more.
bool look_alike(const shape& a, const shape& b)
{
    if (a.width != b.width)
        return false;
    for (size_t k = 0; k < a.pixels.size(); k++)
        if (std::abs(a.pixels[k] - b.pixels[k]) >= VISIBLE_DIFFERENCE)
            return false;
    return true;
}

// For each accented letter, the first other glyph of its letter (the letter
// itself or another accented form of it) that it cannot be told from.
std::vector<int> alike_glyphs(const std::vector<glyph>& glyphs, const std::vector<FT_ULong>& map,
                              int ascent, const strip_style& s)
{
    std::vector<char32_t> letter(256, 0);
    std::vector<shape> shapes(256);
    for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++) {
        const char32_t c = char32_t(map[size_t(byte)]);
        const char32_t base = accented_base(c);
        letter[size_t(byte)] = base ? base : c;
    }
    std::vector<bool> compared(256, false);  // of a letter that has accented forms
    for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++)
        if (accented_base(char32_t(map[size_t(byte)])))
            for (int other = FIRST_BYTE; other <= LAST_BYTE; other++)
                compared[size_t(other)] =
                    compared[size_t(other)] || letter[size_t(other)] == letter[size_t(byte)];
    for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++)
        if (compared[size_t(byte)])
            shapes[size_t(byte)] = shape_of(glyphs[size_t(byte - FIRST_BYTE)], ascent, s);
    std::vector<int> alike(glyphs.size(), 0);
    for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++) {
        if (!accented_base(char32_t(map[size_t(byte)])))
            continue;
        for (int other = FIRST_BYTE; other <= LAST_BYTE && !alike[size_t(byte - FIRST_BYTE)];
             other++)
            if (other != byte && letter[size_t(other)] == letter[size_t(byte)] &&
                look_alike(shapes[size_t(byte)], shapes[size_t(other)]))
                alike[size_t(byte - FIRST_BYTE)] = other;
    }
    return alike;
}

// A separator colour that cannot be taken for the background.
rgb separator_for(rgb background)
{
    const rgb candidates[] = {{248, 0, 248}, {0, 252, 0}, {248, 0, 0}};
    for (rgb c : candidates)
        if (!same(c, background))
            return c;
    return candidates[0];
}

// The glyphs laid out in the strip.
void lay_out(const strip_style& s, const std::vector<glyph>& glyphs, int ascent, font_strip* strip)
{
    // separator, then each glyph followed by a separator, the last by one
    // spare column instead: the reader drops the last column of the strip
    long long sum = 1;
    for (const glyph& g : glyphs)
        sum += g.width + 1LL;
    if (sum > STRIP_WIDTH_MAX)
        fail("the strip would be %lld pixels wide, more than the %d that can be loaded; "
             "choose a smaller height",
             sum, STRIP_WIDTH_MAX);
    const int width = int(sum);
    strip->width = width;
    strip->height = s.height;
    strip->pitch = (width * 3 + 3) & ~3;
    strip->pixels.assign(size_t(strip->pitch) * size_t(s.height), 0);
    auto set_pixel = [&](int x, int y, rgb c) {
        uint8_t* p = strip->pixels.data() + size_t(y) * size_t(strip->pitch) + size_t(x) * 3;
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
    };
    const rgb separator = separator_for(s.background);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < width; x++)
            set_pixel(x, y, s.background);
    for (int y = 0; y < s.height; y++)
        if (y != 1)
            set_pixel(0, y, separator);
    int x0 = 1;
    for (size_t k = 0; k < glyphs.size(); k++) {
        const glyph& g = glyphs[k];
        const int baseline = 1 + ascent;
        for (int y = 0; y < g.rows; y++) {
            const int row = baseline - g.top + y;
            if (row < 1 || row >= s.height)
                continue;
            for (int x = 0; x < g.columns; x++)
                if (const int c = g.coverage[size_t(y * g.columns + x)];
                    c && g.ink_x + x >= 0 && g.ink_x + x < g.width)
                    set_pixel(x0 + g.ink_x + x, row, blend(s.background, s.foreground, c));
        }
        x0 += g.width;
        strip->widths.push_back(g.width);
        if (k + 1 < glyphs.size())
            for (int y = 0; y < s.height; y++)
                set_pixel(x0, y, separator);
        x0++;
    }
}

}  // namespace

rgb exact(rgb c) { return {uint8_t(c.r & 0xF8), uint8_t(c.g & 0xFC), uint8_t(c.b & 0xF8)}; }

std::vector<FT_ULong> strip_characters(const char* name)
{
    char_table table;
    if (!find_char_table(name, &table))
        fail("unknown table '%s': use %s", name, char_table_names().c_str());
    std::vector<FT_ULong> map(256, 0);
    for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++)
        if (byte != 127)  // DEL, a control in every table
            map[size_t(byte)] = table_character(table, byte);
    return map;
}

font_strip render_strip(FT_Library library, FT_Face face, const std::vector<FT_ULong>& map,
                        const strip_style& style, const char* font, const char* table)
{
    strip_style s = style;
    s.foreground = exact(s.foreground);
    s.background = exact(s.background);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (!FT_IS_SCALABLE(face))
        fail("%s has no scalable outlines", font);

    // The largest pixel size at which every glyph of the table, accents and
    // descenders included, fits below the marker row.
    font_strip strip;
    int size = 1, ascent = 0;
    for (int low = 1, high = s.height - 1; low <= high;) {
        const int middle = (low + high) / 2;
        int a;
        if (fits(face, map, s, middle, &a)) {
            size = middle, ascent = a;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    fits(face, map, s, size, &ascent);  // sets the size; at 1 pixel, clipping is all there is
    strip.size = size;

    std::vector<glyph> glyphs(GLYPHS);
    int characters_in_table = 0, missing = 0, too_large = 0;
    bool inked = false;
    for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++) {
        glyph& g = glyphs[size_t(byte - FIRST_BYTE)];
        characters_in_table += map[size_t(byte)] != 0;
        const loaded l =
            map[size_t(byte)] ? render(face, map[size_t(byte)], s, library, &g) : loaded::none;
        missing += map[size_t(byte)] && l == loaded::none;
        too_large += l == loaded::too_large;
        if (l != loaded::ok)
            g = glyph{};
        inked = inked ||
                std::any_of(g.coverage.begin(), g.coverage.end(), [](uint8_t c) { return c != 0; });
    }
    if (missing == characters_in_table)
        fail("%s has no glyph for any character of %s", font, table);
    if (missing)
        warn("%s lacks %d of the %d characters of %s: their glyphs are blank", font, missing,
             characters_in_table, table);
    if (too_large)
        warn("%s: %d glyph%s far larger than a line of %d pixels %s left blank", font, too_large,
             too_large == 1 ? "" : "s", s.height, too_large == 1 ? "is" : "are");
    make_room_for_accents(glyphs, map);
    strip.alike = alike_glyphs(glyphs, map, ascent, s);
    lay_out(s, glyphs, ascent, &strip);
    // after the layout, whose width is the first thing wrong with a forged font
    if (!inked)
        fail("%s draws nothing for any character of %s: every glyph is empty", font, table);
    return strip;
}
