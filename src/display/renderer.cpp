// Drawing the line table. The drawing page holds the picture of two draws
// ago (the pages are exchanged on every flip), whose scroll position is
// back_buffer_y; the one on display was drawn at front_buffer_y.
#include "display/renderer.h"

#include "display/metrics.h"

#include <algorithm>

namespace {

void fill_rows(int32_t first, int32_t count)
{
    SDL_Rect band = {0, static_cast<Sint16>(first), SCREEN_WIDTH, static_cast<Uint16>(count)};
    SDL_FillRect(reader.screen, &band, reader.background_pixel);
}

// One display line with its top row at y. Spaces and tabs take their share
// of the spare pixels from left to right, each the remaining spare divided
// by the gaps still to come, so the later gaps get the larger shares.
void draw_line(const line_entry& entry, int32_t y)
{
    const uint8_t* text = reinterpret_cast<const uint8_t*>(reader.text_buffer) + entry.start;
    uint16_t spare = entry.spare;
    uint8_t gaps = entry.gaps;
    uint16_t pen = PEN_START;
    for (uint32_t k = 0; k < entry.length; k++) {
        const uint8_t c = text[k];
        if (is_glyph(c)) {
            SDL_Rect to = {static_cast<Sint16>(pen), static_cast<Sint16>(y), 0, 0};
            SDL_UpperBlit(reader.font_surface, &reader.glyph_rects[c], reader.screen, &to);
            pen = static_cast<uint16_t>(pen + advance(c));
        } else if (is_gap(c)) {
            uint16_t share = 0;
            if (spare > 0 && gaps > 0) {
                share = static_cast<uint16_t>(spare / gaps);
                spare = static_cast<uint16_t>(spare - share);
                gaps--;
            }
            pen = static_cast<uint16_t>(pen + advance(c) + share);
        }
    }
}

}  // namespace

void draw_view(bool full)
{
    const int32_t d = static_cast<int32_t>(reader.back_buffer_y - reader.scroll_y);
    if (full || d != 0) {
        const uint32_t height = reader.font_height;
        uint32_t line = reader.scroll_y / height;
        int32_t limit;  // lines are drawn while their top row is above this
        if (full || d >= SCREEN_HEIGHT || d <= -SCREEN_HEIGHT) {
            fill_rows(0, SCREEN_HEIGHT);
            limit = SCREEN_HEIGHT;
        } else {
            // One copy of the page onto itself, clipped by SDL, moves what
            // survives; a line across the band's edge is drawn whole.
            SDL_Rect to = {0, static_cast<Sint16>(d), 0, 0};
            SDL_UpperBlit(reader.screen, nullptr, reader.screen, &to);
            // The move also carries a border row of the old picture into
            // the text: row d going down, row 239 + d going up. The line
            // under it is drawn again too; from whole-line positions it
            // always lies in the band already.
            if (d > 0) {
                fill_rows(0, d);
                limit = d + 1;
            } else {
                fill_rows(SCREEN_HEIGHT + d, -d);
                const int32_t row = std::max(SCREEN_HEIGHT - 1 + d, TEXT_TOP);
                line = static_cast<uint32_t>((uint64_t{reader.scroll_y} + uint32_t(row - TEXT_TOP)) / height);
                limit = SCREEN_HEIGHT - 1;
            }
        }
        // line * height - scroll_y is small even where the product wraps.
        int32_t y = static_cast<int32_t>(line * height - reader.scroll_y) + TEXT_TOP;
        for (; y < limit && line < reader.line_count; y += height, line++)
            draw_line(reader.line_table[line], y);
        fill_rows(0, 1);
        fill_rows(SCREEN_HEIGHT - 1, 1);
    }
    video_flip(reader.screen);
    reader.back_buffer_y = reader.front_buffer_y;
    reader.front_buffer_y = reader.scroll_y;
}
