#include "tool_child.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t start_child(const char* program, const temp_dir& dir, const std::vector<std::string>& args,
                  const child_options& options)
{
    const std::string out = options.out.empty() ? dir / "stdout" : options.out, err = dir / "stderr";
    const pid_t child = fork();
    if (child == -1)
        harness_fail("fork");
    if (child == 0) {
        const rlimit file_size = {options.file_size, options.file_size};
        const rlimit address_space = {options.address_space, options.address_space};
        const int from_in = open(options.in.c_str(), O_RDONLY);
        const int to_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int to_err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (from_in == -1 || to_out == -1 || to_err == -1 || dup2(from_in, 0) == -1 || dup2(to_out, 1) == -1 ||
            dup2(to_err, 2) == -1 || setrlimit(RLIMIT_FSIZE, &file_size) != 0 ||
            setrlimit(RLIMIT_AS, &address_space) != 0)
            _exit(126);
        std::vector<char*> argv = {const_cast<char*>(program)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    return child;
}

child_result wait_child(pid_t child, const temp_dir& dir, const child_options& options)
{
    int status;
    rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        harness_fail("wait4");
    child_result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = options.out.empty() ? read_file(dir / "stdout") : "";
    r.err = read_file(dir / "stderr");
    r.peak_kib = usage.ru_maxrss;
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
