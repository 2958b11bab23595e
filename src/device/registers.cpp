// Register access. The views are volatile, so each read and write below
// reaches the device once, at its width and in the order written.
#include "device/registers.h"

#include "platform/platform.h"
#include "state/reader_state.h"

#include <sys/mman.h>

namespace {

// A PLL settles within microseconds; a status bit still set after a
// second never clears, and the change ends as if it had. The clock is
// looked at once every 1,024 reads.
constexpr uint32_t SETTLE_WAIT_MS = 1000;
constexpr uint32_t READS_PER_LOOK = 1024;

volatile uint16_t& reg16(uint32_t offset) { return reader.device_regs16[offset / 2]; }
volatile uint32_t& reg32(uint32_t offset) { return reader.device_regs32[offset / 4]; }

}  // namespace

// A file that will not map keeps its descriptor, so that the tests can
// tell it from one that would not open.
void device_open()
{
    const int fd = register_file_open();
    reader.device_fd = -1;
    if (fd == -1)
        return;
    void* block = mmap(nullptr, REGISTER_BLOCK_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                       REGISTER_BLOCK_OFFSET);
    install_device(fd, block == MAP_FAILED ? nullptr : block, REGISTER_BLOCK_SIZE);
}

void set_cpu_clock(int32_t mhz)
{
    const clock_row* row = nullptr;
    for (const clock_row& r : CLOCK_TABLE)
        if (r.mhz == mhz)
            row = &r;
    if (!row || !reader.device_regs16)
        return;
    reg16(CPU_PLL) = row->pll;
    uint32_t kept = reg32(INTERRUPT_MASK);
    reg32(INTERRUPT_MASK) = INTERRUPTS_MASKED;
    const uint32_t started = monotonic_ms();
    for (uint32_t reads = 1; reg16(CLOCK_STATUS) & 1; reads++)
        if (reads % READS_PER_LOOK == 0 && monotonic_ms() - started >= SETTLE_WAIT_MS)
            break;
    reg32(INTERRUPT_MASK) = kept;
}

void cpu_clock_fast() { set_cpu_clock(TARGET_MHZ_LOADING); }
void cpu_clock_slow() { set_cpu_clock(TARGET_MHZ_WAITING); }

void toggle_indicator()
{
    if (!reader.device_regs16)
        return;
    reg16(INDICATOR) = static_cast<uint16_t>(reg16(INDICATOR) ^ INDICATOR_BIT);
}
