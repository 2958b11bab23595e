// The built reader against every bad input we could think of. Each must end
// as the README's "Bad input" table says: shown (the reader waits for input
// until SIGTERM ends it with status 0), or a quiet exit with status 0; never
// a crash, a hang, unbounded memory or a lost bookmark line.
#include "device/registers.h"
#include "support/images.h"
#include "support/process_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct outcome {
    bool shown;       // came to wait idle for input, and ended with status 0 on SIGTERM
    int status;       // the exit status
    double peak_mib;  // peak resident memory while it ran
};

struct extras {
    bool as_nobody = false;  // drop root: root reads every directory
    uint8_t registers = 0;   // what every byte of the register block holds at start
    std::string argv0 = {};  // when not the binary's path
};

class BadInput : public ::testing::Test {
protected:
    program_folder folder;

    void SetUp() override
    {
        write_strip(folder.dir / "font.bmp", strip_for_widths(std::vector<int>(94, 5)), 14);
        write_file(folder.dir / "bookmarks", "");
    }

    // Starts the reader and waits until it has ended by itself or waits idle
    // for input (the clock back at 50 MHz, no more CPU time used); then ends
    // it with SIGTERM.
    outcome run(const std::string& dir, std::vector<std::string> args, const extras& x = {})
    {
        register_file regs(folder.dir / "registers");
        for (size_t k = 0; k < 32768; k++)
            regs.regs16[k] = uint16_t(x.registers * 0x101);
        const pid_t child =
            launch(folder.binary, {dir,
                                   std::move(args),
                                   {{"SDL_VIDEODRIVER", "dummy"}, {"READER_REGISTERS", regs.path}},
                                   x.as_nobody,
                                   x.argv0});
        double peak = 0;
        int ended;
        const bool idle = wait_until_idle(child, regs.regs16, &ended,
                                          [&] { peak = std::max(peak, peak_memory_mib(child)); });
        if (ended != -1)
            return {false, ended, peak};
        peak = std::max(peak, peak_memory_mib(child));
        kill(child, SIGTERM);
        const int status = wait_exit(child);
        if (status == -1)
            kill(child, SIGKILL), waitpid(child, nullptr, 0);
        return {idle && status == 0, status, peak};
    }
};

std::string random_bytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

TEST_F(BadInput, DocumentsAreShownWithBoundedMemory)
{
    std::string million;
    for (int k = 0; k < 1000000; k++)
        million += "line " + std::to_string(k) + "\n";
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a million lines, beyond the line table", million},
        {"one line of 8 MB without a space", std::string(8 << 20, 'x')},
        {"a binary file", random_bytes(1 << 20, 1)},
        {"only NUL bytes", std::string(1 << 20, '\0')},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        write_file(folder.dir / "doc.txt", c.bytes);
        const outcome o = run(folder.dir.path, {"doc.txt"});
        EXPECT_TRUE(o.shown) << c.name << ": status " << o.status;
        // SDL and its libraries take about 14 MiB; the line table 4 MiB
        EXPECT_GT(o.peak_mib, 0) << c.name << ": measured";
        EXPECT_LT(o.peak_mib, double(c.bytes.size()) / 1048576 + 40) << c.name;
    }
}

TEST_F(BadInput, StreamsAreReadToTheirEndOrTheBound)
{
    // an endless stream on /dev/stdin stops at what the table could show
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t writer = launch_function([&] {
        close(ends[0]);
        const std::string chunk(65536, 'y');
        while (write(ends[1], chunk.data(), chunk.size()) > 0) {
        }
        return 0;
    });
    close(ends[1]);
    const int saved = dup(0);
    dup2(ends[0], 0);
    const outcome endless = run(folder.dir.path, {"/dev/stdin"});
    dup2(saved, 0);
    close(saved);
    close(ends[0]);
    kill(writer, SIGKILL);
    wait_to_end(writer);
    EXPECT_TRUE(endless.shown) << endless.status;
    // the bound, one block growing into it, and SDL; AddressSanitizer keeps
    // the smaller blocks freed on the way in its quarantine
#ifdef __SANITIZE_ADDRESS__
    const double quarantine = 128;
#else
    const double quarantine = 0;
#endif
    EXPECT_GT(endless.peak_mib, 0);
    EXPECT_LT(endless.peak_mib, 128 + 128 + 40 + quarantine);

    // a FIFO whose writer finishes
    const std::string fifo = folder.dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread fifo_writer([&] { write_file(fifo, "through a fifo\n"); });
    const outcome through = run(folder.dir.path, {fifo});
    fifo_writer.join();
    EXPECT_TRUE(through.shown) << through.status;
}

TEST_F(BadInput, AwkwardDirectoriesAreListed)
{
    struct listing {
        const char* name;
        std::string dir;
    };
    std::vector<listing> cases;
    auto make = [&](const char* name) {
        const std::string dir = folder.dir / std::to_string(cases.size());
        mkdir(dir.c_str(), 0755);
        cases.push_back({name, dir});
        return dir;
    };
    const std::string many = make("100,000 entries");
    for (int k = 0; k < 100000; k++)
        write_file(many + "/" + std::to_string(k) + ".txt", "");
    const std::string big = make("a listing over 1 MiB");
    for (int k = 0; k < 5000; k++)
        write_file(big + "/" + std::string(240, 'n') + std::to_string(k) + ".txt", "");
    const std::string odd = make("names with newlines, spaces and high bytes");
    for (const char* name :
         {"two\nlines.txt", "with spaces.txt", "caf\xe9.txt", "\xff\xfe.txt", "sub\ndir"})
        write_file(odd + "/" + name, "x");
    mkdir((odd + "/dir\nwith newline").c_str(), 0755);
    const std::string loop = make("a symbolic link loop");
    ASSERT_EQ(symlink("b.txt", (loop + "/a.txt").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", (loop + "/b.txt").c_str()), 0);
    ASSERT_EQ(symlink(".", (loop + "/self").c_str()), 0);
    for (const auto& c : cases) {
        const outcome o = run(c.dir, {});
        EXPECT_TRUE(o.shown) << c.name << ": status " << o.status;
        EXPECT_GT(o.peak_mib, 0) << c.name;
        EXPECT_LT(o.peak_mib, 80) << c.name;
    }
}

TEST_F(BadInput, WhatCannotBeReadEndsQuietly)
{
    const bool root = getuid() == 0;
    const std::string locked = folder.dir / "locked";
    mkdir(locked.c_str(), 0755);
    chmod(locked.c_str(), 0311);
    write_file(folder.dir / "secret.txt", "no");
    chmod((folder.dir / "secret.txt").c_str(), 0);
    const std::pair<const char*, outcome> cases[] = {
        {"unreadable directory", run(locked, {}, {.as_nobody = root})},
        {"unreadable file", run(folder.dir.path, {"secret.txt"}, {.as_nobody = root})},
        {"a missing file", run(folder.dir.path, {"missing.txt"})},
        {"a directory as the document", run(folder.dir.path, {"."})},
        {"a path longer than 4096 bytes", run(folder.dir.path, {std::string(5000, 'p') + ".txt"})},
    };
    for (const auto& [name, o] : cases) {
        EXPECT_FALSE(o.shown) << name;
        EXPECT_EQ(o.status, 0) << name;
    }
}

TEST_F(BadInput, LongPathsAreShown)
{
    // a document reached through a path of more than 255 bytes
    std::string dir = folder.dir.path;
    for (int k = 0; k < 3; k++)
        mkdir((dir += "/" + std::string(100, char('a' + k))).c_str(), 0755);
    write_file(dir + "/doc.txt", "far away");
    EXPECT_TRUE(run(folder.dir.path, {dir + "/doc.txt"}).shown);
    EXPECT_TRUE(run(dir, {"doc.txt"}).shown);
    EXPECT_TRUE(run(dir, {}).shown);
}

TEST_F(BadInput, StrangeBookmarksFilesLoseNothing)
{
    write_file(folder.dir / "doc.txt", "text");
    const std::string cases[] = {
        random_bytes(100000, 2),
        random_bytes(6 << 20, 3),
        std::string(3 << 20, '/'),
        std::string(3 << 20, 'n'),
    };
    for (const std::string& bytes : cases) {
        write_file(folder.dir / "bookmarks", bytes);
        EXPECT_TRUE(run(folder.dir.path, {"doc.txt"}).shown) << bytes.size();
        EXPECT_EQ(read_file(folder.dir / "bookmarks"), bytes) << "unchanged";
    }
}

TEST_F(BadInput, BadFontsEndQuietly)
{
    write_file(folder.dir / "doc.txt", "text");
    struct {
        const char* name;
        std::string marker;  // empty: the bytes below instead of a strip
        int height;
        const char* bytes;  // null: no font.bmp at all
        bool shown;
    } cases[] = {
        {"no font.bmp", "", 0, nullptr, false},
        {"not an image", "", 0, "this is not an image", false},
        {"1 x 1", "|", 1, nullptr, false},
        {"one row", "|...|...|", 1, nullptr, false},
        {"300 rows", "|...|", 300, nullptr, false},
        {"2,000 separator columns", std::string(2000, '|'), 14, nullptr, true},
    };
    for (const auto& c : cases) {
        unlink((folder.dir / "font.bmp").c_str());
        if (!c.marker.empty())
            write_strip(folder.dir / "font.bmp", c.marker, c.height);
        else if (c.bytes)
            write_file(folder.dir / "font.bmp", c.bytes);
        const outcome o = run(folder.dir.path, {"doc.txt"});
        EXPECT_EQ(o.shown, c.shown) << c.name;
        EXPECT_EQ(o.status, 0) << c.name;
    }
}

TEST_F(BadInput, DamagedFontsEndQuietlyAndCheaply)
{
    // Each once crashed the reader, hung it (a FIFO, a decoder at the end of
    // a cut file), or took from hundreds of megabytes to gigabytes.
    write_file(folder.dir / "doc.txt", "text");
    const std::pair<const char*, std::string> cases[] = {
        {"a GIF of 16,383 x 32,767", gif_claiming(16383, 32767)},
        {"an RLE BMP of 16,383 x 32,767", bmp_rle_claiming(16383, 32767)},
        {"a PNG of zeros, 16,383 x 4,000", png_of_zeros(16383, 4000)},
        {"a GIF cut inside an extension", gif_cut_in_extension()},
        {"a PNG cut after a text chunk", png_cut_after_text()},
        {"a PCX of width -1", pcx_width_minus_one()},
        {"a 4-bit BMP without a palette", bmp_bit_count_8004()},
        {"pixels past the palette", bmp_pixels_past_palette()},
    };
    for (const auto& [name, bytes] : cases) {
        write_file(folder.dir / "font.bmp", bytes);
        const outcome o = run(folder.dir.path, {"doc.txt"});
        EXPECT_FALSE(o.shown) << name;
        EXPECT_EQ(o.status, 0) << name;
        EXPECT_LT(o.peak_mib, 50) << name;
    }
    unlink((folder.dir / "font.bmp").c_str());
    ASSERT_EQ(mkfifo((folder.dir / "font.bmp").c_str(), 0600), 0);
    const outcome fifo = run(folder.dir.path, {"doc.txt"});
    EXPECT_FALSE(fifo.shown);
    EXPECT_EQ(fifo.status, 0) << "a FIFO named font.bmp";
}

TEST_F(BadInput, BookmarksThatAreNoFileAreNoBookmarks)
{
    // a FIFO blocked the start, a device spun for ever at the first load
    write_file(folder.dir / "doc.txt", "text");
    const std::string bookmarks = folder.dir / "bookmarks";
    for (const char* target : {"fifo", "/dev/zero", "/dev/urandom", "/dev/full"}) {
        unlink(bookmarks.c_str());
        unlink((folder.dir / "fifo").c_str());
        ASSERT_EQ(mkfifo((folder.dir / "fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink(target, bookmarks.c_str()), 0);
        EXPECT_TRUE(run(folder.dir.path, {"doc.txt"}).shown) << target;
    }
}

TEST_F(BadInput, DocumentsOpenWithoutBlockingAndStreamsYieldToAQuit)
{
    // a FIFO that no writer holds: an empty document, and a .txt one is listed
    const std::string fifo = folder.dir / "pipe.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(run(folder.dir.path, {"pipe.txt"}).shown);
    EXPECT_TRUE(run(folder.dir.path, {}).shown);
    // a file of /proc that reports size 0
    EXPECT_TRUE(run(folder.dir.path, {"/proc/cpuinfo"}).shown);

    // a stream whose writer stays open and says nothing: SIGTERM ends the
    // reader while it waits for the stream, within the load (the clock
    // still fast)
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    register_file regs(folder.dir / "registers");
    const int saved = dup(0);
    dup2(ends[0], 0);
    const pid_t child =
        launch(folder.binary, {folder.dir.path,
                               {"/dev/stdin"},
                               {{"SDL_VIDEODRIVER", "dummy"}, {"READER_REGISTERS", regs.path}},
                               false});
    dup2(saved, 0);
    close(saved);
    close(ends[0]);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (regs.regs16[CPU_PLL / 2] != PLL_200_MHZ && wait_exit(child, 10ms) == -1 &&
           std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_EQ(regs.regs16[CPU_PLL / 2], PLL_200_MHZ) << "the load never began";
    EXPECT_EQ(wait_exit(child, 0ms), -1) << "still reading the stream";
    kill(child, SIGTERM);
    const int status = wait_exit(child, 60s);
    if (status == -1)
        kill(child, SIGKILL), waitpid(child, nullptr, 0);
    close(ends[1]);
    EXPECT_EQ(status, 0) << "ended by SIGTERM";
    EXPECT_EQ(regs.regs16[CPU_PLL / 2], PLL_200_MHZ) << "ended within the load";
}

TEST_F(BadInput, RegistersAndProgramFolders)
{
    write_file(folder.dir / "doc.txt", "text");
    // a register block of 0xFF: a PLL status that never settles
    EXPECT_TRUE(run(folder.dir.path, {"doc.txt"}, {.registers = 0xFF}).shown);
    // a program folder that cannot be entered is not looked for elsewhere,
    // though the start folder has a font and bookmarks of its own
    EXPECT_FALSE(run(folder.dir.path, {"doc.txt"}, {.argv0 = "/nonexistent/folder/reader"}).shown);
}

}  // namespace
