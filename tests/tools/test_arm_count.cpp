// The ARM counter's reading of qemu-arm's log: the words each store
// instruction writes, read from its disassembly, and the instructions and
// stores of the blocks run, on a small log of known blocks.
#include "bench/arm_count.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>

namespace {

// Lines as qemu 7.2 disassembles them: ARM code as one word, Thumb code as
// halfwords.
TEST(ArmCount, WordsEachInstructionStores)
{
    const struct {
        const char* line;
        uint32_t words;
    } cases[] = {
        {"0x0001045c:  e52d2004  str      r2, [sp, #-4]!", 1},
        {"0x00010460:  e5c32000  strb     r2, [r3]", 1},
        {"0x00010464:  e1c320b0  strh     r2, [r3]", 1},
        {"0x00010468:  15832000  strne    r2, [r3]", 1},
        {"0x0001046c:  24c32001  strbhs   r2, [r3], #1", 1},
        {"0x00010470:  e1c320f0  strd     r2, r3, [r3]", 2},
        {"0x00010474:  e92d4ff0  push     {r4, r5, r6, r7, r8, sb, sl, fp, lr}", 9},
        {"0x00010478:  e8a0500c  stm      r0!, {r2, r3, ip, lr}", 4},
        {"0x0001047c:  29a0000c  stmibhs  r0!, {r2, r3}", 2},
        {"0x00010480:  e92d0010  stmdb    sp!, {r4}", 1},
        {"0x00010484:  ed2d8b08  vpush    {d8, d9, d10, d11}", 4},
        {"0x00010488:  ecac8b08  vstmia   ip!, {d8-d11}", 4},
        {"0x00010002:  b510      push     {r4, lr}", 2},
        {"0x00010004:  f8c3 2000  str.w    r2, [r3]", 1},
        // loads, and what only looks like a store
        {"0x0001048c:  e5932000  ldr      r2, [r3]", 0},
        {"0x00010490:  e8bd8ff0  pop      {r4, r5, r6, r7, r8, sb, sl, fp, pc}", 0},
        {"0x00010494:  e8930006  ldm      r3, {r1, r2}", 0},
        {"0x00010498:  ed831e00  stc      p14, c1, [r3]", 0},
        {"0x0001049c:  eb000087  bl       #0x106a4", 0},
        {"0x000104a0:  e0800001  add      r0, r0, r1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stored_words(c.line), c.words) << c.line;
}

// Three blocks: a fill loop run three times, a call that stores a frame
// and is translated twice (qemu drops and remakes a block: the second
// translation counts from then on), a block of no store.
const char LOG[] = "----------------\n"
                   "IN: fill\n"
                   "0x00010000:  e8a0500c  stm      r0!, {r2, r3, ip, lr}\n"
                   "0x00010004:  e2511010  subs     r1, r1, #0x10\n"
                   "0x00010008:  1afffffc  bne      #0x10000\n"
                   "\n"
                   "Trace 0: 0x7f0000000100 [00000400/00010000/00000000/00000000] \n"
                   "Trace 0: 0x7f0000000100 [00000400/00010000/00000000/00000000] \n"
                   "----------------\n"
                   "IN: call\n"
                   "0x00010100:  e92d4010  push     {r4, lr}\n"
                   "0x00010104:  e1c320b0  strh     r2, [r3]\n"
                   "0x00010108:  ebffffbc  bl       #0x10000\n"
                   "\n"
                   "Trace 0: 0x7f0000000200 [00000400/00010100/00000000/00000000] \n"
                   "Trace 0: 0x7f0000000100 [00000400/00010000/00000000/00000000] \n"
                   "----------------\n"
                   "IN: call\n"
                   "0x00010100:  e1c320f0  strd     r2, r3, [r3]\n"
                   "0x00010104:  e12fff1e  bx       lr\n"
                   "\n"
                   "Trace 0: 0x7f0000000300 [00000400/00010100/00000000/00000000] \n"
                   "----------------\n"
                   "IN: load\n"
                   "0x00010200:  e5932000  ldr      r2, [r3]\n"
                   "\n"
                   "Trace 0: 0x7f0000000400 [00000400/00010200/00000000/00000000] \n";

struct totals {
    uint64_t runs = 0, instructions = 0, stores = 0;
    bool operator==(const totals&) const = default;
};

std::ostream& operator<<(std::ostream& out, const totals& t)
{
    return out << t.runs << " runs, " << t.instructions << " instructions, " << t.stores
               << " stores";
}

std::map<uint32_t, totals> read_log(const std::string& log, bool* whole)
{
    std::map<uint32_t, totals> by_block;
    FILE* in = fmemopen(const_cast<char*>(log.data()), log.size(), "r");
    EXPECT_NE(in, nullptr);
    if (!in)
        return by_block;
    *whole = read_block_runs(in, [&](uint32_t address, const arm_block& block) {
        totals& t = by_block[address];
        t.runs++;
        t.instructions += block.instructions;
        t.stores += block.stores;
    });
    fclose(in);
    return by_block;
}

TEST(ArmCount, BlocksRunWithTheirStores)
{
    bool whole = false;
    const auto by_block = read_log(LOG, &whole);
    EXPECT_TRUE(whole);
    const std::map<uint32_t, totals> expected = {
        {0x10000, {3, 9, 12}},  // three runs of 3 instructions storing 4 words
        {0x10100, {2, 5, 5}},   // push 2 and strh 1, then strd 2
        {0x10200, {1, 1, 0}},
    };
    EXPECT_EQ(by_block, expected);
}

// A run of a block the log never listed makes the count short: not whole.
TEST(ArmCount, ABlockNeverListedIsNotWhole)
{
    bool whole = true;
    const auto by_block = read_log(
        std::string(LOG) + "Trace 0: 0x7f0000000500 [00000400/00010300/00000000/00000000] \n",
        &whole);
    EXPECT_FALSE(whole);
    EXPECT_EQ(by_block.count(0x10300), 0u);
    EXPECT_EQ(by_block.at(0x10000).runs, 3u);
}

}  // namespace
