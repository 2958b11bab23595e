// The card's binary run under qemu-arm as the card holds it. qemu's -L
// PREFIX looks every absolute path up under PREFIX first, so the GP2X's
// devices are files there: dev/mem, 3 GiB and 64 KiB long with the
// register block at 0xC0000000; dev/fb0, the frame the reader draws on;
// and dev/GPIO, whose first 4 bytes are the buttons held.
//
// qemu's -strace log tells when the reader waits: each pump of SDL's
// events reads dev/GPIO, and a pump that finds nothing sleeps. A run is
// stopped (SIGSTOP) whenever the test looks at it, so that what the log
// says and what the files hold stay still; a press is written while it is
// stopped, and it goes on until it sleeps again after reading the press.
#pragma once

#include "harness/register_file.h"
#include "platform/platform.h"
#include "support/test_support.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

constexpr off_t CARD_BLOCK_OFFSET = 0xC0000000;
constexpr size_t CARD_FRAME_BYTES = size_t{SCREEN_WIDTH} * SCREEN_HEIGHT * 2;

// The prefix with its stand-ins, checked before each run: a run happens
// only when /dev/mem, /dev/fb0 and /dev/GPIO would be these files.
std::string made_devices(const temp_dir& prefix);  // makes the three, gives dev/mem

struct card_devices {
    temp_dir dir;
    std::string mem = made_devices(dir), fb0 = dir / "dev/fb0", gpio = dir / "dev/GPIO";
    register_file block{mem, CARD_BLOCK_OFFSET};

    bool ready() const;
    void set_buttons(uint32_t held) const;
    std::vector<uint16_t> frame() const;
};

// One run of the binary, and its log.
struct card_run {
    pid_t pid = -1;
    int log = -1;             // qemu's -strace, its standard error
    std::string pending;      // the log's last line, not yet ended
    bool stale_line = false;  // that line began before the run was continued
    std::vector<std::string> lines;
    std::string gpio_fd;  // the descriptor dev/GPIO has in the reader
    bool stopped = false;
    int status = -1;  // once it has ended

    ~card_run();
    // Reads the log until the reader sleeps having read the buttons since
    // it was (re)started; false when it ended first or the time ran out.
    bool until_idle(std::chrono::milliseconds patience);
    // Stops the run and takes in what it logged.
    void stop();
    // Continues a stopped run and waits until it is idle again.
    bool resume(std::chrono::milliseconds patience);
    // Waits for the end, taking in the log; the exit status, or -1.
    int end(std::chrono::milliseconds patience);

    // The names of the system calls in the log, each once.
    std::vector<std::string> system_calls() const;

private:
    // One ended line, or false at the end of the log or the patience.
    bool next_line(std::string& line, std::chrono::steady_clock::time_point until);
};

// The system calls of the GP2X's kernel by number, from the tests' list.
std::vector<std::pair<int, std::string>> linux_24_system_calls();
// Which of the names qemu's log gave are not among them (qemu's names,
// where they differ from the kernel's, are mapped to the kernel's).
std::vector<std::string> not_in_linux_24(const std::vector<std::string>& names);
