// The register block on a PC. A PC build never touches /dev/mem: writing
// physical memory could harm the machine. A file named by READER_REGISTERS
// takes its place, so clock changes and the indicator can be watched.
#include "platform/platform.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int register_file_open()
{
    const char* path = getenv("READER_REGISTERS");
    if (!path)
        return -1;
    int fd = open(path, O_RDWR);
    if (fd == -1)
        return -1;
    // Touching a mapping beyond the end of a file faults: a file too short
    // to hold the whole block counts as no block at all.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < off_t{REGISTER_BLOCK_SIZE}) {
        close(fd);
        return -1;
    }
    return fd;
}
