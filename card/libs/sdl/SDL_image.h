/* SDL_image's one call as the card has it: SDL's own BMP loader. The card
 * carries no image library, so its font.bmp must be a Windows bitmap, as
 * reader-font writes it.
 */
#ifndef _SDL_IMAGE_H
#define _SDL_IMAGE_H

#include "SDL.h"

static __inline__ SDL_Surface *IMG_Load_RW(SDL_RWops *src, int freesrc)
{
	return SDL_LoadBMP_RW(src, freesrc);
}

#endif /* _SDL_IMAGE_H */
