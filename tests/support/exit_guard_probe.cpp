// Tests that end the process in the middle, as a test of the reader can
// when it reaches one of the reader's quiet exit(0) paths. Not a test of
// its own: test_exit_guard.cpp runs it and expects each test to fail.
#include "documents/document.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Probe, FailsThenEndsQuietly)
{
    EXPECT_EQ(1, 2);
    start_video();
    open_document("/nonexistent/missing.txt");
}

TEST(Probe, PassesThenEndsQuietly)
{
    EXPECT_EQ(1, 1);
    exit(0);
}

TEST(Probe, Passes) { EXPECT_EQ(2, 2); }

}  // namespace
