// reader-steps: the reader's steps whose cost on the handheld counts, each
// run once in a fixed order, for reader-device-cost to measure: opening a
// 1 MB and a 20 MB text to the first drawn page, a full redraw (and what
// goes into one), one-line and page scrolls, listing a folder. Built with the handheld's own core,
// it runs under qemu-arm, which counts the instructions between two calls of step_mark; built for
// this machine, it times the same steps.
//
//   reader-steps PROGRAM_DIR WORK_DIR
//
// WORK_DIR holds 1mb.txt, 20mb.txt and listing/. For each step it prints a
// line "name<TAB>nanoseconds".
#include "display/font.h"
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

constexpr int SCROLLS = 16;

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
    begin("full redraw");
    draw_view(true);
    end();
    // What goes into one: the fill of the whole page, and the glyphs as
    // SDL copies them where the font is not in video memory.
    SDL_Rect page = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    begin("fill of the page");
    SDL_FillRect(reader.screen, &page, reader.background_pixel);
    end();
    reader.font_surface->flags |= SDL_HWSURFACE;
    begin("full redraw, SDL's glyph copies");
    draw_view(true);
    end();
    reader.font_surface->flags &= ~Uint32{SDL_HWSURFACE};
    // Steady scrolling, as a held button gives it: each step moves the
    // picture of two flips ago.
    for (int k = 0; k < SCROLLS; k++) {
        begin("one-line scroll");
        scroll_by(reader.font_height);
        end();
    }
    for (int k = 0; k < SCROLLS; k++) {
        begin("page scroll");
        scroll_by(reader.page_step);
        end();
    }
    if (chdir("listing") != 0) {
        fprintf(stderr, "reader-steps: no folder listing\n");
        return 1;
    }
    begin("list 1,000 entries");
    list_directory();
    end();
    return 0;
}
