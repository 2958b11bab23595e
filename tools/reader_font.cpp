// reader-font: renders a font.bmp strip for the reader from any font file
// that FreeType opens. One glyph for each byte from 33 to 255, as the chosen
// character table maps it; a separator column between glyphs; every colour
// already exact in the reader's 16-bit format, so what is written is what
// shows.
//
//   reader-font [options] FONTFILE
//     -H, --height N        strip height = line pitch, 2 to 255 (14)
//     -t, --table NAME      cp1252 (default), latin1 or cp437
//     -f, --foreground HEX  text colour, RRGGBB (000000)
//     -b, --background HEX  background colour, RRGGBB (FFFFFF)
//     -m, --mono            no anti-aliasing
//     -o, --output PATH     the strip to write (font.bmp; "-": standard output)
//     -p, --print-table     print the pixel size and each byte's glyph width
//         --help            print this and exit
#include "char_tables.h"
#include "common/fail.h"
#include "common/output.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The header's usage, for --help and after a bad option.
const char* const USAGE =
    "  reader-font [options] FONTFILE\n"
    "    -H, --height N        strip height = line pitch, 2 to 255 (14)\n"
    "    -t, --table NAME      cp1252 (default), latin1 or cp437\n"
    "    -f, --foreground HEX  text colour, RRGGBB (000000)\n"
    "    -b, --background HEX  background colour, RRGGBB (FFFFFF)\n"
    "    -m, --mono            no anti-aliasing\n"
    "    -o, --output PATH     the strip to write (font.bmp; \"-\": standard output)\n"
    "    -p, --print-table     print the pixel size and each byte's glyph width\n"
    "        --help            print this and exit\n";

constexpr int FIRST = 33, LAST = 255, GLYPHS = LAST - FIRST + 1;
constexpr int STRIP_WIDTH_MAX = 16383;  // SDL loads nothing wider
constexpr int MISSING_WIDTH = 1;        // for bytes with nothing to show

struct rgb {
    uint8_t r, g, b;
};

struct options {
    int height = 14;
    const char* table = "cp1252";
    rgb foreground = {0, 0, 0};
    rgb background = {255, 255, 255};
    bool mono = false;
    std::string output = "font.bmp";
    bool print_table = false;
    const char* font = nullptr;
};

// Colours whose low bits the 5-6-5 screen format drops are cut to what
// that format keeps, so a conversion changes nothing.
rgb exact(rgb c) { return {uint8_t(c.r & 0xF8), uint8_t(c.g & 0xFC), uint8_t(c.b & 0xF8)}; }
bool same(rgb a, rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

rgb parse_colour(const char* text)
{
    // six hexadecimal digits and nothing else: strtoul alone takes "0x1234"
    if (strlen(text) != 6 || strspn(text, "0123456789abcdefABCDEF") != 6)
        fail("colour '%s' is not RRGGBB in hexadecimal", text);
    const unsigned long value = strtoul(text, nullptr, 16);
    return exact({uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

options parse(int argc, char** argv)
{
    static const option long_options[] = {
        {"height", required_argument, nullptr, 'H'},  {"table", required_argument, nullptr, 't'},
        {"foreground", required_argument, nullptr, 'f'}, {"background", required_argument, nullptr, 'b'},
        {"mono", no_argument, nullptr, 'm'},          {"output", required_argument, nullptr, 'o'},
        {"print-table", no_argument, nullptr, 'p'},   {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}};
    options o;
    opterr = 0;  // bad_option says it
    for (int c; (c = getopt_long(argc, argv, ":H:t:f:b:mo:p", long_options, nullptr)) != -1;) {
        switch (c) {
        case 'H': {
            char* end;
            const long h = strtol(optarg, &end, 10);
            if (*optarg == '\0' || *end || h < 2 || h > 255)
                fail("height '%s' is not a number from 2 to 255", optarg);
            o.height = int(h);
            break;
        }
        case 't': o.table = optarg; break;
        case 'f': o.foreground = parse_colour(optarg); break;
        case 'b': o.background = parse_colour(optarg); break;
        case 'm': o.mono = true; break;
        case 'o': o.output = optarg; break;
        case 'p': o.print_table = true; break;
        case 'h': show_usage(USAGE);
        default: bad_option(c, argv, USAGE);
        }
    }
    if (optind + 1 != argc)
        fail("name one font file");
    if (o.print_table && (o.output == "-" || o.output == "/dev/stdout"))
        fail("-p and -o %s would both write to the standard output", o.output.c_str());
    o.font = argv[optind];
    return o;
}

// The character each byte shows in the table, or 0 for none.
std::vector<FT_ULong> characters(const char* name)
{
    char_table table;
    if (!find_char_table(name, &table))
        fail("unknown table '%s': use %s", name, CHAR_TABLE_NAMES);
    std::vector<FT_ULong> map(256, 0);
    for (int byte = FIRST; byte <= LAST; byte++)
        if (byte != 127)  // DEL, a control in every table
            map[size_t(byte)] = table_character(table, byte);
    return map;
}

struct glyph {
    int width = MISSING_WIDTH;  // the cell, in pixels
    int ink_x = 0;              // where the bitmap starts in the cell; below 0 is cut
    std::vector<uint8_t> coverage;  // bitmap rows x columns, 0 to 255
    int columns = 0, rows = 0, top = 0;
};

FT_Int32 load_flags(bool mono) { return mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL; }

// A glyph whose image would be larger than this, in rows or columns, is
// left blank: none that a strip of the height can show is, and a forged
// outline would cost gigabytes to render.
int largest_image(const options& o) { return 4 * o.height + 64; }

enum class loaded { none, too_large, ok };

// Loads the glyph of character code at the current size without rendering
// it: FreeType presets the bitmap's size and place as rendering would make
// them.
loaded load(FT_Face face, FT_ULong code, const options& o)
{
    const FT_UInt index = code ? FT_Get_Char_Index(face, code) : 0;
    if (!index || FT_Load_Glyph(face, index, load_flags(o.mono)))
        return loaded::none;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    return int(bitmap.rows) > largest_image(o) || int(bitmap.width) > largest_image(o) ? loaded::too_large
                                                                                          : loaded::ok;
}

// Renders the glyph of character code at the current size; none when the
// font has none, too_large when it is left blank.
loaded render(FT_Face face, FT_ULong code, const options& o, FT_Library library, glyph* g)
{
    if (const loaded l = load(face, code, o); l != loaded::ok)
        return l;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, o.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL))
        return loaded::none;
    // one byte a pixel, whatever the font's embedded bitmaps hold (1, 2, 4
    // or 8 bits, or colour): FreeType converts them
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    if (FT_Bitmap_Convert(library, &slot->bitmap, &bitmap, 1)) {
        FT_Bitmap_Done(library, &bitmap);
        return loaded::none;
    }
    const int levels = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? 2 : std::max(int(bitmap.num_grays), 2);
    g->columns = int(bitmap.width);
    g->rows = int(bitmap.rows);
    g->top = slot->bitmap_top;
    // The reader puts one blank pixel before each next glyph. That pixel
    // stands for the first column of the font's own cell, so the strip's
    // cell is the rest of it and every glyph keeps the font's advance; ink
    // outside the cell (at small sizes, a faint anti-aliased edge) is cut.
    const int advance = int((slot->advance.x + 32) >> 6);
    g->ink_x = slot->bitmap_left - 1;
    g->width = std::max(advance - 1, 1);
    g->coverage.assign(size_t(g->columns * g->rows), 0);
    for (int y = 0; y < g->rows; y++) {
        const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
        for (int x = 0; x < g->columns; x++)
            g->coverage[size_t(y * g->columns + x)] = uint8_t(std::min(int(row[x]), levels - 1) * 255 / (levels - 1));
    }
    FT_Bitmap_Done(library, &bitmap);
    return loaded::ok;
}

// Whether every glyph of the table fits rows 1 to height - 1 at this size;
// ascent gets the largest height above the baseline.
bool fits(FT_Face face, const std::vector<FT_ULong>& map, const options& o, int size, int* ascent)
{
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)))
        return false;
    int above = 0, below = 0;
    for (int byte = FIRST; byte <= LAST; byte++)
        if (load(face, map[size_t(byte)], o) == loaded::ok && face->glyph->bitmap.rows > 0) {
            const int top = face->glyph->bitmap_top, rows = int(face->glyph->bitmap.rows);
            above = std::max(above, top);
            below = std::max(below, rows - top);
        }
    *ascent = above;
    return above + below <= o.height - 1;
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

// The strip as the bytes of a BMP file.
std::string make_strip(const options& o, const std::vector<glyph>& glyphs, int ascent)
{
    // separator, then each glyph followed by a separator, the last by one
    // spare column instead: the reader drops the last column of the strip
    int width = 1;
    for (const glyph& g : glyphs)
        width += g.width + 1;
    if (width > STRIP_WIDTH_MAX)
        fail("the strip would be %d pixels wide, more than the %d that can be loaded; "
             "choose a smaller height",
             width, STRIP_WIDTH_MAX);
    SDL_Surface* strip =
        SDL_CreateRGBSurface(SDL_SWSURFACE, width, o.height, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (!strip)
        fail("out of memory");
    auto set_pixel = [&](int x, int y, rgb c) {
        Uint8* p = static_cast<Uint8*>(strip->pixels) + y * strip->pitch + x * 3;
        const Uint32 v = SDL_MapRGB(strip->format, c.r, c.g, c.b);
        p[0] = Uint8(v), p[1] = Uint8(v >> 8), p[2] = Uint8(v >> 16);
    };
    const rgb separator = separator_for(o.background);
    for (int y = 0; y < o.height; y++)
        for (int x = 0; x < width; x++)
            set_pixel(x, y, o.background);
    for (int y = 0; y < o.height; y++)
        if (y != 1)
            set_pixel(0, y, separator);
    int x0 = 1;
    for (size_t k = 0; k < glyphs.size(); k++) {
        const glyph& g = glyphs[k];
        const int baseline = 1 + ascent;
        for (int y = 0; y < g.rows; y++) {
            const int row = baseline - g.top + y;
            if (row < 1 || row >= o.height)
                continue;
            for (int x = 0; x < g.columns; x++)
                if (const int c = g.coverage[size_t(y * g.columns + x)];
                    c && g.ink_x + x >= 0 && g.ink_x + x < g.width)
                    set_pixel(x0 + g.ink_x + x, row, blend(o.background, o.foreground, c));
        }
        x0 += g.width;
        if (k + 1 < glyphs.size())
            for (int y = 0; y < o.height; y++)
                set_pixel(x0, y, separator);
        x0++;
    }

    // made in memory: its size is known (the headers, then rows padded to
    // four bytes)
    std::string bmp(54 + size_t((width * 3 + 3) & ~3) * size_t(o.height) + 1024, '\0');
    SDL_RWops* memory = SDL_RWFromMem(bmp.data(), int(bmp.size()));
    if (!memory || SDL_SaveBMP_RW(strip, memory, 0) != 0)
        fail("cannot make %s: %s", o.output.c_str(), SDL_GetError());
    bmp.resize(size_t(SDL_RWtell(memory)));
    SDL_RWclose(memory);
    SDL_FreeSurface(strip);
    return bmp;
}

}  // namespace

int main(int argc, char** argv)
{
    options o = parse(argc, argv);
    o.foreground = exact(o.foreground);
    o.background = exact(o.background);
    const std::vector<FT_ULong> map = characters(o.table);
    std::vector<output> out = {open_output(o.output)};

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library))
        fail("cannot start FreeType");
    struct stat st;
    if (stat(o.font, &st) != 0)
        fail("cannot read %s: %s", o.font, strerror(errno));
    if (!S_ISREG(st.st_mode))  // a FIFO would hold the run, a device never end
        fail("cannot read %s: a font is a regular file", o.font);
    if (FT_New_Face(library, o.font, 0, &face))
        fail("cannot read a font from %s", o.font);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (!FT_IS_SCALABLE(face))
        fail("%s has no scalable outlines", o.font);

    // The largest pixel size at which every glyph of the table, accents and
    // descenders included, fits below the marker row.
    int size = 1, ascent = 0;
    for (int low = 1, high = o.height - 1; low <= high;) {
        const int middle = (low + high) / 2;
        int a;
        if (fits(face, map, o, middle, &a)) {
            size = middle, ascent = a;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    fits(face, map, o, size, &ascent);  // sets the size; at 1 pixel, clipping is all there is

    std::vector<glyph> glyphs(GLYPHS);
    int characters_in_table = 0, missing = 0, too_large = 0;
    for (int byte = FIRST; byte <= LAST; byte++) {
        glyph& g = glyphs[size_t(byte - FIRST)];
        characters_in_table += map[size_t(byte)] != 0;
        const loaded l = map[size_t(byte)] ? render(face, map[size_t(byte)], o, library, &g) : loaded::none;
        missing += map[size_t(byte)] && l == loaded::none;
        too_large += l == loaded::too_large;
        if (l != loaded::ok)
            g = glyph{};
    }
    if (missing == characters_in_table)
        fail("%s has no glyph for any character of %s", o.font, o.table);
    if (missing)
        warn("%s lacks %d of the %d characters of %s: their glyphs are blank", o.font, missing,
             characters_in_table, o.table);
    if (too_large)
        warn("%s: %d glyph%s far larger than a line of %d pixels %s left blank", o.font, too_large,
             too_large == 1 ? "" : "s", o.height, too_large == 1 ? "is" : "are");
    put(out[0], make_strip(o, glyphs, ascent));

    // the table before the strip is put in place: a failure leaves neither
    if (o.print_table) {
        printf("size %d\n", size);
        for (int byte = FIRST; byte <= LAST; byte++)
            printf("%d %d\n", byte, glyphs[size_t(byte - FIRST)].width);
        if (fflush(stdout) != 0 || ferror(stdout))
            fail("cannot write the table to the standard output: %s", strerror(errno));
    }
    commit_outputs(out);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
