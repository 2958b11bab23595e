// The face sized by a binary search over pixel sizes, measured from the
// bitmap sizes FreeType presets without rendering; then each glyph rendered
// and converted to a byte a pixel, and the strip laid out as the reader cuts
// it: a separator column before each glyph, its top row the markers.
#include "font/render.h"

#include "char_tables.h"
#include "common/fail.h"

#include FT_BITMAP_H

#include <algorithm>
#include <climits>

namespace {

constexpr int GLYPHS = LAST_BYTE - FIRST_BYTE + 1;
constexpr int STRIP_WIDTH_MAX = 16383;  // SDL loads nothing wider
constexpr int MISSING_WIDTH = 1;        // for bytes with nothing to show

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
        fail("unknown table '%s': use %s", name, CHAR_TABLE_NAMES);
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
    lay_out(s, glyphs, ascent, &strip);
    // after the layout, whose width is the first thing wrong with a forged font
    if (!inked)
        fail("%s draws nothing for any character of %s: every glyph is empty", font, table);
    return strip;
}
