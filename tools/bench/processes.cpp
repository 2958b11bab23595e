#include "bench/processes.h"

#include "device/registers.h"
#include "harness/harness.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<char*> argv_of(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

int spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions)
{
    pid_t child;
    const bool started = posix_spawnp(&child, args[0].c_str(), actions, nullptr,
                                      argv_of(args).data(), environ) == 0;
    posix_spawn_file_actions_destroy(actions);
    return started ? child : -1;
}

}  // namespace

bool exited_cleanly(int pid)
{
    int status;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_quietly(const std::vector<std::string>& args, const std::string& out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    return exited_cleanly(spawn(args, &actions));
}

int spawn_with_pipes(const std::vector<std::string>& args, int* out, int* err)
{
    int ends[2][2] = {{-1, -1}, {-1, -1}};
    int* const wanted[2] = {out, err};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int k = 0; k < 2; k++) {
        if (!wanted[k]) {
            posix_spawn_file_actions_addopen(&actions, 1 + k, "/dev/null", O_WRONLY, 0);
        } else if (pipe(ends[k]) == 0) {
            // writable by any user: a child that runs as nobody may open
            // its end again by name (/dev/stderr); no other process can
            // reach it
            fchmod(ends[k][1], 0622);
            posix_spawn_file_actions_adddup2(&actions, ends[k][1], 1 + k);
            posix_spawn_file_actions_addclose(&actions, ends[k][0]);
            posix_spawn_file_actions_addclose(&actions, ends[k][1]);
        } else {
            posix_spawn_file_actions_destroy(&actions);
            if (k == 1 && out)
                close(ends[0][0]), close(ends[0][1]);
            return -1;
        }
    }
    const int child = spawn(args, &actions);
    for (int k = 0; k < 2; k++) {
        if (!wanted[k])
            continue;
        close(ends[k][1]);
        if (child == -1)
            close(ends[k][0]);
        else
            *wanted[k] = ends[k][0];
    }
    return child;
}

double reader_peak_mib(const std::string& reader, const std::string& file, const std::string& work_dir)
{
    const std::string regs = work_dir + "/registers";
    write_file(regs, std::string(65536, '\0'));
    const int fd = open(regs.c_str(), O_RDONLY);
    void* mapped = fd == -1 ? MAP_FAILED : mmap(nullptr, 65536, PROT_READ, MAP_SHARED, fd, 0);
    if (fd != -1)
        close(fd);
    if (mapped == MAP_FAILED)
        return -1;
    const auto* block = static_cast<const volatile uint16_t*>(mapped);

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("READER_REGISTERS", regs.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int child = spawn({reader, file}, &actions);
    unsetenv("READER_REGISTERS");

    // idle: the clock is slow and the process uses no more CPU time
    double peak = -1;
    long last = -1;
    int stable = 0;
    bool ended = child == -1;
    for (int rounds = 0; !ended && stable < 3 && rounds < 600; rounds++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = waitpid(child, nullptr, WNOHANG) != 0;
        if (ended)
            break;
        const long ticks = cpu_ticks(child);
        stable = block[CPU_PLL / 2] == PLL_50_MHZ && ticks != -1 && ticks == last ? stable + 1 : 0;
        last = ticks;
    }
    // the high-water mark of the process since its exec
    if (stable == 3)
        peak = peak_memory_mib(child);
    if (!ended && kill(child, SIGTERM) == 0)
        waitpid(child, nullptr, 0);
    munmap(mapped, 65536);
    return peak;
}

double run_peak_mib(const std::vector<std::string>& args, const std::string& out)
{
    // GNU time forks the program from its own small process and reports
    // the peak of that child alone: a child spawned from here would start
    // in this process's memory, which its peak would count.
    const std::string report = out + ".peak";
    std::vector<std::string> timed = {"time", "-o", report, "-f", "%M"};
    timed.insert(timed.end(), args.begin(), args.end());
    if (!run_quietly(timed, out))
        return -1;
    const std::string kib = read_file(report);
    return kib.empty() ? -1 : std::stod(kib) / 1024;
}
