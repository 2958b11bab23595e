// What a PC's kernel offers directly and the handheld's does not: a
// monotonic clock, and files reached through a directory descriptor.
#include "platform/platform.h"

#include <ctime>
#include <fcntl.h>

uint32_t monotonic_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int open_in(int dir, const char* name, int flags)
{
    return openat(dir == WORKING_DIR ? AT_FDCWD : dir, name, flags);
}

int stat_in(int dir, const char* name, struct stat* st)
{
    return fstatat(dir == WORKING_DIR ? AT_FDCWD : dir, name, st, 0);
}
