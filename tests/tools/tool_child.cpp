// Tools run as child processes for the hostile cases, and traced runs
// whose input is changed at a moment of the tool's own.
#include "tool_child.h"

#include "harness/launch.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

launch_options launch_options_for(const temp_dir& dir, const std::vector<std::string>& args,
                                  const child_options& options)
{
    // When err_fd is given, the err path is left empty and the child writes to that descriptor
    // instead of to dir's "stderr".
    return {.args = args,
            .in = options.in,
            .out = options.out.empty() ? dir / "stdout" : options.out,
            .err = options.err_fd == -1 ? dir / "stderr" : "",
            .err_fd = options.err_fd,
            .closed = options.closed,
            .file_size = options.file_size,
            .address_space = options.address_space,
            // its input may be a FIFO the test opens after
            .wait_for_exec = false};
}

// What a child that has ended left, from its status as wait_to_end gives it.
child_result result_of(int status, long peak_kib, const temp_dir& dir, const child_options& options)
{
    child_result r;
    // A status of 128 or more is read as 128 plus a signal, so 137 gives status -1 and signal 9; a
    // child that itself exits with 130 reads as signal 2.
    r.status = status < 128 ? status : -1;
    r.signal = status < 128 ? 0 : status - 128;
    r.peak_kib = peak_kib;
    // Output is read back only when it went to dir's own file.
    r.out = options.out.empty() ? read_file(dir / "stdout") : "";
    r.err = options.err_fd == -1 ? read_file(dir / "stderr") : "";
    return r;
}

// The path a descriptor of a process names.
std::string path_of(pid_t process, long fd)
{
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/%d/fd/%ld", int(process), fd);
    const ssize_t n = readlink(link, target, sizeof target);
    // readlink writes no terminating NUL, so only n bytes are taken; on failure the path is "".
    return n > 0 ? std::string(target, size_t(n)) : "";
}

bool opens(uint64_t call)
{
#ifdef SYS_open
    // SYS_open exists only on architectures that define it.
    if (call == SYS_open)
        return true;
#endif
    return call == SYS_openat || call == SYS_openat2;
}

}  // namespace

pid_t start_child(const char* program, const temp_dir& dir, const std::vector<std::string>& args,
                  const child_options& options)
{
    return launch(program, launch_options_for(dir, args, options));
}

child_result wait_child(pid_t child, const temp_dir& dir, const child_options& options)
{
    long peak_kib = 0;
    const int status = wait_to_end(child, &peak_kib);
    return result_of(status, peak_kib, dir, options);
}

child_result run_child_changing(const char* program, const temp_dir& dir,
                                const std::vector<std::string>& args, const std::string& path,
                                moment when, const std::function<void()>& change, bool* changed,
                                const child_options& options)
{
    *changed = false;
    // argv points into args, so args must outlive the execv; the null at the end is what execv
    // requires.
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = launch_function(
        [&] {
            // The child stops itself before exec, so the tracer can set its options first; 127 is
            // returned if execv fails.
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            raise(SIGSTOP);
            execv(program, argv.data());
            return 127;
        },
        launch_options_for(dir, args, options));
    // /proc's links give resolved paths, so path is resolved the same way for comparison;
    // canonical throws if path does not exist.
    const std::string real_path = std::filesystem::canonical(path);
    int status;
    rusage usage;
    if (wait4(child, &status, 0, &usage) != child || !WIFSTOPPED(status))
        harness_fail("a traced child did not stop");
    // TRACESYSGOOD marks syscall stops as SIGTRAP | 0x80; EXITKILL kills the child if this process
    // ends while tracing it.
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    long fd = -1;
    uint64_t call = 0, descriptor = 0;  // the last call entered, and the descriptor it names
    for (int signal_number = 0;;) {
        // Resumes the child until its next syscall entry or exit, passing on any signal held from
        // the last stop.
        ptrace(PTRACE_SYSCALL, child, nullptr, signal_number);
        signal_number = 0;
        if (wait4(child, &status, 0, &usage) != child)
            harness_fail("wait4 on a traced child");
        // The child ended before the moment, so *changed stays false; on Linux ru_maxrss is in
        // kibibytes.
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return result_of(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                             usage.ru_maxrss, dir, options);
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // a signal of its own is its own; exec's stop is none
            if (WSTOPSIG(status) != SIGTRAP)
                signal_number = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info;
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0)
            harness_fail("PTRACE_GET_SYSCALL_INFO");
        bool now = false;
        if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
            // Only the first descriptor that opens path is kept, and it is read from the open's
            // return value at its exit stop.
            if (fd == -1 && opens(call) && info.exit.rval >= 0 &&
                path_of(child, long(info.exit.rval)) == real_path)
                fd = long(info.exit.rval);
            // mmap's descriptor is its fifth argument
            now = when == moment::mapped && fd != -1 && call == SYS_mmap &&
                  long(descriptor) == fd && !info.exit.is_error;
        } else if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            call = info.entry.nr;
            // For every call but mmap, the first argument is taken as the descriptor, which is
            // meaningless for calls that take none.
            descriptor = call == SYS_mmap ? info.entry.args[4] : info.entry.args[0];
            const bool reads = call == SYS_read || call == SYS_pread64 || call == SYS_readv;
            now = fd != -1 && long(descriptor) == fd &&
                  ((when == moment::first_read && reads) ||
                   (when == moment::close && call == SYS_close));
        }
        // A close of fd that is not the moment forgets fd, so a later open of path can be matched
        // again.
        if (!now && call == SYS_close && info.op == PTRACE_SYSCALL_INFO_ENTRY &&
            long(descriptor) == fd)
            fd = -1;  // its number may name another file next
        if (now) {
            // The child is still stopped at that syscall, so a read or close sees the change; for
            // mmap, the mapping already exists.
            change();
            *changed = true;
            // Detaching lets the child run on untraced, and wait_child then reaps it as it would
            // any child.
            ptrace(PTRACE_DETACH, child, nullptr, nullptr);
            return wait_child(child, dir, options);
        }
    }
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
    // The watch is set before the first listing, so a file created between listing and poll still
    // wakes the poll.
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch == -1 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) == -1)
        harness_fail("inotify");
    std::string found;
    // At most 60 rounds of up to a second each; an event only drains the queue and causes a
    // rescan.
    for (int waits = 0; found.empty() && waits < 60; waits++) {
        for (const std::string& name : names_in(folder))
            if (name.rfind(prefix, 0) == 0)
                found = name;
        pollfd p = {watch, POLLIN, 0};
        if (found.empty() && poll(&p, 1, 1000) == 1) {
            char events[4096];
            // A failed read gives up early and returns "".
            if (read(watch, events, sizeof events) <= 0)
                break;
        }
    }
    close(watch);
    return found;
}
