#include "harness/launch.h"

#include "harness/harness.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A pipe for one of the child's streams. Its write end is writable by any
// user: a child that runs as nobody may open it again by name (qemu opens
// its log as /dev/stderr); no other process can reach it.
void open_pipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0)
        harness_fail(std::string("pipe2: ") + strerror(errno));
    fchmod(ends[1], 0622);
}

bool open_as(const std::string& path, int fd, int flags)
{
    if (path.empty())
        return true;
    const int opened = open(path.c_str(), flags, 0644);
    return opened != -1 && (opened == fd || (dup2(opened, fd) == fd && close(opened) == 0));
}

bool limit(int resource, rlim_t value)
{
    const rlimit r = {value, value};
    return value == RLIM_INFINITY || setrlimit(resource, &r) == 0;
}

// In the child, before body or exec: everything the options ask for. The
// streams come before the user is dropped, so that nobody writes where the
// caller pointed.
void prepare_child(const launch_options& o, const int out_ends[2], const int err_ends[2])
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (!o.start_dir.empty() && chdir(o.start_dir.c_str()) != 0)
        _exit(90);
    for (const auto& [name, value] : o.env) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    if (!open_as(o.in, 0, O_RDONLY) ||
        (!o.out_pipe && !open_as(o.out, 1, O_WRONLY | O_CREAT | O_TRUNC)) ||
        (!o.err_pipe && !open_as(o.err, 2, O_WRONLY | O_CREAT | O_TRUNC)))
        _exit(93);
    if ((o.out_pipe && dup2(out_ends[1], 1) != 1) || (o.err_pipe && dup2(err_ends[1], 2) != 2) ||
        (o.err_fd != -1 && dup2(o.err_fd, 2) != 2))
        _exit(93);
    for (int fd : o.closed)
        close(fd);
    for (int fd : o.inherit)
        if (fcntl(fd, F_SETFD, 0) == -1)
            _exit(94);
    if (!limit(RLIMIT_FSIZE, o.file_size) || !limit(RLIMIT_AS, o.address_space))
        _exit(95);
    if (o.as_nobody && geteuid() == 0 && !become_nobody())
        _exit(91);
}

// Forks, runs in_child there (which never returns), and hands the pipes'
// read ends to the caller.
pid_t start(const launch_options& o, const std::function<void()>& in_child)
{
    int out_ends[2] = {-1, -1}, err_ends[2] = {-1, -1};
    if (o.out_pipe)
        open_pipe(out_ends);
    if (o.err_pipe)
        open_pipe(err_ends);
    const pid_t child = fork();
    if (child == -1)
        harness_fail(std::string("fork: ") + strerror(errno));
    if (child == 0) {
        prepare_child(o, out_ends, err_ends);
        in_child();
        _exit(127);
    }
    for (auto [ends, into] : {std::pair{out_ends, o.out_pipe}, {err_ends, o.err_pipe}}) {
        if (!into)
            continue;
        close(ends[1]);
        *into = ends[0];
    }
    return child;
}

}  // namespace

bool become_nobody()
{
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

pid_t launch(const std::string& program, const launch_options& o)
{
    // The pipe closes when exec succeeds (or the child gives up), so what
    // the caller measures from then on is the program.
    int exec_done[2];
    if (pipe2(exec_done, O_CLOEXEC) != 0)
        harness_fail(std::string("pipe2: ") + strerror(errno));
    std::vector<char*> argv = {const_cast<char*>((o.argv0.empty() ? program : o.argv0).c_str())};
    for (const std::string& a : o.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = start(o, [&] {
        close(exec_done[0]);
        if (program.find('/') == std::string::npos)
            execvp(program.c_str(), argv.data());
        else
            execv(program.c_str(), argv.data());
    });
    close(exec_done[1]);
    char byte;
    while (o.wait_for_exec && read(exec_done[0], &byte, 1) == -1 && errno == EINTR) {
    }
    close(exec_done[0]);
    return child;
}

pid_t launch_function(const std::function<int()>& body, const launch_options& o)
{
    return start(o, [&] { _exit(body()); });
}

namespace {

int status_of(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int wait_exit(pid_t child, std::chrono::milliseconds timeout)
{
    if (child <= 0)
        harness_fail("wait_exit on no child");  // waitpid would take any child
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status;
    pid_t got;
    while ((got = waitpid(child, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (got == -1)
        harness_fail(std::string("waitpid: ") + strerror(errno));
    return status_of(status);
}

int wait_to_end(pid_t child, long* peak_kib)
{
    if (child <= 0)
        harness_fail("wait_to_end on no child");
    int status;
    rusage usage;
    pid_t got;
    while ((got = wait4(child, &status, 0, &usage)) == -1 && errno == EINTR) {
    }
    if (got != child)
        harness_fail(std::string("wait4: ") + strerror(errno));
    if (peak_kib)
        *peak_kib = usage.ru_maxrss;
    return status_of(status);
}
