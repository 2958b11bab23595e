#include "support/card_run.h"

#include "harness/harness.h"
#include "harness/launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Returns the mem path. O_TRUNC followed by ftruncate gives each file zero bytes of exactly its
// size: mem is CARD_BLOCK_OFFSET plus 64 KiB, fb0 one frame, and GPIO the 4 button bytes. Any
// failure ends the test through harness_fail.
std::string made_devices(const temp_dir& prefix)
{
    // the reader runs as nobody, who must enter the prefix and use the files
    chmod(prefix.path.c_str(), 0755);
    const std::string dev = prefix / "dev";
    mkdir(dev.c_str(), 0755);
    const struct {
        std::string name;
        off_t size;
    } files[] = {{"mem", CARD_BLOCK_OFFSET + 65536}, {"fb0", off_t{CARD_FRAME_BYTES}}, {"GPIO", 4}};
    for (const auto& f : files) {
        const std::string path = dev + "/" + f.name;
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd == -1 || ftruncate(fd, f.size) != 0)
            harness_fail("cannot make " + path);
        // Only root can change the owner, so under another user the files stay the test's own.
        if (getuid() == 0 && fchown(fd, 65534, 65534) != 0)
            harness_fail("cannot give " + path + " to nobody");
        close(fd);
    }
    return dev + "/mem";
}

// lstat keeps a symlink from passing, and each size must equal what made_devices gave, so a file
// the run grew or shrank makes the devices not ready.
bool card_devices::ready() const
{
    struct stat st;
    auto regular_of = [&](const std::string& path, off_t size) {
        return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
    };
    return block.regs16 && regular_of(mem, CARD_BLOCK_OFFSET + 65536) &&
           regular_of(fb0, off_t{CARD_FRAME_BYTES}) && regular_of(gpio, 4);
}

// held is a bit set written as 4 bytes in host order. pwrite at offset 0 keeps any earlier
// position from mattering, and the file is closed before a failure is reported.
void card_devices::set_buttons(uint32_t held) const
{
    const int fd = open(gpio.c_str(), O_WRONLY);
    // one write of the 4 bytes at the file's start, as the device gives them
    const bool written = fd != -1 && pwrite(fd, &held, 4, 0) == 4;
    if (fd != -1)
        close(fd);
    if (!written)
        harness_fail("cannot press buttons in " + gpio);
}

// The frame must come in one whole pread of CARD_FRAME_BYTES, giving CARD_FRAME_BYTES / 2 pixels
// of 16 bits each; a short read fails.
std::vector<uint16_t> card_devices::frame() const
{
    std::vector<uint16_t> pixels(CARD_FRAME_BYTES / 2);
    const int fd = open(fb0.c_str(), O_RDONLY);
    const bool read_whole =
        fd != -1 && pread(fd, pixels.data(), CARD_FRAME_BYTES, 0) == ssize_t(CARD_FRAME_BYTES);
    if (fd != -1)
        close(fd);
    if (!read_whole)
        harness_fail("cannot read the frame in " + fb0);
    return pixels;
}

// Kills and reaps only a started run whose status is still unknown. SIGKILL also ends a run held
// by stop.
card_run::~card_run()
{
    if (pid > 0 && status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (log != -1)
        close(log);
}

// Serves whole lines from pending first, and otherwise polls the log until the deadline. It
// returns false on timeout, end of file or a read error. Every line joins the history, but a line
// begun before stop comes back empty, so until_idle ignores it.
bool card_run::next_line(std::string& line, std::chrono::steady_clock::time_point until)
{
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            lines.push_back(line);
            if (stale_line) {
                // begun before the run went on: not a sign of what it did since
                stale_line = false;
                line.clear();
            }
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p = {log, POLLIN, 0};
        // left is at most the time to the deadline, so a deadline already passed ends at once
        // instead of polling with a negative, endless timeout.
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) != 1)
            return false;
        char bytes[4096];
        const ssize_t got = read(log, bytes, sizeof bytes);
        if (got <= 0)
            return false;
        pending.append(bytes, size_t(got));
    }
}

namespace {

// "1234 read(4,0x408006cc,4) = 4": the call's name and its first argument.
const std::regex CALL(R"(^\d+ (\w+)\(([^,)]*))");

}  // namespace

// Idle means three lines in order: open of "/dev/GPIO", a read of the descriptor it returned, then
// nanosleep. For example "7 open(\"/dev/GPIO\",2) = 5" stores "5", "7 read(5,...)" sets
// read_buttons, and "7 nanosleep(...)" returns true. gpio_fd is kept across calls, so later runs
// need only the read and the nanosleep.
bool card_run::until_idle(std::chrono::milliseconds patience)
{
    const auto until = std::chrono::steady_clock::now() + patience;
    bool read_buttons = false;
    for (std::string line; next_line(line, until);) {
        std::smatch m;
        if (!std::regex_search(line, m, CALL))
            continue;
        const std::string name = m[1];
        if (name == "open" && line.find("\"/dev/GPIO\"") != std::string::npos) {
            const size_t equals = line.rfind("= ");
            gpio_fd = line.substr(equals + 2);
        } else if (name == "read" && !gpio_fd.empty() && m[2] == gpio_fd) {
            read_buttons = true;
        } else if (name == "nanosleep" && read_buttons) {
            return true;
        }
    }
    return false;
}

// Waits with WUNTRACED until the run is reported stopped, or has exited, in which case its status
// is kept and a signal counts as 128 plus its number. It then drains the pipe into the history, so
// lines written before the pause never reach next_line.
void card_run::stop()
{
    if (stopped || status != -1)
        return;
    kill(pid, SIGSTOP);
    for (int wait_status;;) {
        const pid_t got = waitpid(pid, &wait_status, WUNTRACED);
        if (got == -1 && errno == EINTR)
            continue;
        if (got != pid)
            harness_fail("waitpid: the run is no child of the test's");
        if (WIFSTOPPED(wait_status))
            break;
        if (WIFEXITED(wait_status) || WIFSIGNALED(wait_status)) {
            status =
                WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
            break;
        }
    }
    // A run that exited is not stopped, so resume and end do not send it SIGCONT.
    stopped = status == -1;
    // everything it wrote is in the pipe now
    const int flags = fcntl(log, F_GETFL);
    // Non-blocking for the drain alone, so an empty pipe ends the loop instead of hanging; the old
    // flags come back after.
    fcntl(log, F_SETFL, flags | O_NONBLOCK);
    char bytes[4096];
    for (ssize_t got; (got = read(log, bytes, sizeof bytes)) > 0;)
        pending.append(bytes, size_t(got));
    fcntl(log, F_SETFL, flags);
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        lines.push_back(pending.substr(0, end));
    // A partial line left over will be finished only after resume, and next_line then blanks it.
    stale_line = !pending.empty();
}

// Continues the run and waits for its next idle point.
bool card_run::resume(std::chrono::milliseconds patience)
{
    stopped = false;
    kill(pid, SIGCONT);
    return until_idle(patience);
}

// Reads the log to its end or the deadline. A status already known from stop is returned as it is;
// otherwise the time left, never below zero, is given to wait_exit.
int card_run::end(std::chrono::milliseconds patience)
{
    if (stopped) {
        stopped = false;
        kill(pid, SIGCONT);
    }
    const auto until = std::chrono::steady_clock::now() + patience;
    for (std::string line; next_line(line, until);) {
    }
    if (status != -1)
        return status;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    status = wait_exit(pid, std::max(left, std::chrono::milliseconds(0)));
    return status;
}

// The distinct call names, sorted by std::set, plus any whole line reporting an unknown syscall,
// so such lines show up in the comparison.
std::vector<std::string> card_run::system_calls() const
{
    std::set<std::string> names;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, CALL))
            names.insert(m[1]);
        else if (line.find("Unknown syscall") != std::string::npos)
            names.insert(line);
    }
    return {names.begin(), names.end()};
}

// Each line holds a number and a name. Empty lines, lines starting with '#' and lines that do not
// parse are skipped, and an empty table fails the test.
std::vector<std::pair<int, std::string>> linux_24_system_calls()
{
    std::ifstream in(LINUX_24_SYSTEM_CALLS);
    std::vector<std::pair<int, std::string>> calls;
    int number;
    std::string name;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        if (fields >> number >> name)
            calls.emplace_back(number, name);
    }
    if (calls.empty())
        harness_fail("no system calls read from " LINUX_24_SYSTEM_CALLS);
    return calls;
}

// A name is looked up under its kernel name, for example "pread64" as "pread", but is reported as
// it was given.
std::vector<std::string> not_in_linux_24(const std::vector<std::string>& names)
{
    // qemu names 90 for the call it is since 2.6, and pread by its 64-bit name
    const std::map<std::string, std::string> kernel_name = {{"mmap", "old_mmap"},
                                                            {"pread64", "pread"}};
    std::set<std::string> kernel;
    for (const auto& [number, name] : linux_24_system_calls())
        kernel.insert(name);
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        const auto renamed = kernel_name.find(name);
        if (!kernel.count(renamed == kernel_name.end() ? name : renamed->second))
            missing.push_back(name);
    }
    return missing;
}
