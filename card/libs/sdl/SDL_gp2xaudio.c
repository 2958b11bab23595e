/* The card's SDL has no sound. Its video code still hands the window
 * caption to the audio drivers, so that call is given here, going
 * nowhere.
 *
 * Part of the card's build of SDL, under SDL's licence (GNU LGPL 2.1 or
 * later).
 */
#include "SDL_config.h"

#if SDL_AUDIO_DISABLED

void SDL_Audio_SetCaption(const char *caption);

void SDL_Audio_SetCaption(const char *caption)
{
	(void)caption;
}

#endif /* SDL_AUDIO_DISABLED */
