// Reading to the end: a regular file's buffer is its size at once (malloc
// touches no page that read does not fill), a stream's grows by doubling.
// Its size and time of change, from fstat at the start and at the end,
// tell a file that changed under the run.
#include "common/read_whole.h"

#include "common/fail.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_file_state(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

whole_file::~whole_file() { free(data); }

bool read_whole(int fd, const std::string& name, size_t most, whole_file& file,
                const std::function<void(std::string_view)>& head, size_t head_size)
{
    struct stat start;
    if (fstat(fd, &start) != 0)
        fail("cannot read %s: %s", name.c_str(), strerror(errno));
    const bool regular = S_ISREG(start.st_mode);
    if (regular && uint64_t(start.st_size) > most)
        return false;
    // one byte beyond a regular file's size: the read that finds its end
    size_t capacity =
        std::min(std::max(regular ? size_t(start.st_size) + 1 : 0, size_t(65536)), most + 1);
    file.data = static_cast<char*>(malloc(capacity));
    if (!file.data)
        fail("cannot read %s: out of memory", name.c_str());
    bool head_shown = !head;
    for (;;) {
        if (file.size == capacity) {
            capacity = std::min(capacity * 2, most + 1);
            char* grown = static_cast<char*>(realloc(file.data, capacity));
            if (!grown)
                fail("cannot read %s: out of memory", name.c_str());
            file.data = grown;
        }
        const size_t limit = head_shown ? capacity : std::min(capacity, head_size);
        const ssize_t got = read(fd, file.data + file.size, limit - file.size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail("cannot read %s: %s", name.c_str(), strerror(errno));
        file.size += size_t(got);
        if (!head_shown && (got == 0 || file.size >= head_size)) {
            head_shown = true;
            head(file.bytes());
        }
        if (got == 0)
            break;
        if (file.size > most) {
            free(file.data);
            file.data = nullptr;
            file.size = 0;
            return false;
        }
    }
    struct stat end;
    if (regular && (fstat(fd, &end) != 0 || !same_file_state(start, end)))
        fail("cannot read %s: it changed while it was read", name.c_str());
    return true;
}
