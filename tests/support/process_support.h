// Running the built reader as a child process: a program folder of its
// own, start and wait, and a register file the test can watch.
#pragma once

#include "support/test_support.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// A copy of the program: the binary, and whatever the test puts beside it.
struct program_folder {
    temp_dir dir;
    std::string binary = dir / "reader";
    program_folder();
};

struct launch_options {
    std::string start_dir;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;  // set, or unset when empty
    bool as_nobody;          // drop root: root reads every directory and opens /dev/mem
    std::string argv0 = {};  // argv[0] when not the binary's path
    std::vector<int> inherit = {};  // descriptors the program keeps (all others close on exec)
};

pid_t launch(const std::string& binary, const launch_options& o);

// The first of paths that the user a run would be (nobody, or this user) may
// not reach, each with access(2)'s mode (R_OK, X_OK...); empty when all can
// be. A run as nobody needs every folder on the way enterable by nobody.
std::string unreachable(const std::vector<std::pair<std::string, int>>& paths, bool as_nobody);

// The exit status (128 + signal when killed), or -1 while still running
// after timeout.
int wait_exit(pid_t child, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Waits until the reader child shows its text and waits for input: the
// clock register reads 50 MHz and the child's CPU time stands still over
// three looks 100 ms apart; look runs at each. False when it ended (its
// status in *ended, where given) or never came to rest within patience.
bool wait_until_idle(pid_t child, const volatile uint16_t* regs16, int* ended = nullptr,
                     const std::function<void()>& look = nullptr,
                     std::chrono::milliseconds patience = std::chrono::seconds(60));

// Starts, waits, and kills the child if it outlives the timeout.
int run_to_end(const std::string& binary, const launch_options& o);

// What a shell command writes to its standard output.
std::string command_output(const std::string& command);

// A 64 KiB register file, mapped for the test to look at.
struct register_file {
    std::string path;
    volatile uint16_t* regs16;
    volatile uint32_t* regs32;
    explicit register_file(const std::string& p);
    ~register_file();
};
