// Running the built reader as a child process: a program folder of its
// own, and the runs the tests make of it, through the harness's launcher
// (harness/launch.h) and its register file (harness/register_file.h).
#pragma once

#include "harness/launch.h"
#include "harness/register_file.h"
#include "support/test_support.h"

#include <string>
#include <utility>
#include <vector>

// A copy of the program: the binary, and whatever the test puts beside it.
struct program_folder {
    temp_dir dir;
    std::string binary = dir / "reader";
    program_folder();
};

// The first of paths that the user a run would be (nobody, or this user) may
// not reach, each with access(2)'s mode (R_OK, X_OK...); empty when all can
// be. A run as nobody needs every folder on the way enterable by nobody.
std::string unreachable(const std::vector<std::pair<std::string, int>>& paths, bool as_nobody);

// Starts, waits, and kills the child if it outlives the timeout.
int run_to_end(const std::string& binary, const launch_options& o);

// What a shell command writes to its standard output.
std::string command_output(const std::string& command);
