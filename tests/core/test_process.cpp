// The built reader as a child process on the dummy video driver: its quiet
// exits with status 0, the quit event on SIGTERM, and the CPU clock left in
// the register file.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A program folder of its own: the binary, and what the test puts beside it.
struct program_folder {
    temp_dir dir;
    std::string binary = dir / "reader";
    program_folder()
    {
        std::filesystem::copy_file(READER_BINARY, binary);
        chmod(dir.path.c_str(), 0755);
    }
};

struct options {
    std::string start_dir;
    std::vector<std::string> args;
    std::string registers;  // READER_REGISTERS, or empty
    bool as_nobody = false;
};

pid_t start(const std::string& binary, const options& o)
{
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(o.start_dir.c_str()) != 0)
            _exit(90);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (o.registers.empty())
            unsetenv("READER_REGISTERS");
        else
            setenv("READER_REGISTERS", o.registers.c_str(), 1);
        // root reads every directory; an unreadable one needs another user
        if (o.as_nobody && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(91);
        std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
        for (const std::string& a : o.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(92);
    }
    return child;
}

// The exit status, or -1 when the child is still running after timeout.
int wait_exit(pid_t child, std::chrono::milliseconds timeout = 20s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run(const std::string& binary, const options& o)
{
    const pid_t child = start(binary, o);
    const int status = wait_exit(child);
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return status;
}

TEST(Process, QuietExitsHaveStatusZero)
{
    program_folder folder;
    write_file(folder.dir / "doc.txt", "text");
    EXPECT_EQ(run(folder.binary, {folder.dir.path, {"doc.txt"}, "", false}), 0) << "no font.bmp";

    write_strip(folder.dir / "font.bmp", strip_for_widths(std::vector<int>(94, 5)), 14);
    EXPECT_EQ(run(folder.binary, {folder.dir.path, {"missing.txt"}, "", false}), 0) << "no document";
    EXPECT_EQ(run(folder.binary, {folder.dir.path, {folder.dir.path}, "", false}), 0) << "a directory";

    const std::string locked = folder.dir / "locked";
    mkdir(locked.c_str(), 0755);
    chmod(locked.c_str(), 0311);  // can be entered, not read
    EXPECT_EQ(run(folder.binary, {locked, {}, "", getuid() == 0}), 0) << "unreadable directory";
}

// Maps a register file of 64 KiB for the test to look at.
struct register_file {
    std::string path;
    volatile uint16_t* regs16;
    volatile uint32_t* regs32;
    explicit register_file(const std::string& p) : path(p)
    {
        write_file(path, std::string(65536, '\0'));
        const int fd = open(path.c_str(), O_RDWR);
        void* block = mmap(nullptr, 65536, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        regs16 = static_cast<volatile uint16_t*>(block);
        regs32 = static_cast<volatile uint32_t*>(block);
    }
    ~register_file() { munmap(const_cast<uint16_t*>(regs16), 65536); }
};

TEST(Process, RunsUntilTheQuitEventAndLeavesTheClockSlow)
{
    program_folder folder;
    write_strip(folder.dir / "font.bmp", strip_for_widths(std::vector<int>(94, 5)), 14);
    write_file(folder.dir / "doc.txt", std::string(5000, 'x'));
    for (bool with_document : {true, false}) {
        register_file regs(folder.dir / "registers");
        regs.regs32[0x808 / 4] = 0xCAFEF00D;
        const pid_t child = start(folder.binary, {folder.dir.path,
                                                  with_document ? std::vector<std::string>{"doc.txt"}
                                                                : std::vector<std::string>{},
                                                  regs.path, false});
        // the first clock change comes after SDL has taken over SIGTERM
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (regs.regs16[0x910 / 2] == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        ASSERT_NE(regs.regs16[0x910 / 2], 0);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(wait_exit(child, 0ms), -1) << "still showing the text";
        kill(child, SIGTERM);
        EXPECT_EQ(wait_exit(child), 0);
        EXPECT_EQ(regs.regs16[0x910 / 2], 0x6503);
        EXPECT_EQ(regs.regs32[0x808 / 4], 0xCAFEF00Du);
    }
}

}  // namespace
