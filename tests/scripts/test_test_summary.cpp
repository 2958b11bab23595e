// scripts/test's account of itself, run on a copy of it whose stages' own
// commands (cmake, ctest, the fuzzers, the ARM step) are stand-ins that say
// what the real ones say: each stage announced as "stage K of N", and at
// the end one summary line for every stage, the tests of each build, the
// fuzzers' runs and the ARM and card tests, with its time; a failing stage
// says so and names its log, and the ones after it are not run.
#include "harness/launch.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace {

void write_program(const std::string& path, const std::string& body)
{
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// A checkout of scripts/test alone, its stages' commands stand-ins; a
// ctest run in build/test-FAILING reports two failures of 40.
struct stand_in_tree {
    temp_dir dir;
    explicit stand_in_tree(const std::string& failing)
    {
        for (const char* folder : {"/scripts", "/bin"})
            mkdir((dir.path + folder).c_str(), 0755);
        write_file(dir / "scripts/test", read_file(SCRIPTS_DIR "/test"));
        chmod((dir / "scripts/test").c_str(), 0755);
        write_program(dir / "scripts/install-deps", "exit 0\n");
        write_program(dir / "scripts/format", "exit 0\n");
        write_program(dir / "scripts/fuzz", "echo 'fuzz: 7 targets, 1234567 runs'\n");
        write_program(dir / "scripts/test-arm",
                      "echo '100% tests passed, 0 tests failed out of 300'\n"
                      "echo '100% tests passed, 0 tests failed out of 12'\n");
        // configuring makes the build folder, as cmake does
        write_program(dir / "bin/cmake", "while [ $# -gt 0 ]; do\n"
                                         "    [ \"$1\" = -B ] && mkdir -p \"$2\"\n"
                                         "    shift\n"
                                         "done\n"
                                         "echo \"[100%] Built target reader\"\n");
        write_program(dir / "bin/ctest",
                      "if [ \"$(basename \"$PWD\")\" = test-" + failing +
                          " ]; then\n"
                          "    echo '95% tests passed, 2 tests failed out of 40'; exit 8\n"
                          "fi\n"
                          "echo '100% tests passed, 0 tests failed out of 40'\n");
    }

    std::pair<int, std::vector<std::string>> run()
    {
        const std::string out = dir / "out";
        const int status = wait_exit(
            launch(dir / "scripts/test",
                   {.env = {{"PATH", dir / "bin" + ":" + getenv("PATH")}}, .out = out, .err = out}),
            std::chrono::seconds(60));
        std::vector<std::string> lines;
        std::istringstream in(read_file(out));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return {status, lines};
    }
};

// The lines that match pattern, in order.
std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& pattern)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (std::regex_search(line, std::regex(pattern)))
            found.push_back(line);
    return found;
}

TEST(TestRun, EveryStageIsCountedAndSummedUp)
{
    stand_in_tree tree("none");
    const auto [status, lines] = tree.run();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(matching(lines, "^== stage [0-9] of 7: "),
              (std::vector<std::string>{
                  "== stage 1 of 7: formatting", "== stage 2 of 7: plain build",
                  "== stage 3 of 7: sanitize build", "== stage 4 of 7: fortify build",
                  "== stage 5 of 7: packing, installing", "== stage 6 of 7: fuzzers",
                  "== stage 7 of 7: ARM and card"}));
    const auto summary = matching(lines, "^stage [0-9] of 7 ");
    ASSERT_EQ(summary.size(), 7u);
    const char* const expected[] = {
        "formatting +every source formatted",
        "plain build +40 tests, 0 failed",
        "sanitize build +40 tests, 0 failed",
        "fortify build +40 tests, 0 failed",
        "packing, installing +reader.zip packed, the folder installed",
        "fuzzers +7 targets, 1234567 runs",
        "ARM and card +ARM: 300 tests, 0 failed; card: 12 tests, 0 failed",
    };
    for (size_t k = 0; k < 7; k++)
        EXPECT_TRUE(
            std::regex_search(summary[k], std::regex("^stage " + std::to_string(k + 1) + " of 7  " +
                                                     expected[k] + ".* [0-9]+ s$")))
            << summary[k];
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("all 7 stages passed in [0-9]+ min")))
        << lines.back();
    EXPECT_NE(read_file(tree.dir / "build/test-logs/stage-3.log").find("out of 40"),
              std::string::npos);
}

TEST(TestRun, AFailingStageIsNamedAndTheRestAreNotRun)
{
    stand_in_tree tree("sanitize");
    const auto [status, lines] = tree.run();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(matching(lines, "^== stage [0-9] of 7: ").size(), 3u);
    const auto summary = matching(lines, "^stage [0-9] of 7 ");
    ASSERT_EQ(summary.size(), 7u);
    EXPECT_TRUE(std::regex_search(summary[1], std::regex("plain build +40 tests, 0 failed")))
        << summary[1];
    EXPECT_TRUE(std::regex_search(
        summary[2], std::regex("sanitize build +FAILED \\(40 tests, 2 failed\\), its output in "
                               "build/test-logs/stage-3.log")))
        << summary[2];
    for (size_t k = 3; k < 7; k++)
        EXPECT_TRUE(std::regex_search(summary[k], std::regex(" not run$"))) << summary[k];
    EXPECT_TRUE(matching(lines, "stages passed").empty());
}

}  // namespace
