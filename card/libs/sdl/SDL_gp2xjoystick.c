/* The GP2X's controls as SDL 1.2's joystick 0: /dev/GPIO, whose 4-byte
 * read gives the buttons held, bit n for button n, 19 buttons and no axes.
 * Each pump of the events reads it once and reports every button whose
 * bit changed, as a press or a release.
 *
 * The menu starts a program with B, which may still be held when the
 * joystick opens: a button held then is reported only once it has been
 * released, so that the press that started the program does nothing here.
 *
 * The read starts at offset 0 each time: the device ignores the offset,
 * and a plain file standing in for it (for a test) is read from its start.
 *
 * Part of the card's build of SDL, under SDL's licence (GNU LGPL 2.1 or
 * later).
 */
#include "SDL_config.h"

#if SDL_JOYSTICK_GP2X

#include <fcntl.h>
#include <unistd.h>

#include "SDL_events.h"
#include "SDL_joystick.h"
#include "../SDL_sysjoystick.h"
#include "../SDL_joystick_c.h"

#define GPIO_DEVICE "/dev/GPIO"
#define GPIO_BUTTONS 19

static int gpio_fd = -1;
static Uint32 reported; /* the buttons last reported as held */
static Uint32 ignored;  /* held at open, and not yet released since */

/* The buttons held, or -1 when the device could not be read. */
static int read_buttons(Uint32 *held)
{
	Uint32 bits;
	if (lseek(gpio_fd, 0, SEEK_SET) != 0 || read(gpio_fd, &bits, sizeof bits) != sizeof bits) {
		return -1;
	}
	*held = bits & ((1u << GPIO_BUTTONS) - 1);
	return 0;
}

int SDL_SYS_JoystickInit(void)
{
	gpio_fd = open(GPIO_DEVICE, O_RDONLY);
	return gpio_fd == -1 ? 0 : 1;
}

const char *SDL_SYS_JoystickName(int index)
{
	return "GP2X controls";
}

int SDL_SYS_JoystickOpen(SDL_Joystick *joystick)
{
	Uint32 held = 0;
	joystick->nbuttons = GPIO_BUTTONS;
	joystick->naxes = 0;
	joystick->nhats = 0;
	joystick->nballs = 0;
	reported = 0;
	ignored = read_buttons(&held) == 0 ? held : 0;
	return 0;
}

void SDL_SYS_JoystickUpdate(SDL_Joystick *joystick)
{
	Uint32 held, changed;
	int button;
	if (read_buttons(&held) != 0) {
		return;
	}
	ignored &= held;
	held &= ~ignored;
	changed = held ^ reported;
	reported = held;
	for (button = 0; changed; button++, changed >>= 1) {
		if (changed & 1) {
			SDL_PrivateJoystickButton(joystick, (Uint8)button,
			                          (held >> button) & 1 ? SDL_PRESSED : SDL_RELEASED);
		}
	}
}

void SDL_SYS_JoystickClose(SDL_Joystick *joystick)
{
}

void SDL_SYS_JoystickQuit(void)
{
	if (gpio_fd != -1) {
		close(gpio_fd);
		gpio_fd = -1;
	}
}

#endif /* SDL_JOYSTICK_GP2X */
