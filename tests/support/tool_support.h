// Running a PC-side tool (reader-font, reader-text) as a child process:
// its exit status and what it printed.
#pragma once

#include "support/test_support.h"

#include <string>
#include <vector>

struct tool_result {
    int status;  // the exit status; -1 when it did not exit (a signal)
    std::string out, err;
};

// Runs program with args in dir's files "stdout" and "stderr"; standard
// input from input_path, or /dev/null.
tool_result run_tool(const char* program, const temp_dir& dir, const std::vector<std::string>& args,
                     const std::string& input_path = "/dev/null");
