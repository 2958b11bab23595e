/*
 * Maps a register block of a file as shared memory, so values the test writes and those the reader
 * child writes are seen on both sides; the one-argument constructor first writes a zeroed block
 * and then maps it from offset 0.
 */
#include "harness/register_file.h"

#include "device/registers.h"
#include "harness/harness.h"
#include "harness/launch.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

register_file::register_file(const std::string& p)
    : register_file((write_file(p, std::string(REGISTER_BLOCK_SIZE, '\0')), p), 0)
{
}

register_file::register_file(const std::string& p, off_t offset) : path(p)
{
    const int fd = open(path.c_str(), O_RDWR);
    void* block = fd == -1 ? MAP_FAILED
                           : mmap(nullptr, REGISTER_BLOCK_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED,
                                  fd, offset);
    if (fd != -1)
        close(fd);
    if (block == MAP_FAILED)
        harness_fail("cannot map the register file " + path + ": " + strerror(errno));
    regs16 = static_cast<volatile uint16_t*>(block);
    regs32 = static_cast<volatile uint32_t*>(block);
}

register_file::~register_file() { munmap(const_cast<uint16_t*>(regs16), REGISTER_BLOCK_SIZE); }

bool wait_until_idle(pid_t child, const volatile uint16_t* regs16, int* ended,
                     const std::function<void()>& look, std::chrono::milliseconds patience)
{
    const auto end = std::chrono::steady_clock::now() + patience;
    long last = -1;
    if (ended)
        *ended = -1;
    for (int stable = 0; stable < 3;) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        const int status = wait_exit(child, std::chrono::milliseconds(100));
        if (status != -1) {
            if (ended)
                *ended = status;
            return false;
        }
        if (look)
            look();
        const long ticks = cpu_ticks(child);
        // A changed tick count, another clock value or a process already gone resets the count,
        // and last starts at -1, so ticks 50, 52, 52, 52, 52 give 0, 0, 1, 2, 3 and come to rest
        // at the fifth look.
        stable = regs16[CPU_PLL / 2] == PLL_50_MHZ && ticks != -1 && ticks == last ? stable + 1 : 0;
        last = ticks;
    }
    return true;
}
