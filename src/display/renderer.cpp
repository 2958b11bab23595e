// Drawing the line table. The drawing page holds the picture of two draws
// ago (the pages are exchanged on every flip), whose scroll position is
// back_buffer_y; the one on display was drawn at front_buffer_y. On a
// screen of one buffer the drawing page holds the picture just shown.
//
// A glyph is a copy between two surfaces of one format. With the font in
// video memory SDL hands it to the handheld's blitter. Otherwise SDL would
// copy it with the CPU, a library call per row: about 980 ARM instructions
// for a glyph of 6 x 14 pixels. The renderer then copies it itself, clipped
// exactly as SDL clips, at four instructions a pixel and six a row: about
// 450.
#include "display/renderer.h"

#include "display/metrics.h"
#include "display/pixels.h"

#include <algorithm>

namespace {

void fill_rows(int32_t first, int32_t count)
{
    fill_band(reader.screen, first, count, reader.background_pixel);
}

// SDL_UpperBlit's clipping, to the font surface and then to the screen's
// clip rectangle, and the copy of what is left, row by row.
void copy_glyph(const SDL_Rect& glyph, int x, int y)
{
    const SDL_Surface* font = reader.font_surface;
    SDL_Surface* screen = reader.screen;
    int sx = glyph.x, sy = glyph.y, w = glyph.w, h = glyph.h;
    if (sx < 0)
        w += sx, x -= sx, sx = 0;
    w = std::min(w, font->w - sx);
    if (sy < 0)
        h += sy, y -= sy, sy = 0;
    h = std::min(h, font->h - sy);
    const SDL_Rect& clip = screen->clip_rect;
    if (clip.x > x)
        w -= clip.x - x, sx += clip.x - x, x = clip.x;
    w = std::min(w, clip.x + clip.w - x);
    if (clip.y > y)
        h -= clip.y - y, sy += clip.y - y, y = clip.y;
    h = std::min(h, clip.y + clip.h - y);
    if (w <= 0 || h <= 0)
        return;
    // the pitches held apart: the stores below could alias them
    const int from_pitch = font->pitch, to_pitch = screen->pitch;
    const uint8_t* from = static_cast<const uint8_t*>(font->pixels) + sy * from_pitch + sx * 2;
    uint8_t* to = static_cast<uint8_t*>(screen->pixels) + y * to_pitch + x * 2;
    for (; h > 0; h--, from += from_pitch, to += to_pitch) {
        const uint16_t* f = reinterpret_cast<const uint16_t*>(from);
        uint16_t* t = reinterpret_cast<uint16_t*>(to);
        // A pixel is a load and a store that step their pointers; the asm
        // keeps the loop from becoming the library call per row it replaces.
        for (int k = w; k > 0; k--) {
            *t++ = *f++;
            asm("" : "+r"(t));
        }
    }
}

// One display line with its top row at y. Spaces and tabs take their share
// of the spare pixels from left to right, each the remaining spare divided
// by the gaps still to come, so the later gaps get the larger shares.
void draw_line(const line_entry& entry, int32_t y, bool by_blitter)
{
    const uint8_t* text = reinterpret_cast<const uint8_t*>(reader.text_buffer) + entry.start;
    uint16_t spare = entry.spare;
    uint8_t gaps = entry.gaps;
    uint16_t pen = PEN_START;
    for (uint32_t k = 0; k < entry.length; k++) {
        const uint8_t c = text[k];
        if (is_glyph(c)) {
            SDL_Rect to = {static_cast<Sint16>(pen), static_cast<Sint16>(y), 0, 0};
            if (by_blitter)
                SDL_UpperBlit(reader.font_surface, &reader.glyph_rects[c], reader.screen, &to);
            else
                copy_glyph(reader.glyph_rects[c], to.x, to.y);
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
            // One copy of the page onto itself, clipped as SDL clips it,
            // moves what survives; a line across the band's edge is drawn
            // whole.
            move_picture(reader.screen, d);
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
                line = static_cast<uint32_t>(
                    (uint64_t{reader.scroll_y} + uint32_t(row - TEXT_TOP)) / height);
                limit = SCREEN_HEIGHT - 1;
            }
        }
        // line * height - scroll_y is small even where the product wraps.
        int32_t y = static_cast<int32_t>(line * height - reader.scroll_y) + TEXT_TOP;
        // Copies of the CPU's own need the page's pixels at hand.
        const bool by_blitter = reader.font_surface->flags & SDL_HWSURFACE;
        if (by_blitter || SDL_LockSurface(reader.screen) == 0) {
            for (; y < limit && line < reader.line_count; y += height, line++)
                draw_line(reader.line_table[line], y, by_blitter);
            if (!by_blitter)
                SDL_UnlockSurface(reader.screen);
        }
        fill_rows(0, 1);
        fill_rows(SCREEN_HEIGHT - 1, 1);
    }
    video_flip(reader.screen);
    reader.back_buffer_y = video_pages() == 2 ? reader.front_buffer_y : reader.scroll_y;
    reader.front_buffer_y = reader.scroll_y;
}
