// The built reader as a child process on the dummy video driver: the quit
// event on SIGTERM, and the CPU clock left in the register file; and
// without a display to open a window on, a quiet end that leaves the
// terminal alone. Its other quiet exits are rows of test_bad_input.cpp.
#include "device/registers.h"
#include "support/process_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(Process, RunsUntilTheQuitEventAndLeavesTheClockSlow)
{
    program_folder folder;
    write_strip(folder.dir / "font.bmp", strip_for_widths(std::vector<int>(94, 5)), 14);
    write_file(folder.dir / "doc.txt", std::string(5000, 'x'));
    for (bool with_document : {true, false}) {
        register_file regs(folder.dir / "registers");
        regs.regs32[INTERRUPT_MASK / 4] = 0xCAFEF00D;
        const pid_t child =
            launch(folder.binary, {folder.dir.path,
                                   with_document ? std::vector<std::string>{"doc.txt"}
                                                 : std::vector<std::string>{},
                                   {{"SDL_VIDEODRIVER", "dummy"}, {"READER_REGISTERS", regs.path}},
                                   false});
        // once it waits for input SDL has long taken over SIGTERM
        ASSERT_TRUE(wait_until_idle(child, regs.regs16)) << "never came to wait for input";
        kill(child, SIGTERM);
        EXPECT_EQ(wait_exit(child), 0);
        EXPECT_EQ(regs.regs16[CPU_PLL / 2], PLL_50_MHZ);
        EXPECT_EQ(regs.regs32[INTERRUPT_MASK / 4], 0xCAFEF00Du);
    }
}

// A display number that no X server on this machine serves.
std::string unserved_display()
{
    for (int n = 9000;; n++) {
        struct stat st;
        const std::string number = std::to_string(n);
        if (stat(("/tmp/.X11-unix/X" + number).c_str(), &st) != 0 &&
            stat(("/tmp/.X" + number + "-lock").c_str(), &st) != 0)
            return ":" + number;
    }
}

// Left to itself, SDL 1.2 falls back from X11 to its terminal drivers,
// which draw the page as coloured letters on the terminal and never end.
// The reader is given a terminal of its own (a pseudo-terminal) as every
// standard stream, and must end at once, with status 0, writing nothing.
TEST(Process, WithoutADisplayItEndsAndLeavesTheTerminalAlone)
{
    program_folder folder;
    write_strip(folder.dir / "font.bmp", strip_for_widths(std::vector<int>(94, 5)), 14);
    write_file(folder.dir / "doc.txt", std::string(5000, 'x'));
    const struct {
        const char* name;
        std::string display;  // empty: unset
    } cases[] = {
        {"a display nobody serves", unserved_display()},
        {"no display at all", ""},
    };
    for (const auto& c : cases) {
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_NE(terminal, -1);
        ASSERT_EQ(grantpt(terminal), 0);
        ASSERT_EQ(unlockpt(terminal), 0);
        const std::string side = ptsname(terminal);
        // held open here too, so that reading finds what is buffered, not
        // the end the last closed slave gives
        const int held = open(side.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_NE(held, -1);
        const pid_t child = launch(folder.binary, {.start_dir = folder.dir.path,
                                                   .args = {"doc.txt"},
                                                   .env = {{"DISPLAY", c.display},
                                                           {"SDL_VIDEODRIVER", ""},
                                                           {"TERM", "xterm"},
                                                           {"READER_REGISTERS", ""}},
                                                   .in = side,
                                                   .out = side,
                                                   .err = side});
        const int status = wait_exit(child, 10s);
        if (status == -1)
            kill(child, SIGKILL), waitpid(child, nullptr, 0);
        EXPECT_EQ(status, 0) << c.name << ": still running after 10 s";
        std::string written;
        char buffer[4096];
        for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
            written.append(buffer, size_t(got));
        EXPECT_EQ(written, "") << c.name << ": the terminal was written to";
        close(held);
        close(terminal);
    }
}

}  // namespace
