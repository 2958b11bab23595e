#include "tool_child.h"

#include "harness/launch.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

pid_t start_child(const char* program, const temp_dir& dir, const std::vector<std::string>& args,
                  const child_options& options)
{
    return launch(program, {.args = args,
                            .in = options.in,
                            .out = options.out.empty() ? dir / "stdout" : options.out,
                            .err = options.err_fd == -1 ? dir / "stderr" : "",
                            .err_fd = options.err_fd,
                            .closed = options.closed,
                            .file_size = options.file_size,
                            .address_space = options.address_space,
                            // its input may be a FIFO the test opens after
                            .wait_for_exec = false});
}

child_result wait_child(pid_t child, const temp_dir& dir, const child_options& options)
{
    child_result r;
    const int status = wait_to_end(child, &r.peak_kib);
    r.status = status < 128 ? status : -1;
    r.signal = status < 128 ? 0 : status - 128;
    r.out = options.out.empty() ? read_file(dir / "stdout") : "";
    r.err = options.err_fd == -1 ? read_file(dir / "stderr") : "";
    return r;
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string wait_for_file(const std::string& folder, const std::string& prefix)
{
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch == -1 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) == -1)
        harness_fail("inotify");
    std::string found;
    for (int waits = 0; found.empty() && waits < 60; waits++) {
        for (const std::string& name : names_in(folder))
            if (name.rfind(prefix, 0) == 0)
                found = name;
        pollfd p = {watch, POLLIN, 0};
        if (found.empty() && poll(&p, 1, 1000) == 1) {
            char events[4096];
            if (read(watch, events, sizeof events) <= 0)
                break;
        }
    }
    close(watch);
    return found;
}
