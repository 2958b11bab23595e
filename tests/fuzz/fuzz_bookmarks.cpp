// Bookmarks: any file contents, read for two names, give the position that a
// small reader of the line format, written here from its rules, gives, and
// every scan ends.
#include "documents/bookmarks.h"
#include "state/reader_state.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// name (1 to 255 bytes up to "/") "/" number ("%u": white space, a sign,
// digits, at most 32 bits; "-" wraps) white space; no number: on at the
// next line.
uint32_t reference(const std::string& d, const std::string& name)
{
    uint32_t found = 0;
    size_t pos = 0;
    while (pos < d.size()) {
        const size_t slash = d.find('/', pos);
        if (slash == std::string::npos)
            break;
        const std::string record = d.substr(pos, slash - pos);
        size_t k = slash + 1;
        bool new_line = false;
        while (k < d.size() && isspace(uint8_t(d[k])))
            new_line |= d[k++] == '\n';
        bool negative = false;
        if (k < d.size() && (d[k] == '+' || d[k] == '-'))
            negative = d[k++] == '-';
        const size_t first_digit = k;
        unsigned long long value = 0;
        bool fits = true;
        for (; k < d.size() && isdigit(uint8_t(d[k])); k++) {
            value = value * 10 + unsigned(d[k] - '0');
            if (value > 0xFFFFFFFFull)
                fits = false, value = 0xFFFFFFFFull;
        }
        const bool digits = k > first_digit;
        if (!digits && !new_line)
            while (k < d.size() && d[k] != '\n')
                k++;
        while (k < d.size() && isspace(uint8_t(d[k])))
            k++;
        if (digits && fits && !record.empty() && record.size() <= 255 && record == name)
            found = negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
        pos = k;
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string contents(reinterpret_cast<const char*>(data), size);
    const int fd = memfd_create("bookmarks", 0);
    if (fd == -1 || write(fd, data, size) != ssize_t(size))
        abort();
    install_bookmarks(fdopen(fd, "r+"));
    // a fixed name, and the first name in the file
    const std::string first = contents.substr(0, std::min(contents.find('/'), size_t{255}));
    for (const std::string& name : {std::string("a.txt"), first})
        if (name.find('\0') == std::string::npos &&
            find_bookmark(name.c_str()) != reference(contents, name))
            abort();
    release_bookmarks();
    return 0;
}
