// Font cutting: any marker row, width and height gives glyph_end of at most
// 256 and every glyph inside the image, or the empty glyph at its edge.
#include "display/font.h"
#include "display/metrics.h"
#include "fuzz/fuzz_input.h"
#include "state/reader_state.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_input in{data, size};
    const int height = 2 + in.byte() % 254;
    const int width = 1 + in.word() % 2000;
    const uint8_t density = in.byte();
    SDL_Surface* font =
        SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (!font)
        abort();
    auto* row0 = static_cast<uint16_t*>(font->pixels);
    const uint16_t separator = 0xF81F, background = 0xFFFF;
    for (int x = 0; x < width; x++) {
        // separators as often as the density says, and stray colours
        const uint8_t b = in.byte();
        row0[x] = b < density ? separator : b & 1 ? background : uint16_t(b * 257);
    }
    row0[0] = separator;
    reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(font->pixels) + font->pitch)[0] = background;

    cut_font(font);
    if (reader.glyph_end < 34 || reader.glyph_end > 256 || reader.font_height != height ||
        reader.background_pixel != background || reader.page_step != height * (TEXT_ROWS / height))
        abort();
    for (int c = 0; c < 256; c++) {
        const SDL_Rect& r = reader.glyph_rects[c];
        if (r.y != 0 || r.h != height)
            abort();
        if (c < 33 || c >= reader.glyph_end) {
            if (r.x != 0 || r.w != 0)
                abort();
        } else if (!(r.x >= 1 && r.x + r.w <= width) && !(r.w == 65535 && r.x == width)) {
            abort();
        }
    }
    SDL_FreeSurface(font);
    return 0;
}
