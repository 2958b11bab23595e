// Renderer: over any text, from any start, every picture that a run of
// scroll commands shows equals a full redraw at the same position, with
// the glyphs copied by SDL or by the renderer itself.
#include "display/font.h"
#include "display/layout.h"
#include "display/renderer.h"
#include "display/view.h"
#include "fuzz/fuzz_input.h"
#include "harness/harness.h"
#include "platform/platform.h"
#include "state/reader_state.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace {

size_t shown_hash()
{
    const SDL_Surface* window = SDL_GetVideoSurface();
    return std::hash<std::string_view>()(std::string_view(static_cast<const char*>(window->pixels),
                                                          size_t(window->pitch) * SCREEN_HEIGHT));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    start_dummy_video();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_input in{data, size};
    // a strip of 94 glyphs of the widths given, each its own colour
    const int height = 2 + in.byte() % 40;
    std::vector<int> widths(94);
    int strip = 1;
    for (int& w : widths)
        strip += (w = in.byte() % 9) + 1;
    SDL_Surface* font =
        SDL_CreateRGBSurface(SDL_SWSURFACE, strip, height, 16, 0xF800, 0x07E0, 0x001F, 0);
    for (int y = 0; y < height; y++) {
        auto* row =
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(font->pixels) + y * font->pitch);
        for (int x = 0, g = 0, left = 0; x < strip; x++) {
            if (x == 0 || left-- == 0) {
                row[x] = 0xF81F;
                left = x == 0 ? widths[0] : (++g < 94 ? widths[size_t(g)] : 0);
            } else {
                row[x] = y == 0 ? 0xFFFF : uint16_t(g * 683 + x * 7 + y);
            }
        }
    }
    reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(font->pixels) + font->pitch)[0] = 0xFFFF;
    install_font(font);
    cut_font(font);

    const uint16_t start = in.word();
    const std::string commands = in.take(in.byte());
    const std::string text = in.rest();
    set_text(text);
    reader.scroll_y = start;  // a bookmark, anywhere
    layout_text();

    std::vector<std::pair<uint32_t, size_t>> shown;
    for (char c : commands) {
        const int32_t steps[] = {reader.font_height, -reader.font_height, reader.page_step,
                                 -reader.page_step};
        scroll_by(steps[uint8_t(c) % 4]);
        shown.emplace_back(reader.scroll_y, shown_hash());
    }
    // Both ways of copying glyphs, SDL's (as with the font in video memory)
    // and the renderer's own, draw the same picture.
    const Uint32 own = font->flags & ~Uint32{SDL_HWSURFACE};
    for (auto [position, hash] : shown) {
        reader.scroll_y = position;
        for (Uint32 flags : {own, own | SDL_HWSURFACE}) {
            font->flags = flags;
            draw_view(true);
            if (shown_hash() != hash)
                abort();
        }
    }
    font->flags = own;
    return 0;
}
