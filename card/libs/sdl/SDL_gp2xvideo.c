/* The GP2X's screen for SDL 1.2: /dev/fb0, 320 x 240 pixels of RGB 5-6-5
 * in 153,600 bytes, one buffer with no room to pan. The firmware leaves
 * the frame buffer in that mode, so the driver asks the device nothing and
 * sets no mode: it maps the buffer whole and offers it as the one screen,
 * drawn on where it is shown. A flip therefore has nothing to do, and the
 * screen is a software surface without SDL_DOUBLEBUF, so that SDL adds no
 * shadow copy of its own.
 *
 * Part of the card's build of SDL, under SDL's licence (GNU LGPL 2.1 or
 * later).
 */
#include "SDL_config.h"

#if SDL_VIDEO_DRIVER_GP2X

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SDL_video.h"
#include "../SDL_sysvideo.h"
#include "../SDL_pixels_c.h"

#undef _THIS
#define _THIS SDL_VideoDevice *this

#define GP2X_DEVICE "/dev/fb0"
#define GP2X_WIDTH 320
#define GP2X_HEIGHT 240
#define GP2X_PITCH (GP2X_WIDTH * 2)
#define GP2X_FRAME_BYTES (GP2X_PITCH * GP2X_HEIGHT)

struct SDL_PrivateVideoData {
	int fd;
	void *frame;
};

static SDL_Rect gp2x_mode = { 0, 0, GP2X_WIDTH, GP2X_HEIGHT };
static SDL_Rect *gp2x_modes[] = { &gp2x_mode, NULL };

static int GP2X_Available(void)
{
	int fd = open(GP2X_DEVICE, O_RDWR);
	if (fd == -1) {
		return 0;
	}
	close(fd);
	return 1;
}

/* A file that stands in for the device must hold a whole frame: a mapping
 * past its end would fault at the first pixel drawn there. */
static int GP2X_VideoInit(_THIS, SDL_PixelFormat *vformat)
{
	struct stat st;
	void *frame;

	this->hidden->fd = open(GP2X_DEVICE, O_RDWR);
	if (this->hidden->fd == -1) {
		SDL_SetError("Cannot open " GP2X_DEVICE);
		return -1;
	}
	if (fstat(this->hidden->fd, &st) != 0 ||
	    (S_ISREG(st.st_mode) && st.st_size < GP2X_FRAME_BYTES)) {
		SDL_SetError(GP2X_DEVICE " holds no whole frame");
		return -1;
	}
	frame = mmap(NULL, GP2X_FRAME_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED,
	             this->hidden->fd, 0);
	if (frame == MAP_FAILED) {
		SDL_SetError("Cannot map " GP2X_DEVICE);
		return -1;
	}
	this->hidden->frame = frame;
	vformat->BitsPerPixel = 16;
	vformat->BytesPerPixel = 2;
	vformat->Rmask = 0xF800;
	vformat->Gmask = 0x07E0;
	vformat->Bmask = 0x001F;
	this->info.current_w = GP2X_WIDTH;
	this->info.current_h = GP2X_HEIGHT;
	return 0;
}

static SDL_Rect **GP2X_ListModes(_THIS, SDL_PixelFormat *format, Uint32 flags)
{
	return format->BitsPerPixel == 16 ? gp2x_modes : NULL;
}

static SDL_Surface *GP2X_SetVideoMode(_THIS, SDL_Surface *current,
                                      int width, int height, int bpp, Uint32 flags)
{
	if (width != GP2X_WIDTH || height != GP2X_HEIGHT || bpp != 16) {
		SDL_SetError("The screen is 320 x 240 at 16 bits only");
		return NULL;
	}
	if (!SDL_ReallocFormat(current, 16, 0xF800, 0x07E0, 0x001F, 0)) {
		return NULL;
	}
	current->flags = SDL_FULLSCREEN;
	current->w = GP2X_WIDTH;
	current->h = GP2X_HEIGHT;
	current->pitch = GP2X_PITCH;
	current->pixels = this->hidden->frame;
	return current;
}

static int GP2X_SetColors(_THIS, int firstcolor, int ncolors, SDL_Color *colors)
{
	return 0;
}

/* What is drawn is already shown. */
static void GP2X_UpdateRects(_THIS, int numrects, SDL_Rect *rects)
{
}

static int GP2X_AllocHWSurface(_THIS, SDL_Surface *surface)
{
	return -1;
}

static void GP2X_FreeHWSurface(_THIS, SDL_Surface *surface)
{
}

static int GP2X_LockHWSurface(_THIS, SDL_Surface *surface)
{
	return 0;
}

static void GP2X_UnlockHWSurface(_THIS, SDL_Surface *surface)
{
}

/* The controls are the joystick's, polled with the events; no keyboard. */
static void GP2X_InitOSKeymap(_THIS)
{
}

static void GP2X_PumpEvents(_THIS)
{
}

static void GP2X_VideoQuit(_THIS)
{
	if (this->hidden->frame) {
		munmap(this->hidden->frame, GP2X_FRAME_BYTES);
		this->hidden->frame = NULL;
	}
	if (this->screen) {
		this->screen->pixels = NULL;
	}
	if (this->hidden->fd != -1) {
		close(this->hidden->fd);
		this->hidden->fd = -1;
	}
}

static void GP2X_DeleteDevice(SDL_VideoDevice *device)
{
	SDL_free(device->hidden);
	SDL_free(device);
}

static SDL_VideoDevice *GP2X_CreateDevice(int devindex)
{
	SDL_VideoDevice *device = (SDL_VideoDevice *)SDL_malloc(sizeof *device);
	if (device) {
		SDL_memset(device, 0, sizeof *device);
		device->hidden = (struct SDL_PrivateVideoData *)SDL_malloc(sizeof *device->hidden);
	}
	if (!device || !device->hidden) {
		SDL_OutOfMemory();
		SDL_free(device);
		return NULL;
	}
	device->hidden->fd = -1;
	device->hidden->frame = NULL;
	device->VideoInit = GP2X_VideoInit;
	device->ListModes = GP2X_ListModes;
	device->SetVideoMode = GP2X_SetVideoMode;
	device->SetColors = GP2X_SetColors;
	device->UpdateRects = GP2X_UpdateRects;
	device->VideoQuit = GP2X_VideoQuit;
	device->AllocHWSurface = GP2X_AllocHWSurface;
	device->LockHWSurface = GP2X_LockHWSurface;
	device->UnlockHWSurface = GP2X_UnlockHWSurface;
	device->FreeHWSurface = GP2X_FreeHWSurface;
	device->InitOSKeymap = GP2X_InitOSKeymap;
	device->PumpEvents = GP2X_PumpEvents;
	device->free = GP2X_DeleteDevice;
	return device;
}

VideoBootStrap GP2X_bootstrap = {
	"gp2x", "The GP2X's frame buffer, /dev/fb0",
	GP2X_Available, GP2X_CreateDevice
};

#endif /* SDL_VIDEO_DRIVER_GP2X */
