// A closed standard stream becomes /dev/null: what is written there goes
// nowhere, as the one who closed it meant, and nothing reads from it.
#include "common/streams.h"

#include "common/fail.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void open_standard_streams()
{
    // in order, so that the lowest free number, which open gives, is the one closed
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened != -1)
                close(opened);
            fail("cannot open /dev/null for a standard stream that is closed: %s",
                 strerror(opened == -1 ? errno : EBADF));
        }
    }
}
