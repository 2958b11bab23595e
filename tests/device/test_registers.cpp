// The register block: what each clock change writes and in which order,
// speeds outside the table, the status wait, the indicator bit, and every
// operation without a mapping.
#include "device/registers.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class Registers : public ::testing::Test {
protected:
    std::vector<uint16_t> block = std::vector<uint16_t>(32768);

    void SetUp() override
    {
        reset_reader();
        reader.device_regs16 = block.data();
        reader.device_regs32 = reinterpret_cast<uint32_t*>(block.data());
        for (size_t k = 0; k < block.size(); k++)
            block[k] = uint16_t(k * 40503u);  // every register holds something
        block[0x902 / 2] &= 0xFFFE;
    }
    void TearDown() override { reset_reader(); }

    uint32_t interrupt_mask() { return reader.device_regs32[0x808 / 4]; }
};

TEST_F(Registers, EveryClockRowWritesItsPllAndRestoresTheInterruptMask)
{
    const std::pair<int, uint16_t> rows[] = {{50, 0x6503},  {75, 0x4902},  {100, 0x6502},
                                             {125, 0x3C01}, {150, 0x4901}, {175, 0x3F04},
                                             {200, 0x4904}, {225, 0x5304}, {250, 0x5D04}};
    for (auto [mhz, pll] : rows) {
        const std::vector<uint16_t> before = block;
        set_cpu_clock(mhz);
        std::vector<uint16_t> expected = before;
        expected[0x910 / 2] = pll;
        EXPECT_EQ(block, expected) << mhz << ": only the PLL changed, the interrupt mask as it was";
    }
    block[0x910 / 2] = 0;
    cpu_clock_fast();
    EXPECT_EQ(block[0x910 / 2], 0x4904);
    cpu_clock_slow();
    EXPECT_EQ(block[0x910 / 2], 0x6503);
}

TEST_F(Registers, SpeedsOutsideTheTableTouchNothing)
{
    // any access would show: a write directly, a read of 0x808 through the
    // interrupt mask written back
    for (int mhz : {60, 0, -50, 300, 49, 51, 251, 1000000, -2147483647 - 1}) {
        const std::vector<uint16_t> before = block;
        set_cpu_clock(mhz);
        EXPECT_EQ(block, before) << mhz;
    }
}

TEST_F(Registers, StatusWaitHoldsInterruptsMaskedUntilBitZeroClears)
{
    const uint32_t kept = 0x13579BDF;
    reader.device_regs32[0x808 / 4] = kept;
    volatile uint16_t* status = &reader.device_regs16[0x902 / 2];
    *status = 0xFFFF;  // bit 0 already 1 when the change begins
    std::atomic<bool> done = false;
    uint16_t pll_seen = 0;
    uint32_t mask_seen = 0;
    std::thread hardware([&] {
        // wait until the change is under way, look, then let it settle; a
        // change that never comes still lets a waiting clock change end
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reader.device_regs32[0x808 / 4] != 0xFF8FFFE7 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        usleep(20000);
        pll_seen = reader.device_regs16[0x910 / 2];
        mask_seen = reader.device_regs32[0x808 / 4];
        EXPECT_FALSE(done);
        *status = 0xFFFE;  // only bit 0 counts
    });
    set_cpu_clock(125);
    done = true;
    hardware.join();
    EXPECT_EQ(pll_seen, 0x3C01) << "written before the wait";
    EXPECT_EQ(mask_seen, 0xFF8FFFE7u) << "held during the wait";
    EXPECT_EQ(interrupt_mask(), kept) << "restored after it";
}

TEST_F(Registers, AStatusBitThatNeverClearsEndsTheWait)
{
    // a block of 0xFF, or a PLL that never settles: the change still ends,
    // with the PLL written and the interrupt mask as it was
    const uint32_t kept = 0x2468ACE0;
    reader.device_regs32[0x808 / 4] = kept;
    reader.device_regs16[0x902 / 2] = 0xFFFF;
    set_cpu_clock(50);
    EXPECT_EQ(block[0x910 / 2], 0x6503);
    EXPECT_EQ(interrupt_mask(), kept);
}

TEST_F(Registers, IndicatorFlipsBitTwoOnly)
{
    for (uint16_t value :
         {uint16_t(0x0000), uint16_t(0xFFFF), uint16_t(0xA5A1), uint16_t(0x0004)}) {
        block[0x106E / 2] = value;
        const std::vector<uint16_t> before = block;
        toggle_indicator();
        EXPECT_EQ(block[0x106E / 2], value ^ 4);
        toggle_indicator();
        EXPECT_EQ(block, before);
    }
}

// Without the mapping the views are null, so any register access faults:
// each operation runs in a child process that must reach its end.
TEST(RegistersUnmapped, EveryOperationDoesNothing)
{
    const std::pair<const char*, void (*)()> operations[] = {
        {"set_cpu_clock(50)", [] { set_cpu_clock(50); }},
        {"set_cpu_clock(250)", [] { set_cpu_clock(250); }},
        {"cpu_clock_fast", cpu_clock_fast},
        {"cpu_clock_slow", cpu_clock_slow},
        {"toggle_indicator", toggle_indicator},
    };
    for (auto [name, operation] : operations) {
        reset_reader();
        ASSERT_EQ(reader.device_regs16, nullptr);
        ASSERT_EQ(reader.device_regs32, nullptr);
        EXPECT_EXIT((operation(), fflush(nullptr), _exit(0)), ::testing::ExitedWithCode(0), "")
            << name;
    }
}

}  // namespace
