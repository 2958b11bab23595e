// The handheld's peripheral registers: the CPU clock, set through its PLL,
// and the indicator bit. Every operation but device_open does nothing when
// the register block could not be mapped.
#pragma once

#include <cstdint>

// The registers the reader touches, by byte offset in the block, with the
// values it writes. Nothing else of the block is read or written.
constexpr uint32_t INTERRUPT_MASK = 0x808;  // 32-bit, INTERRUPTS_MASKED while the PLL changes
constexpr uint32_t CLOCK_STATUS = 0x902;    // 16-bit, bit 0 set while the PLL settles
constexpr uint32_t CPU_PLL = 0x910;         // 16-bit, the PLL value of the CPU's speed
constexpr uint32_t INDICATOR = 0x106E;      // 16-bit, the indicator is INDICATOR_BIT

constexpr uint32_t INTERRUPTS_MASKED = 0xFF8FFFE7;
constexpr uint16_t INDICATOR_BIT = 4;
constexpr uint16_t PLL_50_MHZ = 0x6503;   // the speed while the reader waits
constexpr uint16_t PLL_200_MHZ = 0x4904;  // the speed while a document loads

void device_open();
void set_cpu_clock(int32_t mhz);
void cpu_clock_fast();
void cpu_clock_slow();
void toggle_indicator();
