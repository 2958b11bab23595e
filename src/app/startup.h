// Start-up: everything main does before the event loop, and the working
// out of the program directory, where font.bmp and bookmarks are kept.
#pragma once

void start_up(int argc, char** argv);
void derive_program_dir(const char* argv0);
