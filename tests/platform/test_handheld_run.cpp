// The card's own binary, run end to end under qemu-arm. qemu's -L PREFIX
// looks every absolute path up under PREFIX first: PREFIX holds Debian's
// armel SDL and the cross toolchain's C library, and a sparse stand-in for
// /dev/mem, 3 GiB and 64 KiB long, so the reader maps its register block at
// the true offset from a plain file. The stand-in is checked before every
// run, and root's test runs the reader as nobody: neither nobody nor any
// other user without root's rights can open a real /dev/mem.
//
// Its first page and its listing are compared, pixel for pixel, with what
// the PC build shows at scale 1. Scrolling is not tested here: SDL's X11
// driver shows one buffer, not the handheld's two pages that the renderer
// scrolls on, and the handheld binary reads only joystick events, of which
// this machine has none.
#include "display/font.h"
#include "documents/browser.h"
#include "documents/document.h"
#include "support/process_support.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const auto* registered = ::testing::AddGlobalTestEnvironment(new x_server);

constexpr off_t BLOCK_OFFSET = 0xC0000000;
constexpr off_t STAND_IN_SIZE = BLOCK_OFFSET + 65536;
constexpr uint32_t GATE_BEFORE = 0xCAFEF00D;
constexpr uint16_t INDICATOR_BEFORE = 0x5A5E;  // bit 2 set, among others

// PREFIX as cmake/arm-prefix makes it, with dev/mem mapped here as well.
struct arm_prefix {
    temp_dir dir;
    std::string mem = dir / "dev/mem";
    volatile uint16_t* regs16 = nullptr;
    volatile uint32_t* regs32 = nullptr;

    arm_prefix()
    {
        command_output(ARM_PREFIX " " + dir.path + " " ARM_SYSROOT);
        const int fd = open(mem.c_str(), O_RDWR);
        EXPECT_NE(fd, -1) << "no stand-in made";
        void* block = mmap(nullptr, 65536, PROT_READ | PROT_WRITE, MAP_SHARED, fd, BLOCK_OFFSET);
        close(fd);
        EXPECT_NE(block, MAP_FAILED);
        if (block == MAP_FAILED)
            return;
        regs16 = static_cast<volatile uint16_t*>(block);
        regs32 = static_cast<volatile uint32_t*>(block);
    }
    ~arm_prefix()
    {
        if (regs16)
            munmap(const_cast<uint16_t*>(regs16), 65536);
    }

    // The registers a run may touch, as a device would have them.
    void reset_registers()
    {
        regs16[0x910 / 2] = 0;
        regs16[0x902 / 2] = 0;  // the PLL settles at once
        regs32[0x808 / 4] = GATE_BEFORE;
        regs16[0x106E / 2] = INDICATOR_BEFORE;
    }

    // The stand-in, where the reader will look for /dev/mem: a regular file
    // long enough to hold the block. Without it the run must not happen.
    bool stand_in_ready() const
    {
        struct stat st;
        return regs16 && lstat(mem.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= STAND_IN_SIZE;
    }
};

class Handheld : public ::testing::Test {
protected:
    arm_prefix prefix;
    temp_dir folder;  // the program folder: the card's binary and font
    std::vector<pid_t> children;

    void SetUp() override
    {
        ASSERT_TRUE(prefix.stand_in_ready());
        chmod(folder.path.c_str(), 0755);
        write_file(folder / "reader", read_file(HANDHELD_DIST "/reader"));
        chmod((folder / "reader").c_str(), 0755);
        start_video();
        reset_reader();
    }
    // Only the readers still running: a pid already waited for may be
    // another process's by now.
    void TearDown() override
    {
        for (pid_t child : children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

    // wait_exit, and the child off the list once it has ended.
    int ended(pid_t child, std::chrono::milliseconds timeout)
    {
        const int status = wait_exit(child, timeout);
        if (status != -1)
            std::erase(children, child);
        return status;
    }

    void add_font()
    {
        write_file(folder / "font.bmp", read_file(HANDHELD_DIST "/font.bmp"));
        scoped_cwd in(folder.path);
        load_font();
    }

    // The card's binary under qemu-arm, on SDL's X11 driver or headless,
    // as nobody when the test is root's; -1 when the stand-in is not in place.
    pid_t start(const std::string& start_dir, std::vector<std::string> args, bool window)
    {
        if (!prefix.stand_in_ready()) {
            ADD_FAILURE() << "no stand-in at " << prefix.mem << ": not run";
            return -1;
        }
        prefix.reset_registers();
        args.insert(args.begin(), {"-L", prefix.dir.path, folder / "reader"});
        children.push_back(launch(QEMU_ARM, {start_dir, args,
                                             {{"SDL_VIDEODRIVER", window ? "x11" : "dummy"},
                                              {"DISPLAY", window ? display : ""}},
                                             getuid() == 0}));
        return children.back();
    }

    // Ends a reader that shows its text: the quit event that SIGTERM
    // brings, once the text is shown and the clock is slow again.
    void end_with_sigterm(pid_t child)
    {
        for (auto end = std::chrono::steady_clock::now() + 30s;
             prefix.regs16[0x910 / 2] != 0x6503 && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(ended(child, 0ms), -1) << "still showing its text";
        kill(child, SIGTERM);
        EXPECT_EQ(ended(child, 30s), 0);
        EXPECT_EQ(prefix.regs16[0x910 / 2], 0x6503);
        EXPECT_EQ(prefix.regs32[0x808 / 4], GATE_BEFORE);
        EXPECT_EQ(prefix.regs16[0x106E / 2], INDICATOR_BEFORE);
    }
};

std::string prose()
{
    std::string text;
    for (int k = 0; k < 12; k++)
        text += "Paragraph " + std::to_string(k) +
                ". The keeper climbed the ninety-one steps of the tower with a lamp in one "
                "hand and a book in the other, as he had done for thirty years.\n\n";
    return text;
}

TEST_F(Handheld, StartsOnADocumentAndShowsItsFirstPage)
{
    add_font();
    write_file(folder / "doc.txt", prose());
    const pid_t child = start(folder.path, {"doc.txt"}, true);
    ASSERT_NE(child, -1);
    open_document((folder / "doc.txt").c_str());
    EXPECT_EQ(differences_after_waiting(shown_picture(), 320, 60s), 0u);
    end_with_sigterm(child);
}

TEST_F(Handheld, StartsOnAFolderAndShowsItsListing)
{
    add_font();
    const std::string books = folder / "books";
    mkdir(books.c_str(), 0755);
    mkdir((books + "/shelf").c_str(), 0755);
    for (int k = 0; k < 30; k++)
        write_file(books + "/novel" + std::to_string(k) + ".txt", "novel");
    write_file(books + "/notes.md", "not listed");
    const pid_t child = start(books, {}, true);
    ASSERT_NE(child, -1);
    scoped_cwd in(books);
    list_directory();
    EXPECT_EQ(differences_after_waiting(shown_picture(), 320, 60s), 0u);
    end_with_sigterm(child);
}

// A missing font ends the reader before it sets the clock; a missing
// document ends it within the load, at 200 MHz, with the gate restored.
TEST_F(Handheld, MissingFontOrDocumentEndsQuietly)
{
    write_file(folder / "doc.txt", prose());
    pid_t child = start(folder.path, {"doc.txt"}, false);
    ASSERT_NE(child, -1);
    EXPECT_EQ(ended(child, 60s), 0) << "no font";
    EXPECT_EQ(prefix.regs16[0x910 / 2], 0);

    add_font();
    child = start(folder.path, {"missing.txt"}, false);
    ASSERT_NE(child, -1);
    EXPECT_EQ(ended(child, 60s), 0) << "no document";
    EXPECT_EQ(prefix.regs16[0x910 / 2], 0x4904);
    EXPECT_EQ(prefix.regs32[0x808 / 4], GATE_BEFORE);
    EXPECT_EQ(prefix.regs16[0x106E / 2], INDICATOR_BEFORE);
}

}  // namespace
