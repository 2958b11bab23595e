// A register block in a plain file, mapped for a test or a benchmark to set
// and watch while a reader runs on it: the PC's READER_REGISTERS file, with
// the block at its start, or the handheld's stand-in for /dev/mem, with the
// block at 0xC0000000. And the wait until such a reader is idle.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

struct register_file {
    std::string path;
    volatile uint16_t* regs16 = nullptr;
    volatile uint32_t* regs32 = nullptr;

    // Makes a zeroed 64 KiB file at path and maps it.
    explicit register_file(const std::string& path);
    // Maps the block at offset of the existing file at path.
    register_file(const std::string& path, off_t offset);
    ~register_file();
    register_file(const register_file&) = delete;
    register_file& operator=(const register_file&) = delete;
};

// Waits until the reader child shows its text and waits for input: the
// clock register reads 50 MHz and the child's CPU time stands still over
// three looks 100 ms apart; look runs at each. False when it ended (its
// status in *ended, where given) or never came to rest within patience.
bool wait_until_idle(pid_t child, const volatile uint16_t* regs16, int* ended = nullptr,
                     const std::function<void()>& look = nullptr,
                     std::chrono::milliseconds patience = std::chrono::seconds(60));
