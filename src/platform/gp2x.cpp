// The handheld's own machine, the GP2X as its firmware runs programs: its
// SDL shows the one frame buffer it has, its controls are joystick 0, the
// register block is physical memory at 0xC0000000, and its kernel, Linux
// 2.4, has neither POSIX clocks nor the *at calls.
#include "platform/buttons.h"
#include "platform/platform.h"
#include "platform/quiet_end.h"

#include <fcntl.h>
#include <sys/times.h>
#include <unistd.h>

namespace {

int pages = TARGET_PAGES;

// Start and Select, as the events have left them: both held is the quit.
bool start_held, select_held;

}  // namespace

// The card's SDL holds its own drivers alone: the GP2X's, and the dummy.
void video_start() { SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK); }

// Some drivers grant one buffer where two were asked for: the GP2X's frame
// buffer has room for one. Their screen lacks SDL_DOUBLEBUF, and a flip
// leaves the picture just shown on the page drawn next, which the
// renderer then scrolls from.
SDL_Surface* video_set_mode()
{
    constexpr Uint32 TWO_PAGES = SDL_HWSURFACE | SDL_DOUBLEBUF;
    SDL_Surface* screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_DEPTH, TWO_PAGES);
    pages = screen && (screen->flags & TWO_PAGES) == TWO_PAGES ? TARGET_PAGES : 1;
    return screen;
}

int video_pages() { return pages; }

void video_flip(SDL_Surface* page) { SDL_Flip(page); }

void video_title(const char*) {}

void video_bookmark_saved(const char*) {}

// The controls have no quit button: Start and Select held together end the
// reader as a signal does, by the quit event. Either alone does nothing.
int wait_event(SDL_Event* event)
{
    if (!SDL_WaitEvent(event))
        return 0;
    if (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP) {
        const bool down = event->type == SDL_JOYBUTTONDOWN;
        if (event->jbutton.button == BUTTON_START)
            start_held = down;
        else if (event->jbutton.button == BUTTON_SELECT)
            select_held = down;
        if (down && start_held && select_held)
            event->type = SDL_QUIT;
    }
    return 1;
}

bool quit_requested()
{
    SDL_Event event;
    SDL_PumpEvents();
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

// O_SYNC maps the block uncached: every store reaches the device at once.
int register_file_open() { return open(TARGET_REGISTER_FILE, O_RDWR | O_SYNC); }

// The kernel's ticks since it started, which only go forward: ARM Linux
// counts them 100 a second (its USER_HZ). sysconf would say so too, but
// brings in a CPU count that asks a call 2.4 does not have.
uint32_t monotonic_ms()
{
    constexpr uint32_t MS_PER_TICK = 10;
    return uint32_t(times(nullptr)) * MS_PER_TICK;
}

// Into the directory for the one call and back: the working directory is
// the reader's alone, and nothing else runs between the two changes. Should
// the way back fail, the listing's place is lost, and the reader ends as
// with a directory it cannot read.
namespace {

template <typename Call>
int in_dir(int dir, Call call)
{
    if (dir == WORKING_DIR)
        return call();
    const int here = open(".", O_RDONLY | O_DIRECTORY);
    if (here == -1)
        return -1;
    const int result = fchdir(dir) == 0 ? call() : -1;
    if (fchdir(here) != 0)
        end_quietly();
    close(here);
    return result;
}

}  // namespace

int open_in(int dir, const char* name, int flags)
{
    return in_dir(dir, [&] { return open(name, flags); });
}

int stat_in(int dir, const char* name, struct stat* st)
{
    return in_dir(dir, [&] { return stat(name, st); });
}
