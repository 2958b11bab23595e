// What the reader needs from the machine beneath SDL: the video screen and
// its pages, the controls as joystick events, and the file that holds the
// peripheral register block. The handheld has all three; on a PC small
// stand-ins provide them, so the rest of the reader is the same in both.
#pragma once

#include "platform/target.h"

#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>

// The target's screen.
constexpr int SCREEN_WIDTH = TARGET_SCREEN_WIDTH, SCREEN_HEIGHT = TARGET_SCREEN_HEIGHT,
              SCREEN_DEPTH = TARGET_SCREEN_DEPTH;
// SDL_Rect holds positions in 16 bits, and the pen and a line's spare are
// 16 bits too; a line is drawn in 16-bit pixels.
static_assert(SCREEN_WIDTH >= 16 && SCREEN_WIDTH < 32768 && SCREEN_HEIGHT >= 3 &&
              SCREEN_HEIGHT < 32768 && SCREEN_DEPTH == 16);

// The peripheral register block, mapped whole, from REGISTER_BLOCK_OFFSET
// in the file register_file_open gives.
constexpr size_t REGISTER_BLOCK_SIZE = TARGET_REGISTER_BLOCK_SIZE;
constexpr off_t REGISTER_BLOCK_OFFSET = TARGET_REGISTER_OFFSET;

// Starts SDL's video and the joystick. A PC takes only the window's driver
// (X11), or the one SDL_VIDEODRIVER names: left to choose, SDL 1.2 falls
// back to its terminal drivers, which take the terminal over and never
// end. Whether it worked is not examined: without video there is no mode.
void video_start();

// Sets the video mode and gives the page to draw on, or
// null when there is no video mode.
SDL_Surface* video_set_mode();

// Shows the page just drawn. With two pages drawing goes on in the other
// page, which still holds the picture it showed before; with one it goes on
// in the same page, which holds the picture just shown.
void video_flip(SDL_Surface* page);

// How many pages video_flip takes turns with: 2, or 1 where the video
// driver granted a single buffer.
int video_pages();

// Names the file or directory shown, where there is a window to name it.
void video_title(const char* path);

// Says that a bookmark of the document named name was just saved, until
// the next command: on a PC in the window's caption, the picture being the
// same before and after; on the handheld the indicator has shown it.
void video_bookmark_saved(const char* name);

// Waits for the next event, with the PC's keys and mouse wheel already
// turned into joystick buttons. 0 when waiting failed.
int wait_event(SDL_Event* event);

// Whether a quit is waiting among the events (a termination signal, and on
// a PC the window's close button, Escape or Q), without taking any event.
bool quit_requested();

// Milliseconds of a clock that only goes forward, modulo 2^32: the time
// between two readings is their difference, in unsigned arithmetic.
uint32_t monotonic_ms();

// open(2) and stat(2) of name in the directory that dir is open on,
// whatever the working directory is; WORKING_DIR for the working directory.
constexpr int WORKING_DIR = -1;
int open_in(int dir, const char* name, int flags);
int stat_in(int dir, const char* name, struct stat* st);

// Opens the file that holds the register block for reading and writing:
// a descriptor, or -1. The block starts at REGISTER_BLOCK_OFFSET in it.
int register_file_open();
