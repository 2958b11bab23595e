// The handheld's peripheral registers: the CPU clock, set through its PLL,
// and the indicator bit. Every operation but device_open does nothing when
// the register block could not be mapped.
#pragma once

#include "platform/target.h"

#include <cstdint>

// The registers the reader touches, by byte offset in the block, with the
// values it writes (the target's description has them). Nothing else of
// the block is read or written.
constexpr uint32_t INTERRUPT_MASK = TARGET_INTERRUPT_MASK;  // 32-bit
constexpr uint32_t CLOCK_STATUS = TARGET_CLOCK_STATUS;      // 16-bit, bit 0: the PLL settles
constexpr uint32_t CPU_PLL = TARGET_CPU_PLL;                // 16-bit, the CPU speed's PLL value
constexpr uint32_t INDICATOR = TARGET_INDICATOR;            // 16-bit, INDICATOR_BIT its bit

constexpr uint32_t INTERRUPTS_MASKED = TARGET_INTERRUPTS_MASKED;  // while the PLL changes
constexpr uint16_t INDICATOR_BIT = TARGET_INDICATOR_BIT;

struct clock_row {
    int32_t mhz;
    uint16_t pll;
};
constexpr clock_row CLOCK_TABLE[] = {TARGET_CLOCK_TABLE};

constexpr uint16_t pll_of(int32_t mhz)
{
    for (const clock_row& r : CLOCK_TABLE)
        if (r.mhz == mhz)
            return r.pll;
    return 0;
}
constexpr uint16_t PLL_50_MHZ = pll_of(TARGET_MHZ_WAITING);   // the speed while the reader waits
constexpr uint16_t PLL_200_MHZ = pll_of(TARGET_MHZ_LOADING);  // the speed while a document loads
static_assert(PLL_50_MHZ != 0 && PLL_200_MHZ != 0,
              "the waiting and loading speeds are in the clock table");

void device_open();
void set_cpu_clock(int32_t mhz);
void cpu_clock_fast();
void cpu_clock_slow();
void toggle_indicator();
