// The GP2X (F100 and F200: the MMSP2 chip, an ARM920T) as the reader drives
// it: its screen, the pages its SDL is asked for, the register block with
// the registers and clock values the reader writes, the buttons of its
// controls, and the CPU its code is built for. Preprocessor definitions
// only, so that the ARM assembly and CMake read them too (cmake/gp2x.cmake
// takes TARGET_CPU from here).
#pragma once

#define TARGET_CPU armv4t

// 320 x 240 at 16 bits (RGB 5-6-5). Two pages are asked of SDL; the frame
// buffer grants one, and the reader takes what it is given.
#define TARGET_SCREEN_WIDTH 320
#define TARGET_SCREEN_HEIGHT 240
#define TARGET_SCREEN_DEPTH 16
#define TARGET_PAGES 2

// The peripheral registers: 64 KiB at physical 0xC0000000, through /dev/mem.
#define TARGET_REGISTER_FILE "/dev/mem"
#define TARGET_REGISTER_OFFSET 0xC0000000
#define TARGET_REGISTER_BLOCK_SIZE 65536
#define TARGET_INTERRUPT_MASK 0x808  // 32-bit; all masked while the PLL changes
#define TARGET_INTERRUPTS_MASKED 0xFF8FFFE7
#define TARGET_CLOCK_STATUS 0x902  // 16-bit, bit 0 set while the PLL settles
#define TARGET_CPU_PLL 0x910       // 16-bit, the PLL value of the CPU's speed
#define TARGET_INDICATOR 0x106E    // 16-bit, the indicator is TARGET_INDICATOR_BIT
#define TARGET_INDICATOR_BIT 4
// MHz and the PLL value of each speed, (M + 8) x 7.3728 MHz / ((P + 2) x 2^S)
#define TARGET_CLOCK_TABLE                                                                         \
    {50, 0x6503}, {75, 0x4902}, {100, 0x6502}, {125, 0x3C01}, {150, 0x4901}, {175, 0x3F04},        \
        {200, 0x4904}, {225, 0x5304},                                                              \
    {                                                                                              \
        250, 0x5D04                                                                                \
    }
#define TARGET_MHZ_WAITING 50   // while the reader waits for a button
#define TARGET_MHZ_LOADING 200  // while a document loads

// The controls as joystick 0, bit n of /dev/GPIO for button n.
#define TARGET_BUTTON_LINE_BACK 0     // Up
#define TARGET_BUTTON_PAGE_BACK 2     // Left
#define TARGET_BUTTON_LINE_FORWARD 4  // Down
#define TARGET_BUTTON_PAGE_FORWARD 6  // Right
#define TARGET_BUTTON_START 8         // Start, which with Select quits
#define TARGET_BUTTON_SELECT 9        // Select
#define TARGET_BUTTON_OPEN_ENTRY 13   // B
#define TARGET_BUTTON_BOOKMARK 14     // X
