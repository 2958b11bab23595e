// The bookmarks file: an append-only log in the program directory, one line
// "name/position" per save; the last line for a name decides where that
// document opens. The reader never creates the file.
#pragma once

#include <cstdint>

void open_bookmarks();
uint32_t find_bookmark(const char* name);
void save_bookmark();
