// The reader's one way of ending itself, whatever the cause: status 0 and
// no message. SDL_Quit, registered with atexit at start-up, shuts SDL down.
#pragma once

#include <cstdlib>

[[noreturn]] inline void end_quietly() { std::exit(0); }
