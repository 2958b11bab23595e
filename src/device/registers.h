// The handheld's peripheral registers: the CPU clock, set through its PLL,
// and the indicator bit. Every operation but device_open does nothing when
// the register block could not be mapped.
#pragma once

#include <cstdint>

void device_open();
void set_cpu_clock(int32_t mhz);
void cpu_clock_fast();
void cpu_clock_slow();
void toggle_indicator();
