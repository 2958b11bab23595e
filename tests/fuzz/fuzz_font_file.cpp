// reader-font's input side on any bytes: a font file opened from memory and
// rendered into a strip by the tool's own code. Eight bytes first give the
// height, the table, anti-aliasing, the colours and what the rest is: a font
// file, or the numbers of a font made here (FreeType's own code is not
// instrumented, so mutated files alone seldom reach odd metrics). A failure
// is the tool's own error, thrown rather than ending the run. A strip made
// must be the height asked for, its cells and separators as wide as the
// widths it reports, every pixel the background, a separator or a blend of
// the two colours, and the reader must cut it into those widths.
#include "common/fail.h"
#include "display/font.h"
#include "font/render.h"
#include "fuzz/fuzz_input.h"
#include "state/reader_state.h"
#include "tools/tiny_font.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>

namespace {

struct failed {};

// The colours a pixel of ink may have: the background blended toward the
// foreground by a coverage of 1 to 255, each channel cut to 5-6-5.
std::set<std::tuple<int, int, int>> blends(rgb back, rgb fore)
{
    std::set<std::tuple<int, int, int>> made;
    for (int c = 1; c <= 255; c++) {
        auto mix = [&](int b, int f, int keep) { return (b + (f - b) * c / 255) & keep; };
        made.emplace(mix(back.r, fore.r, 0xF8), mix(back.g, fore.g, 0xFC),
                     mix(back.b, fore.b, 0xF8));
    }
    return made;
}

// A TrueType font of up to 31 rectangles for characters of the table, in
// any units to the em, and a strike of any depth at a few sizes; or a Type 1
// font of empty glyphs (but for a square first, mostly) with any advances
// and font matrix.
std::string made_font(fuzz_input& in, const std::vector<FT_ULong>& characters, bool type1)
{
    auto character = [&](unsigned k) {
        return uint32_t(characters[FIRST_BYTE + k % (LAST_BYTE - FIRST_BYTE + 1)]);
    };
    if (type1) {
        char matrix[64];
        const unsigned xx = in.word(), yy = in.word();
        snprintf(matrix, sizeof matrix, "%u.%03u 0 0 %u.%03u 0 0", xx / 1000, xx % 1000, yy / 1000,
                 yy % 1000);
        std::vector<std::pair<uint32_t, int>> advances(1 + in.byte() % 223u);
        for (unsigned k = 0; k < advances.size(); k++)
            advances[k] = {character(k), int16_t(in.word())};
        // mostly a square of ink first: a font whose glyphs are all empty
        // is refused, and the strip's checks would never run
        const uint8_t ink = in.byte();
        return tiny_type1(matrix, advances, ink % 4 ? 100 + ink : 0);
    }
    const uint16_t units = uint16_t(16 + in.word() % 16369);
    std::vector<tiny_glyph> glyphs(in.byte() % 32u);
    for (tiny_glyph& g : glyphs) {
        g.character = character(in.byte());
        g.x_min = int16_t(in.word()), g.y_min = int16_t(in.word());
        g.x_max = int16_t(in.word()), g.y_max = int16_t(in.word());
        g.advance = in.word();
    }
    static const int DEPTHS[] = {0, 1, 2, 4, 8};
    const int depth = DEPTHS[in.byte() % 5];
    const int first = 1 + in.byte() % 64, last = first + in.byte() % 4;
    if (!depth || glyphs.empty())
        return tiny_font(units, glyphs);
    return tiny_font(units, glyphs, {{depth, first, last}});
}

void check(const font_strip& s, const std::vector<FT_ULong>& characters, const strip_style& style)
{
    if (s.height != style.height || s.size < 1 || s.size >= style.height)
        abort();
    if (s.widths.size() != size_t(LAST_BYTE - FIRST_BYTE + 1))
        abort();
    long long width = 1;
    for (const int w : s.widths)
        if (w < 1)
            abort();
        else
            width += w + 1;
    if (s.width != width || s.width > 16383 || s.pitch != (width * 3 + 3) / 4 * 4 ||
        s.pixels.size() != size_t(s.pitch) * size_t(s.height))
        abort();

    auto pixel = [&](int x, int y) {
        const uint8_t* p = s.pixels.data() + size_t(y) * size_t(s.pitch) + size_t(x) * 3;
        return std::tuple<int, int, int>(p[2], p[1], p[0]);
    };
    const rgb back = exact(style.background);
    const auto background = std::tuple<int, int, int>(back.r, back.g, back.b);
    const auto separator = pixel(0, 0);
    const auto ink = blends(back, exact(style.foreground));
    if (separator == background)
        abort();
    for (int y = 0; y < s.height; y++)
        if (pixel(0, y) != (y == 1 ? background : separator))
            abort();
    // each cell: the marker row blank, ink only below it, a blank cell for
    // a byte that shows nothing; then its separator, or the spare column
    for (int byte = FIRST_BYTE, x0 = 1; byte <= LAST_BYTE; byte++) {
        const int w = s.widths[size_t(byte - FIRST_BYTE)];
        const bool shows = characters[size_t(byte)] != 0;
        if (!shows && w != 1)
            abort();
        for (int y = 0; y < s.height; y++) {
            for (int x = x0; x < x0 + w; x++)
                if (pixel(x, y) != background && (y == 0 || !shows || !ink.count(pixel(x, y))))
                    abort();
            if (pixel(x0 + w, y) != (byte < LAST_BYTE ? separator : background))
                abort();
        }
        x0 += w + 1;
    }

    // the reader's own cutting, of the strip in the screen's format
    SDL_Surface* strip =
        SDL_CreateRGBSurfaceFrom(const_cast<uint8_t*>(s.pixels.data()), s.width, s.height, 24,
                                 s.pitch, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface* font =
        strip && screen ? SDL_ConvertSurface(strip, screen->format, SDL_SWSURFACE) : nullptr;
    if (!font)
        abort();
    cut_font(font);
    if (reader.glyph_end != 256 ||
        reader.background_pixel != uint32_t((back.r >> 3) << 11 | (back.g >> 2) << 5 | back.b >> 3))
        abort();
    for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++)
        if (reader.glyph_rects[byte].w != s.widths[size_t(byte - FIRST_BYTE)])
            abort();
    SDL_FreeSurface(font);
    SDL_FreeSurface(screen);
    SDL_FreeSurface(strip);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FT_Library library = [] {
        set_fail_action([] { throw failed{}; });
        FT_Library made;
        if (FT_Init_FreeType(&made))
            abort();
        return made;
    }();
    static const char* const TABLES[] = {"cp1252", "latin1", "cp437", "cp1252"};

    fuzz_input in{data, size};
    const int height = 2 + in.byte() % 254;
    const uint8_t flags = in.byte();
    strip_style style = {height, {}, {}, (flags & 1) != 0};
    const char* table = TABLES[flags >> 1 & 3];
    for (rgb* c : {&style.foreground, &style.background})
        c->r = in.byte(), c->g = in.byte(), c->b = in.byte();
    const std::vector<FT_ULong> characters = strip_characters(table);
    const std::string made = flags & 8 ? made_font(in, characters, flags & 16) : std::string();
    const uint8_t* font = flags & 8 ? reinterpret_cast<const uint8_t*>(made.data()) : in.data;

    FT_Face face;
    if (FT_New_Memory_Face(library, font, FT_Long(flags & 8 ? made.size() : in.size), 0, &face))
        return 0;
    try {
        check(render_strip(library, face, characters, style, "fuzz.ttf", table), characters, style);
    } catch (const failed&) {
    }
    FT_Done_Face(face);
    return 0;
}
