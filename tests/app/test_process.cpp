// The built reader as a child process on the dummy video driver: the quit
// event on SIGTERM, and the CPU clock left in the register file. Its quiet
// exits are rows of test_bad_input.cpp.
#include "device/registers.h"
#include "support/process_support.h"

#include <gtest/gtest.h>

#include <csignal>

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

}  // namespace
