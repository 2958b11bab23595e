#include "support/process_support.h"

#include "device/registers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

program_folder::program_folder()
{
    std::filesystem::copy_file(READER_BINARY, binary);
    chmod(dir.path.c_str(), 0755);
}

namespace {

// The groups first, then the group, then the user: each step needs the
// rights the next one gives up.
bool become_nobody()
{
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

}  // namespace

std::string unreachable(const std::vector<std::pair<std::string, int>>& paths, bool as_nobody)
{
    // The child answers with the index of the first path it cannot reach,
    // or paths.size() when it reaches them all.
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0)
        harness_fail(std::string("pipe2: ") + strerror(errno));
    const pid_t child = fork();
    if (child == -1)
        harness_fail(std::string("fork: ") + strerror(errno));
    if (child == 0) {
        uint32_t first = 0;
        if (as_nobody && !become_nobody())
            _exit(91);
        while (first < paths.size() && access(paths[first].first.c_str(), paths[first].second) == 0)
            first++;
        _exit(write(answer[1], &first, sizeof first) == sizeof first ? 0 : 92);
    }
    close(answer[1]);
    uint32_t first = 0;
    const bool told = read(answer[0], &first, sizeof first) == sizeof first;
    close(answer[0]);
    waitpid(child, nullptr, 0);
    if (!told)
        return "(the check could not run as " + std::string(as_nobody ? "nobody" : "this user") + ")";
    return first < paths.size() ? paths[first].first : "";
}

pid_t launch(const std::string& binary, const launch_options& o)
{
    // The pipe closes when exec succeeds (or the child gives up), so what the
    // caller measures from then on is the reader, not the copy of the test
    // that fork made.
    int exec_done[2];
    if (pipe2(exec_done, O_CLOEXEC) != 0)
        harness_fail(std::string("pipe2: ") + strerror(errno));
    const pid_t child = fork();
    if (child == -1)
        harness_fail(std::string("fork: ") + strerror(errno));
    if (child == 0) {
        close(exec_done[0]);
        if (chdir(o.start_dir.c_str()) != 0)
            _exit(90);
        for (const auto& [name, value] : o.env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // a child that outlives its test must not hold the test's output open
        const int null = open("/dev/null", O_RDWR);
        if (null == -1 || dup2(null, 1) == -1 || dup2(null, 2) == -1)
            _exit(93);
        for (int fd : o.inherit)
            if (fcntl(fd, F_SETFD, 0) == -1)
                _exit(94);
        if (o.as_nobody && !become_nobody())
            _exit(91);
        std::vector<char*> argv = {const_cast<char*>((o.argv0.empty() ? binary : o.argv0).c_str())};
        for (const std::string& a : o.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(92);
    }
    close(exec_done[1]);
    char byte;
    while (read(exec_done[0], &byte, 1) == -1 && errno == EINTR) {
    }
    close(exec_done[0]);
    return child;
}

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
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool wait_until_idle(pid_t child, const volatile uint16_t* regs16, int* ended,
                     const std::function<void()>& look, std::chrono::milliseconds patience)
{
    const auto end = std::chrono::steady_clock::now() + patience;
    long last = -1;
    if (ended)
        *ended = -1;
    for (int stable = 0; stable < 3;) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        const int status = wait_exit(child, std::chrono::milliseconds(100));
        if (status != -1) {
            if (ended)
                *ended = status;
            return false;
        }
        if (look)
            look();
        const long ticks = cpu_ticks(child);
        stable = regs16[CPU_PLL / 2] == PLL_50_MHZ && ticks != -1 && ticks == last ? stable + 1 : 0;
        last = ticks;
    }
    return true;
}

int run_to_end(const std::string& binary, const launch_options& o)
{
    const pid_t child = launch(binary, o);
    const int status = wait_exit(child);
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return status;
}

std::string command_output(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        harness_fail("popen: " + command);
    char chunk[65536];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, p)) > 0;)
        out.append(chunk, got);
    pclose(p);
    return out;
}

register_file::register_file(const std::string& p) : path(p)
{
    write_file(path, std::string(65536, '\0'));
    const int fd = open(path.c_str(), O_RDWR);
    void* block = fd == -1 ? MAP_FAILED : mmap(nullptr, 65536, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED)
        harness_fail("cannot map the register file " + path + ": " + strerror(errno));
    close(fd);
    regs16 = static_cast<volatile uint16_t*>(block);
    regs32 = static_cast<volatile uint32_t*>(block);
}

register_file::~register_file() { munmap(const_cast<uint16_t*>(regs16), 65536); }
