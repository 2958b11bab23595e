// A gap's share of the spare pixels, by reciprocal, against the division
// it stands for: every 16-bit spare over every count of gaps.
#include "display/gap_share.h"

#include <gtest/gtest.h>

namespace {

TEST(GapShare, IsTheQuotientForEverySpareAndCount)
{
    uint32_t wrong = 0;
    for (uint32_t gaps = 1; gaps < 256; gaps++)
        for (uint32_t spare = 0; spare < 65536; spare++)
            if (gap_share(uint16_t(spare), uint8_t(gaps)) != spare / gaps && wrong++ == 0)
                ADD_FAILURE() << spare << " / " << gaps;
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
