// Start-up in its fixed order. Paths are held in 256 bytes; one that does
// not fit is left empty rather than cut, since a cut path names another
// place. The directories are then reached another way: the program
// directory relative to the start directory, the start directory again
// through a descriptor kept open while the program directory is current.
#include "app/startup.h"

#include "device/registers.h"
#include "display/font.h"
#include "documents/bookmarks.h"
#include "documents/browser.h"
#include "documents/document.h"
#include "platform/platform.h"
#include "platform/quiet_end.h"
#include "state/reader_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The last separator of argv[0], or null.
const char* last_separator(const char* argv0)
{
    const char* found = nullptr;
    for (const char* p = argv0; *p; p++)
        if (is_separator(*p))
            found = p;
    return found;
}

// The first length bytes of from, or nothing when they do not fit.
void set_program_dir(const char* from, size_t length)
{
    if (length >= sizeof reader.program_dir)
        length = 0;
    memcpy(reader.program_dir, from, length);
    reader.program_dir[length] = '\0';
}

// The program directory, or when program_dir could not hold it the
// directory part of argv[0], from the start directory, which is still
// current. A program directory that cannot be entered is no place to look
// for font.bmp and bookmarks elsewhere: the reader ends as without a font.
// (Without a separator in argv[0] the program was started through PATH,
// and its directory is taken to be the start directory, where it is.)
void enter_program_dir(const char* argv0)
{
    const char* separator = last_separator(argv0);
    if (reader.program_dir[0]) {
        if (chdir(reader.program_dir) != 0)
            end_quietly();
    } else if (separator) {
        char* dir = strndup(argv0, size_t(separator - argv0));
        if (!dir || chdir(dir) != 0)
            end_quietly();
        free(dir);
    }
}

// Back to the start directory: through the descriptor, which reaches it
// whatever its path; by its path where the kernel refuses fchdir on it.
void return_to_start_dir(int start_fd)
{
    if (start_fd != -1) {
        const bool back = fchdir(start_fd) == 0;
        close(start_fd);
        if (back)
            return;
    }
    // Failing both, the reader stays in the program directory, and the
    // first text is found from there.
    if (!reader.start_dir[0] || chdir(reader.start_dir) != 0)
        return;
}

}  // namespace

void derive_program_dir(const char* argv0)
{
    const char* separator = last_separator(argv0);
    if (!separator) {
        strcpy(reader.program_dir, reader.start_dir);
        return;
    }
    const size_t length = size_t(separator - argv0);
    if (length == 0) {
        // "/reader": the program lives in the root directory itself.
        set_program_dir(argv0, 1);
    } else if (is_separator(argv0[0]) || (length >= 2 && argv0[1] == ':')) {
        set_program_dir(argv0, length);
    } else if (!reader.start_dir[0]) {
        reader.program_dir[0] = '\0';
    } else {
        const int written = snprintf(reader.program_dir, sizeof reader.program_dir, "%s/%.*s",
                                     reader.start_dir, static_cast<int>(length), argv0);
        if (written < 0 || size_t(written) >= sizeof reader.program_dir)
            reader.program_dir[0] = '\0';
    }
}

void start_up(int argc, char** argv)
{
    video_start();
    atexit(SDL_Quit);
    reader.screen = video_set_mode();
    if (!reader.screen)
        end_quietly();
    SDL_ShowCursor(SDL_DISABLE);
    reader.joystick = SDL_JoystickOpen(0);
    device_open();

    if (!getcwd(reader.start_dir, sizeof reader.start_dir))
        reader.start_dir[0] = '\0';
    const int start_fd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const char* argv0 = argc > 0 && argv[0] ? argv[0] : "";
    derive_program_dir(argv0);
    enter_program_dir(argv0);
    load_font();
    open_bookmarks();
    return_to_start_dir(start_fd);
    cpu_clock_slow();

    if (argc > 1)
        open_document(argv[1]);
    else
        list_directory();
}
