// An input read whole into memory, never mapped: a mapped file that is cut
// short while the tool runs (a sync tool or a download rewriting it, a read
// error on a damaged card) faults (SIGBUS) wherever it is next touched,
// and the run ends with its temporary files left. Read, what was read
// stays, and a file that changed while it was read is an error.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct whole_file {
    char* data = nullptr;  // malloc's: a stream's buffer grows by realloc, which moves no pages
    size_t size = 0;
    std::string_view bytes() const { return {data, size}; }
    whole_file() = default;
    whole_file(const whole_file&) = delete;
    ~whole_file();
};

// Reads fd to its end into file; name names it in a message. False when it
// holds more than most bytes (then what was read is dropped). A regular
// file whose size or time of change differs at the end from its start is
// an error. head, where given, is shown the first head_size bytes (or all,
// when fewer) before the rest is read, and may end the run.
bool read_whole(int fd, const std::string& name, size_t most, whole_file& file,
                const std::function<void(std::string_view)>& head = {}, size_t head_size = 0);
