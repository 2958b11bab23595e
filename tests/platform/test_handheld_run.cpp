// The card's own binary, run end to end under qemu-arm. qemu's -L PREFIX
// looks every absolute path up under PREFIX first: PREFIX holds copies of
// Debian's armel SDL and of the cross toolchain's C library, and a sparse
// stand-in for /dev/mem, 3 GiB and 64 KiB long, so the reader maps its
// register block at the true offset from a plain file. The stand-in is
// checked before every run, and root's test runs the reader as nobody:
// neither nobody nor any other user without root's rights can open a real
// /dev/mem. What nobody must reach is checked before each run, which fails
// at once, naming it, where nobody cannot.
//
// SDL's X11 driver grants one buffer where the reader asks for two pages,
// as some of the device's drivers do. The binary reads only joystick
// events, so a small ARM library preloaded into it (joystick_script.c)
// plays the test's presses; every frame it shows is compared, pixel for
// pixel, with what the PC build shows at scale 1 after the same presses.
#include "app/event_loop.h"
#include "device/registers.h"
#include "display/font.h"
#include "documents/bookmarks.h"
#include "documents/browser.h"
#include "documents/document.h"
#include "platform/buttons.h"
#include "support/events.h"
#include "support/process_support.h"
#include "support/x_display.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const auto* registered = ::testing::AddGlobalTestEnvironment(new x_server);

constexpr off_t BLOCK_OFFSET = 0xC0000000;
constexpr off_t STAND_IN_SIZE = BLOCK_OFFSET + 65536;
constexpr uint32_t GATE_BEFORE = 0xCAFEF00D;
constexpr uint16_t INDICATOR_BEFORE = 0x5A5E;  // bit 2 set, among others

// PREFIX as cmake/arm-prefix makes it (made before the mapping: a
// failure there is a broken environment), with dev/mem mapped here as well.
std::string made_prefix(const temp_dir& dir)
{
    command_output(ARM_PREFIX " " + dir.path + " " ARM_SYSROOT);
    return dir / "dev/mem";
}

struct arm_prefix {
    temp_dir dir;
    std::string mem = made_prefix(dir);
    register_file block{mem, BLOCK_OFFSET};
    volatile uint16_t* regs16 = block.regs16;
    volatile uint32_t* regs32 = block.regs32;

    // The registers a run may touch, as a device would have them.
    void reset_registers()
    {
        regs16[CPU_PLL / 2] = 0;
        regs16[CLOCK_STATUS / 2] = 0;  // the PLL settles at once
        regs32[CLOCK_GATE / 4] = GATE_BEFORE;
        regs16[INDICATOR / 2] = INDICATOR_BEFORE;
    }

    // The stand-in, where the reader will look for /dev/mem: a regular file
    // long enough to hold the block. Without it the run must not happen.
    bool stand_in_ready() const
    {
        struct stat st;
        return regs16 && lstat(mem.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               st.st_size >= STAND_IN_SIZE;
    }
};

// The test's side of joystick_script.c: two pipes, the reader's "wait" at
// each SDL_WaitEvent and the presses that answer it.
struct joystick_script {
    int to_reader[2] = {-1, -1}, from_reader[2] = {-1, -1};

    joystick_script()
    {
        EXPECT_EQ(pipe2(to_reader, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(from_reader, O_CLOEXEC), 0);
    }
    ~joystick_script()
    {
        for (int fd : {to_reader[0], to_reader[1], from_reader[0], from_reader[1]})
            if (fd != -1)
                close(fd);
    }
    std::string variable() const
    {
        return std::to_string(to_reader[0]) + "," + std::to_string(from_reader[1]);
    }
    // Once the reader holds its ends, the test keeps only its own: a reader
    // that ends is then an end of file here, not a wait to the deadline.
    void started()
    {
        close(to_reader[0]);
        close(from_reader[1]);
        to_reader[0] = from_reader[1] = -1;
    }
    // Whether the reader waits for an event: all it drew is on the screen.
    bool waiting(std::chrono::milliseconds patience)
    {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + patience;
        for (char c = 0; c != '\n';) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p = {from_reader[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) != 1 ||
                read(from_reader[0], &c, 1) != 1)
                return false;
            line += c;
        }
        return line == "wait\n";
    }
    void send(const std::string& line)
    {
        const std::string bytes = line + "\n";
        EXPECT_EQ(write(to_reader[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
};

class Handheld : public ::testing::Test {
protected:
    arm_prefix prefix;
    temp_dir folder;  // the program folder: the card's binary and font
    temp_dir model;   // the program folder of the PC reader run beside it
    std::vector<pid_t> children;
    std::string preload = folder / "joystick_script.so";

    void SetUp() override
    {
        ASSERT_TRUE(prefix.stand_in_ready());
        // a press meant for a reader that has ended is a failed write, not
        // the end of the test program
        signal(SIGPIPE, SIG_IGN);
        chmod(folder.path.c_str(), 0755);
        write_file(folder / "reader", read_file(HANDHELD_DIST "/reader"));
        chmod((folder / "reader").c_str(), 0755);
        write_file(preload, read_file(JOYSTICK_SCRIPT));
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
        if (reader.bookmarks_file)
            fclose(reader.bookmarks_file);
        reader.bookmarks_file = nullptr;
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

    // A bookmarks file the reader may append to, and the same records for
    // the PC reader, which opens documents where the card's does.
    void add_bookmarks(const std::string& records)
    {
        write_file(folder / "bookmarks", records);
        chmod((folder / "bookmarks").c_str(), 0666);
        write_file(model / "bookmarks", records);
        scoped_cwd in(model.path);
        open_bookmarks();
    }

    // The card's binary under qemu-arm, on SDL's X11 driver or headless,
    // as nobody when the test is root's; -1, and a failure that says why,
    // when the stand-in is not in place or the run's user cannot reach
    // what the run needs. With a script the presses are the test's.
    pid_t start(const std::string& start_dir, std::vector<std::string> args, bool window,
                joystick_script* script = nullptr)
    {
        const bool as_nobody = getuid() == 0;
        if (!prefix.stand_in_ready()) {
            ADD_FAILURE() << "no stand-in at " << prefix.mem << ": not run";
            return -1;
        }
        const std::string lib = prefix.dir / "lib/arm-linux-gnueabi/";
        const std::string missing =
            unreachable({{QEMU_ARM, X_OK},
                         {prefix.dir / "lib/ld-linux.so.3", R_OK},
                         {lib + "libc.so.6", R_OK},
                         {prefix.dir / "usr/lib/arm-linux-gnueabi/libSDL-1.2.so.0", R_OK},
                         {folder / "reader", R_OK | X_OK},
                         {preload, R_OK},
                         {start_dir, R_OK | X_OK}},
                        as_nobody);
        if (!missing.empty()) {
            ADD_FAILURE() << (as_nobody ? "nobody" : "this user") << " cannot reach " << missing
                          << ": not run (the run needs every folder on the way enterable)";
            return -1;
        }
        prefix.reset_registers();
        std::vector<std::string> qemu = {"-L", prefix.dir.path};
        if (script)
            qemu.insert(qemu.end(), {"-E", "LD_PRELOAD=" + preload});
        qemu.push_back(folder / "reader");
        args.insert(args.begin(), qemu.begin(), qemu.end());
        launch_options options = {start_dir,
                                  args,
                                  {{"SDL_VIDEODRIVER", window ? "x11" : "dummy"},
                                   {"DISPLAY", window ? display : ""},
                                   {"JOYSTICK_SCRIPT", script ? script->variable() : ""}},
                                  as_nobody};
        if (script)
            options.inherit = {script->to_reader[0], script->from_reader[1]};
        children.push_back(launch(QEMU_ARM, options));
        if (script)
            script->started();
        return children.back();
    }

    // Presses each button on the card's reader and on the PC reader in
    // this process, and compares the frames: the first text, unless the
    // presses go on from earlier ones, then the picture after each press.
    void expect_same_frames(joystick_script& script, const std::vector<uint8_t>& buttons,
                            bool first = true)
    {
        if (first) {
            ASSERT_TRUE(script.waiting(60s)) << "the first text never came";
            ASSERT_EQ(differences_after_waiting(shown_picture(), 320, 30s), 0u) << "the first text";
        }
        for (size_t k = 0; k < buttons.size(); k++) {
            script.send(std::to_string(buttons[k]));
            handle_event(button_event(buttons[k]));
            ASSERT_TRUE(script.waiting(30s))
                << "no wait after press " << k << ", button " << int(buttons[k]);
            ASSERT_EQ(differences_after_waiting(shown_picture(), 320, 30s), 0u)
                << "after press " << k << ", button " << int(buttons[k]) << ", at "
                << reader.scroll_y;
        }
    }

    // Ends a scripted reader with the quit event; the clock is slow again,
    // the gate and the indicator as they were.
    void end_with_quit(joystick_script& script, pid_t child)
    {
        script.send("quit");
        EXPECT_EQ(ended(child, 30s), 0);
        expect_registers_after_a_run();
    }

    // Ends a reader that shows its text: the quit event that SIGTERM
    // brings, once it waits for input.
    void end_with_sigterm(pid_t child)
    {
        ASSERT_TRUE(wait_until_idle(child, prefix.regs16)) << "never came to wait for input";
        kill(child, SIGTERM);
        EXPECT_EQ(ended(child, 30s), 0);
        expect_registers_after_a_run();
    }

    void expect_registers_after_a_run()
    {
        EXPECT_EQ(prefix.regs16[CPU_PLL / 2], PLL_50_MHZ);
        EXPECT_EQ(prefix.regs32[CLOCK_GATE / 4], GATE_BEFORE);
        EXPECT_EQ(prefix.regs16[INDICATOR / 2], INDICATOR_BEFORE);
    }
};

std::string prose(int paragraphs = 12)
{
    std::string text;
    for (int k = 0; k < paragraphs; k++)
        text += "Paragraph " + std::to_string(k) +
                ". The keeper climbed the ninety-one steps of the tower with a lamp in one "
                "hand and a book in the other, as he had done for thirty years.\n\n";
    return text;
}

// The display line of a listing whose entry is name.
uint32_t line_of(const std::string& name)
{
    for (uint32_t n = 0; n < reader.line_count; n++)
        if (std::string(reader.text_buffer + reader.line_table[n].start,
                        reader.line_table[n].length) == name)
            return n;
    ADD_FAILURE() << name << " is not in the listing";
    return 0;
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

// Lines and pages both ways, into both ends and past them.
TEST_F(Handheld, ScrollsADocumentFrameForFrameFromTheTop)
{
    add_font();
    write_file(folder / "doc.txt", prose(30));
    joystick_script script;
    const pid_t child = start(folder.path, {"doc.txt"}, true, &script);
    ASSERT_NE(child, -1);
    scoped_cwd in(folder.path);
    open_document("doc.txt");
    expect_same_frames(script, {BUTTON_LINE_FORWARD, BUTTON_LINE_FORWARD, BUTTON_PAGE_FORWARD,
                                BUTTON_LINE_BACK,    BUTTON_PAGE_FORWARD, BUTTON_PAGE_FORWARD,
                                BUTTON_PAGE_FORWARD, BUTTON_PAGE_FORWARD, BUTTON_PAGE_FORWARD,
                                BUTTON_LINE_FORWARD, BUTTON_LINE_BACK,    BUTTON_PAGE_BACK,
                                BUTTON_LINE_BACK,    BUTTON_PAGE_BACK,    BUTTON_PAGE_BACK,
                                BUTTON_PAGE_BACK,    BUTTON_PAGE_BACK,    BUTTON_PAGE_BACK,
                                BUTTON_LINE_BACK,    BUTTON_LINE_FORWARD});
    end_with_quit(script, child);
}

// From a position between lines; a bookmark saved on the way is the
// file's last record, and the indicator is back as it was.
TEST_F(Handheld, ScrollsADocumentFrameForFrameFromABookmark)
{
    add_font();
    write_file(folder / "doc.txt", prose(30));
    const std::string records =
        "other.txt/28\ndoc.txt/" + std::to_string(5 * reader.font_height + 3) + "\n";
    add_bookmarks(records);
    joystick_script script;
    const pid_t child = start(folder.path, {"doc.txt"}, true, &script);
    ASSERT_NE(child, -1);
    scoped_cwd in(folder.path);
    open_document("doc.txt");
    ASSERT_EQ(reader.scroll_y, 5u * reader.font_height + 3);
    expect_same_frames(script, {BUTTON_LINE_BACK, BUTTON_PAGE_BACK, BUTTON_LINE_FORWARD,
                                BUTTON_PAGE_FORWARD, BUTTON_LINE_FORWARD, BUTTON_BOOKMARK,
                                BUTTON_PAGE_BACK});
    end_with_quit(script, child);
    // the PC reader saved its own copy at the same place
    EXPECT_NE(read_file(model / "bookmarks"), records);
    EXPECT_EQ(read_file(folder / "bookmarks"), read_file(model / "bookmarks"));
}

// Into a folder by its entry, then a file opened from that folder's listing.
TEST_F(Handheld, WalksAListingIntoAFolderAndOpensAFile)
{
    add_font();
    const std::string books = folder / "books";
    mkdir(books.c_str(), 0755);
    mkdir((books + "/shelf").c_str(), 0755);
    for (int k = 0; k < 30; k++)
        write_file(books + "/novel" + std::to_string(k) + ".txt", "novel");
    write_file(books + "/notes.md", "not listed");
    for (const char* name : {"first.txt", "tale.txt", "zeta.txt"})
        write_file(books + "/shelf/" + name, prose(20));
    joystick_script script;
    const pid_t child = start(books, {}, true, &script);
    ASSERT_NE(child, -1);
    scoped_cwd in(books);
    list_directory();
    std::vector<uint8_t> presses(line_of("shelf/"), BUTTON_LINE_FORWARD);
    presses.push_back(BUTTON_OPEN_ENTRY);
    expect_same_frames(script, presses);
    ASSERT_EQ(reader.reader_mode, MODE_BROWSING) << "shelf/ not entered";
    presses.assign(line_of("tale.txt"), BUTTON_LINE_FORWARD);
    presses.insert(presses.end(), {BUTTON_OPEN_ENTRY, BUTTON_PAGE_FORWARD, BUTTON_LINE_FORWARD,
                                   BUTTON_LINE_BACK, BUTTON_PAGE_BACK});
    expect_same_frames(script, presses, false);
    EXPECT_EQ(reader.reader_mode, MODE_READING) << "tale.txt not opened";
    end_with_quit(script, child);
}

// A folder on the way that the run's user may not enter: said at once,
// rather than a wait for a picture that never comes.
TEST_F(Handheld, AFolderTheRunCannotEnterFailsAtOnce)
{
    add_font();
    const std::string locked = folder / "locked";
    mkdir(locked.c_str(), getuid() == 0 ? 0700 : 0);
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(start(locked, {}, false), -1), "cannot reach " + locked);
    EXPECT_TRUE(children.empty()) << "started all the same";
    chmod(locked.c_str(), 0700);
}

// A missing font ends the reader before it sets the clock; a missing
// document ends it within the load, at 200 MHz, with the gate restored.
TEST_F(Handheld, MissingFontOrDocumentEndsQuietly)
{
    write_file(folder / "doc.txt", prose());
    pid_t child = start(folder.path, {"doc.txt"}, false);
    ASSERT_NE(child, -1);
    EXPECT_EQ(ended(child, 60s), 0) << "no font";
    EXPECT_EQ(prefix.regs16[CPU_PLL / 2], 0);

    add_font();
    child = start(folder.path, {"missing.txt"}, false);
    ASSERT_NE(child, -1);
    EXPECT_EQ(ended(child, 60s), 0) << "no document";
    EXPECT_EQ(prefix.regs16[CPU_PLL / 2], PLL_200_MHZ);
    EXPECT_EQ(prefix.regs32[CLOCK_GATE / 4], GATE_BEFORE);
    EXPECT_EQ(prefix.regs16[INDICATOR / 2], INDICATOR_BEFORE);
}

}  // namespace
