// Every script in scripts/ answers -h and --help with its usage and status
// 0, and an option it does not know with the same usage on stderr and
// status 1, before it does any work: run with the commands that do work
// (cmake, apt-get, dpkg-query...) first in PATH as traps that say they were
// called, none may be. The usage opens with the command line the script's
// header gives.
#include "harness/launch.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// What a script's header comment gives as its command line: the first line
// "#   scripts/NAME ...", without the "#   ".
std::string header_command(const std::string& path)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line) && line.rfind("#", 0) == 0;)
        if (line.rfind("#   scripts/", 0) == 0)
            return line.substr(4);
    return "";
}

struct run_result {
    int status;
    std::string out, err;
};

run_result run(const std::string& script, const std::string& arg, const temp_dir& dir,
               const std::string& traps)
{
    const std::string out = dir / "out", err = dir / "err";
    const int status = wait_exit(
        launch(script, {.start_dir = dir.path,
                        .args = {arg},
                        .env = {{"PATH", traps + ":" + getenv("PATH")}, {"TRAPPED", dir / "ran"}},
                        .out = out,
                        .err = err}),
        std::chrono::seconds(20));
    return {status, read_file(out), read_file(err)};
}

TEST(Scripts, EveryScriptAnswersHelpBeforeDoingAnyWork)
{
    temp_dir dir;
    const std::string traps = dir / "traps";
    mkdir(traps.c_str(), 0755);
    for (const char* command :
         {"cmake", "ctest", "make", "apt-get", "apt-cache", "sudo", "dpkg", "dpkg-query",
          "dpkg-source", "clang-format-14", "xvfb-run", "git", "patch", "tar"}) {
        const std::string trap = traps + "/" + command;
        write_file(trap, std::string("#!/bin/sh\necho ") + command + " >>\"$TRAPPED\"\nexit 1\n");
        chmod(trap.c_str(), 0755);
    }
    std::vector<std::string> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(SCRIPTS_DIR))
        scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    ASSERT_GE(scripts.size(), 12u);
    for (const std::string& script : scripts) {
        const std::string name = script.substr(script.rfind('/') + 1);
        const std::string command = header_command(script);
        write_file(dir / "ran", "");
        EXPECT_EQ(command.rfind("scripts/" + name, 0), 0u) << name << ": no usage in its header";
        const run_result help = run(script, "--help", dir, traps);
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_EQ(help.out.substr(0, help.out.find('\n')), "usage: " + command) << name;
        EXPECT_EQ(help.err, "") << name;
        const run_result h = run(script, "-h", dir, traps);
        EXPECT_EQ(h.status, 0) << name;
        EXPECT_EQ(h.out, help.out) << name;
        const run_result bad = run(script, "--no-such-option", dir, traps);
        EXPECT_EQ(bad.status, 1) << name;
        EXPECT_EQ(bad.out, "") << name;
        EXPECT_EQ(bad.err, help.out) << name;
        EXPECT_EQ(read_file(dir / "ran"), "") << name << " did work first";
    }
}

}  // namespace
