// A test during which the process exits fails, however it exits, as ctest
// sees it: the probe's tests run one by one, as gtest_discover_tests runs
// them.
#include "support/process_support.h"

#include <gtest/gtest.h>

namespace {

TEST(ExitGuard, AnExitDuringATestFailsIt)
{
    const std::pair<const char*, int> cases[] = {
        {"Probe.FailsThenEndsQuietly", 1},
        {"Probe.PassesThenEndsQuietly", 1},
        {"Probe.Passes", 0},  // the guard leaves a test that ends as tests do alone
    };
    temp_dir dir;
    for (auto [test, status] : cases) {
        const std::vector<std::string> args = {"--gtest_filter=" + std::string(test),
                                               "--gtest_also_run_disabled_tests"};
        EXPECT_EQ(
            run_to_end(EXIT_GUARD_PROBE, {dir.path, args, {{"SDL_VIDEODRIVER", "dummy"}}, false}),
            status)
            << test;
    }
}

}  // namespace
