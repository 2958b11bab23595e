/*
 * Starts one Xvfb server for the test program and reads back what its screen shows. SetUp launches
 * the server with -displayfd on a pipe and stores ":N" in the shared display string, which x_shell
 * puts in DISPLAY for every command; TearDown stops the server. screenshot captures the root
 * window through xwd and xwdtopnm and packs its top-left corner into 5-6-5.
 * differences_after_waiting polls screenshots against an expected picture, and enlarged builds
 * such a picture from a screen-sized page.
 */
#include "support/x_display.h"
#include "platform/platform.h"

#include "harness/launch.h"
#include "support/process_support.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Empty until SetUp has read the server's number; x_shell uses it as it stands.
std::string display;

void x_server::SetUp()
{
    int ends[2];
    // O_CLOEXEC keeps both ends from other launched programs; only the write end is named in
    // inherit for Xvfb.
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // -noreset: the server stays up between the readers it serves
    pid = launch("Xvfb", {.args = {"-displayfd", std::to_string(ends[1]), "-screen", "0",
                                   "800x600x24", "-nolisten", "tcp", "-noreset"},
                          .inherit = {ends[1]}});
    // With the parent's write end closed, read sees end of file if Xvfb ends before writing, so
    // the loop stops with an empty number.
    close(ends[1]);
    ready = ends[0];
    // The number and its newline come in separate writes: read up to the
    // newline and keep the pipe open, or the server's second write meets
    // a closed pipe and ends it.
    std::string number;
    char c;
    while (read(ready, &c, 1) == 1 && c != '\n')
        number += c;
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display = ":" + number;
}

void x_server::TearDown()
{
    // pid stays -1 when SetUp stopped before launching, and then there is nothing to end.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        close(ready);
    }
}

std::string x_shell(const std::string& command)
{
    return command_output("DISPLAY=" + display + " " + command);
}

std::vector<uint16_t> screenshot(int width, int height)
{
    const std::string ppm = x_shell("xwd -root -silent | xwdtopnm 2>/dev/null");
    int screen_w = 0, screen_h = 0, maxval = 0, header = 0;
    // %n records the header's length. Only 8- and 16-bit samples are read, and a screen smaller
    // than the asked area gives an empty result.
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &screen_w, &screen_h, &maxval, &header) != 3 ||
        (maxval != 255 && maxval != 65535) || screen_w < width || screen_h < height)
        return {};
    // samples of one byte, or of two with the high byte first
    const int sample = maxval == 255 ? 1 : 2;
    // The + 1 skips the single whitespace byte after maxval; for example, 800x600 at maxval 255
    // needs 1440000 bytes after it.
    if (ppm.size() < size_t(header + 1 + screen_w * screen_h * 3 * sample))
        return {};
    const auto* rgb = reinterpret_cast<const uint8_t*>(ppm.data()) + header + 1;
    std::vector<uint16_t> picture(size_t(width * height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t* p = rgb + (y * screen_w + x) * 3 * sample;
            // Keeps the top 5, 6 and 5 bits of each channel's first byte, which for two-byte
            // samples is the high byte; for example, (255, 128, 0) gives 0xFC00.
            picture[size_t(y * width + x)] =
                uint16_t((p[0] >> 3) << 11 | (p[sample] >> 2) << 5 | p[2 * sample] >> 3);
        }
    return picture;
}

size_t differences_after_waiting(const std::vector<uint16_t>& picture, int width,
                                 std::chrono::seconds patience)
{
    const int height = int(picture.size()) / width;
    // Starts at the full count, so if no screenshot could be read, every pixel is reported as
    // differing.
    size_t differ = picture.size();
    for (auto end = std::chrono::steady_clock::now() + patience;
         std::chrono::steady_clock::now() < end;) {
        const auto shot = screenshot(width, height);
        if (shot.size() == picture.size()) {
            differ = 0;
            for (size_t k = 0; k < shot.size(); k++)
                differ += shot[k] != picture[k];
            if (differ == 0)
                return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return differ;
}

std::vector<uint16_t> enlarged(const std::vector<uint16_t>& page, int scale)
{
    const int width = SCREEN_WIDTH * scale, height = SCREEN_HEIGHT * scale;
    std::vector<uint16_t> window(size_t(width * height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            window[size_t(y * width + x)] = page[size_t(y / scale * SCREEN_WIDTH + x / scale)];
    return window;
}
