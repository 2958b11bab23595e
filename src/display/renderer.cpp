// Drawing the line table. The drawing page holds the picture of two draws
// ago (the pages are exchanged on every flip), whose scroll position is
// back_buffer_y; the one on display was drawn at front_buffer_y. On a
// screen of one buffer the drawing page holds the picture just shown.
//
// A glyph is a copy between two surfaces of one format. With the font in
// video memory SDL hands it to the handheld's blitter. Otherwise SDL would
// copy it with the CPU, a library call per row: about 980 ARM instructions
// for a glyph of 6 x 14 pixels. The renderer then copies it itself, clipped
// exactly as SDL clips, with a copy unrolled for the glyph's width that
// moves two pixels a load and store: from the font, or where its row lies
// unlike the screen's on words, from the font shifted one pixel over.
#include "display/renderer.h"

#include "display/gap_share.h"
#include "display/glyph_copy.h"
#include "display/metrics.h"
#include "display/pixels.h"

#include <algorithm>

namespace {

void fill_rows(int32_t first, int32_t count)
{
    fill_band(reader.screen, first, count, reader.background_pixel);
}

// SDL_UpperBlit's clipping, to the font surface and then to the screen's
// clip rectangle, and the copy of what is left.
__attribute__((noinline)) void copy_glyph(const SDL_Rect& glyph, int x, int y)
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
    if (!clip_copy(screen->clip_rect, sx, sy, x, y, w, h))
        return;
    const uint8_t* from = static_cast<const uint8_t*>(font->pixels) + sy * font->pitch + sx * 2;
    uint8_t* to = static_cast<uint8_t*>(screen->pixels) + y * screen->pitch + x * 2;
    copy_pixels(from, to, unsigned(w), {h, font->pitch, screen->pitch});
}

// The pen's move for a gap: its base width and its share of the spare
// pixels, the remaining spare divided by the gaps still to come, so the
// later gaps get the larger shares.
uint16_t gap_advance(uint8_t c, uint16_t& spare, uint8_t& gaps)
{
    uint16_t share = 0;
    if (spare > 0 && gaps > 0) {
        share = gap_share(spare, gaps);
        spare = static_cast<uint16_t>(spare - share);
        gaps--;
    }
    return static_cast<uint16_t>(advance(c) + share);
}

// One display line with its top row at y, its glyphs copied by SDL.
__attribute__((noinline)) void draw_line_by_sdl(const line_entry& entry, int32_t y)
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
            pen = static_cast<uint16_t>(pen + gap_advance(c, spare, gaps));
        }
    }
}

// The same with the renderer's own copies. A glyph as the font was cut, at
// the strip's top and its full height, has the line's clipping of rows;
// one of up to 10 columns that lies within the strip and the clip
// rectangle across is copied at once. Any other goes through copy_glyph.
__attribute__((noinline)) void draw_line_own(const line_entry& entry, int32_t y)
{
    const SDL_Surface* font = reader.font_surface;
    SDL_Surface* screen = reader.screen;
    const SDL_Rect& clip = screen->clip_rect;
    const int height = reader.font_height;
    int sy = 0, ty = y, h = std::min(height, font->h);
    if (clip.y > ty)
        h -= clip.y - ty, sy += clip.y - ty, ty = clip.y;
    h = std::min(h, clip.y + clip.h - ty);
    const block_rows rows = {h, font->pitch, screen->pitch};
    const uint8_t* const from = static_cast<const uint8_t*>(font->pixels) + sy * font->pitch;
    // where a row lies unlike the screen's on words, the shifted font's lies alike
    const uint8_t* const shifted = reader.shifted_font && reader.shifted_font_of == font
                                       ? reader.shifted_font + sy * font->pitch + 2
                                       : from;
    uint8_t* const to = static_cast<uint8_t*>(screen->pixels) + ty * screen->pitch;
    // Past these tests a glyph's columns lie within the strip and the clip
    // rectangle; they need both at least as wide as the widest such glyph.
    // Without rows to copy every glyph takes copy_glyph's way, which then
    // copies nothing.
    constexpr int NARROW = UNROLLED_WIDTHS - 1;
    const bool short_way = h > 0 && font->w >= NARROW && clip.w >= NARROW;
    const int font_w = font->w, left = clip.x, clip_w = clip.w;
    const SDL_Rect* const rects = reader.glyph_rects;
    // is_glyph in one test
    const unsigned glyphs = unsigned(std::max<int>(reader.glyph_end, FIRST_GLYPH) - FIRST_GLYPH);

    const uint8_t* text = reinterpret_cast<const uint8_t*>(reader.text_buffer) + entry.start;
    const uint8_t* const end = text + entry.length;
    uint16_t spare = entry.spare;
    uint8_t gaps = entry.gaps;
    uint32_t pen = PEN_START;  // its low 16 bits
    for (; text != end; text++) {
        const uint8_t c = *text;
        if (unsigned(c - FIRST_GLYPH) < glyphs) {
            const SDL_Rect& glyph = rects[c];
            const int sx = glyph.x, x = static_cast<Sint16>(pen);
            const unsigned w = glyph.w;
            if (short_way && w <= unsigned(NARROW) && glyph.y == 0 && glyph.h == height &&
                unsigned(sx) <= unsigned(font_w - int(w)) &&
                unsigned(x - left) <= unsigned(clip_w - int(w))) {
                const uint8_t* f = from + sx * 2;
                uint8_t* t = to + x * 2;
                const uintptr_t ta = reinterpret_cast<uintptr_t>(t);
                if ((reinterpret_cast<uintptr_t>(f) ^ ta) & 2)
                    f = shifted + sx * 2;
                const uintptr_t fa = reinterpret_cast<uintptr_t>(f);
                unrolled_copies[w * 4 + (((fa ^ ta) & 2) | ((ta >> 1) & 1))](f, t, rows);
            } else {
                copy_glyph(glyph, x, y);
            }
            pen += w + 1;
        } else if (is_gap(c)) {
            uint16_t p = static_cast<uint16_t>(pen);
            pen = static_cast<uint16_t>(p + gap_advance(c, spare, gaps));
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
                if (by_blitter)
                    draw_line_by_sdl(reader.line_table[line], y);
                else
                    draw_line_own(reader.line_table[line], y);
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

void draw_all_pages()
{
    draw_view(true);
    if (video_pages() == 2)
        draw_view(true);
}
