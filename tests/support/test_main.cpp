// The main of every test program: gtest's, with an exit guard. A test that
// reaches one of the reader's quiet exit(0) paths ends before gtest has
// counted its assertions, and ends with status 0: ctest would pass it even
// after a failed assertion. So any exit of the process that runs a test
// fails that test. A death test's child is another process, or knows it is
// one, and may exit as it likes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

pid_t test_process;  // the process running a test, 0 between tests

struct exit_guard : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { test_process = getpid(); }
    void OnTestEnd(const ::testing::TestInfo&) override { test_process = 0; }
};

void fail_exit_during_test()
{
    if (test_process != getpid() || ::testing::internal::InDeathTestChild())
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "FAILED: the process exited during test %s.%s\n",
            test ? test->test_suite_name() : "?", test ? test->name() : "?");
    _exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new exit_guard);
    if (atexit(fail_exit_during_test) != 0)
        return 1;
    return RUN_ALL_TESTS();
}
