/* Scripted joystick presses for the handheld binary under qemu-arm, for the
 * tests alone: no card holds it. Preloaded into the reader, it takes the
 * place of SDL_WaitEvent. At each wait it tells the test "wait", by then the
 * last press has been drawn and flipped, and reads the next event from the
 * test: a button number, pressed on joystick 0, or "quit". A script that
 * ends is a quit too, so a test that dies never leaves the reader waiting.
 *
 *   JOYSTICK_SCRIPT=FROM_TEST,TO_TEST   two descriptors the reader inherits
 */
#include <SDL.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int from_test = -1, to_test = -1;

/* One line from the test, without its newline; 0 at the script's end. */
static int read_line(char* line, size_t size)
{
    size_t length = 0;
    for (;;) {
        char c;
        const ssize_t got = read(from_test, &c, 1);
        if (got == -1 && errno == EINTR)
            continue;
        if (got != 1)
            return 0;
        if (c == '\n')
            break;
        if (length + 1 < size)
            line[length++] = c;
    }
    line[length] = '\0';
    return 1;
}

int SDL_WaitEvent(SDL_Event* event)
{
    if (from_test == -1) {
        const char* fds = getenv("JOYSTICK_SCRIPT");
        if (!fds || sscanf(fds, "%d,%d", &from_test, &to_test) != 2)
            return 0;
    }
    char line[32];
    memset(event, 0, sizeof *event);
    if (write(to_test, "wait\n", 5) != 5 || !read_line(line, sizeof line) ||
        strcmp(line, "quit") == 0) {
        event->type = SDL_QUIT;
        return 1;
    }
    event->jbutton.type = SDL_JOYBUTTONDOWN;
    event->jbutton.which = 0;
    event->jbutton.button = (Uint8)atoi(line);
    event->jbutton.state = SDL_PRESSED;
    return 1;
}
