// reader-steps: the reader's steps whose cost on the handheld counts, each
// run in a fixed order, for reader-device-cost to measure: opening a 1 MB
// and a 20 MB text to the first drawn page, a full redraw of the first page
// (and what goes into one) and of a full page of prose, one-line and page
// scrolls forward and back over several pages of prose, listing a folder.
// Built with the handheld's own core, it runs under qemu-arm, which counts
// the instructions between two calls of step_mark; built for this machine,
// it times the same steps.
//
//   reader-steps PROGRAM_DIR WORK_DIR
//
// WORK_DIR holds 1mb.txt, 20mb.txt and listing/. For each step it prints a
// line "name<TAB>nanoseconds".
#include "display/font.h"
#include "display/metrics.h"
#include "display/pixels.h"
#include "display/renderer.h"
#include "display/view.h"
#include "documents/browser.h"
#include "documents/document.h"
#include "platform/platform.h"
#include "state/reader_state.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

// Where a step begins and the one before it ends. The counter finds it by
// its symbol; it must stay a call of its own.
extern "C" __attribute__((noinline)) void step_mark() { asm volatile(""); }

namespace {

// Two pages of one-line scrolls each way, eight page scrolls each way.
constexpr int LINE_SCROLLS = 34, PAGE_SCROLLS = 8;

long long now_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

const char* step_name;
long long step_start;

void begin(const char* name)
{
    step_name = name;
    step_start = now_ns();
    step_mark();
}

void end()
{
    step_mark();
    printf("%s\t%lld\n", step_name, now_ns() - step_start);
}

bool shows_text(const line_entry& entry)
{
    const uint8_t* text = reinterpret_cast<const uint8_t*>(reader.text_buffer) + entry.start;
    for (uint32_t k = 0; k < entry.length; k++)
        if (is_glyph(text[k]))
            return true;
    return false;
}

// The first page every line of which shows text, by its first line: the
// text's first page has a title, short lines and blank ones. line_count
// when there is none.
uint32_t first_full_page()
{
    const uint32_t lines = (TEXT_ROWS + reader.font_height - 1) / reader.font_height;
    uint32_t run = 0;
    for (uint32_t line = 0; line < reader.line_count; line++) {
        run = shows_text(reader.line_table[line]) ? run + 1 : 0;
        if (run == lines)
            return line + 1 - lines;
    }
    return reader.line_count;
}

// Steady scrolling, as a held button gives it: each step moves the picture
// of two flips ago (on a screen of one page, of the last). One scroll the
// same way comes first, not counted, so that the first step counted moves
// such a picture and not one of the other way or of a full redraw.
void scrolls(const char* name, int32_t delta, int count)
{
    scroll_by(delta);
    for (int k = 0; k < count; k++) {
        begin(name);
        scroll_by(delta);
        end();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: reader-steps PROGRAM_DIR WORK_DIR\n");
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("READER_SCALE", "1", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !(reader.screen = video_set_mode()) ||
        chdir(argv[1]) != 0) {
        fprintf(stderr, "reader-steps: no video, or no folder %s\n", argv[1]);
        return 1;
    }
    load_font();
    if (chdir(argv[2]) != 0) {
        fprintf(stderr, "reader-steps: no folder %s\n", argv[2]);
        return 1;
    }

    begin("open 1 MB");
    open_document("1mb.txt");
    end();
    begin("open 20 MB");
    open_document("20mb.txt");
    end();
    begin("full redraw, the first page");
    draw_view(true);
    end();
    // What goes into one: the fill of the whole page, the renderer's and
    // SDL's, and the glyphs as SDL copies them where the font is not in
    // video memory.
    begin("fill of the page");
    fill_band(reader.screen, 0, SCREEN_HEIGHT, reader.background_pixel);
    end();
    SDL_Rect page = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    begin("fill of the page, SDL's");
    SDL_FillRect(reader.screen, &page, reader.background_pixel);
    end();
    reader.font_surface->flags |= SDL_HWSURFACE;
    begin("full redraw, SDL's glyph copies");
    draw_view(true);
    end();
    reader.font_surface->flags &= ~Uint32{SDL_HWSURFACE};
    const uint32_t prose_page = first_full_page();
    if (prose_page == reader.line_count) {
        fprintf(stderr, "reader-steps: 20mb.txt has no page full of text\n");
        return 1;
    }
    reader.scroll_y = prose_page * reader.font_height;
    begin("full redraw, a full page of prose");
    draw_view(true);
    end();
    // From there forward and back again, a line at a time over two pages,
    // then a page at a time over eight.
    scrolls("one-line scroll, forward", reader.font_height, LINE_SCROLLS);
    scrolls("one-line scroll, backward", -reader.font_height, LINE_SCROLLS);
    scrolls("page scroll, forward", reader.page_step, PAGE_SCROLLS);
    scrolls("page scroll, backward", -reader.page_step, PAGE_SCROLLS);
    if (chdir("listing") != 0) {
        fprintf(stderr, "reader-steps: no folder listing\n");
        return 1;
    }
    begin("list 1,000 entries");
    list_directory();
    end();
    return 0;
}
