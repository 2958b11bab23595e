// The built reader as a child process on the dummy video driver: its quiet
// exits with status 0, the quit event on SIGTERM, and the CPU clock left in
// the register file.
#include "support/process_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::vector<std::pair<std::string, std::string>> HEADLESS = {
    {"SDL_VIDEODRIVER", "dummy"}, {"READER_REGISTERS", ""}};

TEST(Process, QuietExitsHaveStatusZero)
{
    program_folder folder;
    write_file(folder.dir / "doc.txt", "text");
    EXPECT_EQ(run_to_end(folder.binary, {folder.dir.path, {"doc.txt"}, HEADLESS, false}), 0)
        << "no font.bmp";

    write_strip(folder.dir / "font.bmp", strip_for_widths(std::vector<int>(94, 5)), 14);
    EXPECT_EQ(run_to_end(folder.binary, {folder.dir.path, {"missing.txt"}, HEADLESS, false}), 0)
        << "no document";
    EXPECT_EQ(run_to_end(folder.binary, {folder.dir.path, {folder.dir.path}, HEADLESS, false}), 0)
        << "a directory";

    const std::string locked = folder.dir / "locked";
    mkdir(locked.c_str(), 0755);
    chmod(locked.c_str(), 0311);  // can be entered, not read
    EXPECT_EQ(run_to_end(folder.binary, {locked, {}, HEADLESS, getuid() == 0}), 0)
        << "unreadable directory";
}

TEST(Process, RunsUntilTheQuitEventAndLeavesTheClockSlow)
{
    program_folder folder;
    write_strip(folder.dir / "font.bmp", strip_for_widths(std::vector<int>(94, 5)), 14);
    write_file(folder.dir / "doc.txt", std::string(5000, 'x'));
    for (bool with_document : {true, false}) {
        register_file regs(folder.dir / "registers");
        regs.regs32[0x808 / 4] = 0xCAFEF00D;
        const pid_t child = launch(
            folder.binary, {folder.dir.path,
                            with_document ? std::vector<std::string>{"doc.txt"} : std::vector<std::string>{},
                            {{"SDL_VIDEODRIVER", "dummy"}, {"READER_REGISTERS", regs.path}},
                            false});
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
