// Starting a child process: the one way the tests and the benchmarks do it.
// A child is a program (a path, or a name looked up in PATH) or a function
// of this process, with its working folder, environment, standard streams,
// descriptors, limits and user chosen. A failure to start is a broken
// environment: harness_fail.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

struct launch_options {
    std::string start_dir = {};          // the working folder; empty: this one's
    std::vector<std::string> args = {};  // argv[1] on
    std::vector<std::pair<std::string, std::string>> env = {};  // set, or unset when empty
    bool as_nobody = false;  // drop root (only when root): root reads every folder and /dev/mem
    std::string argv0 = {};  // argv[0] when not the program's name
    std::vector<int> inherit = {};  // descriptors the child keeps (all others close on exec)
    // Standard input, output and error: a path opened for the child
    // (output truncated or made), or empty to keep this process's. Output
    // and error go nowhere unless asked: a child that outlives its test
    // must not hold the test's output open.
    std::string in = {}, out = "/dev/null", err = "/dev/null";
    int* out_pipe = nullptr;  // where given, output into a pipe whose read end lands here
    int* err_pipe = nullptr;  // the same for error
    int err_fd = -1;  // where given, this descriptor of the caller's is the child's error stream
    std::vector<int> closed = {};  // standard streams the child starts without, as after 2>&-
    rlim_t file_size = RLIM_INFINITY, address_space = RLIM_INFINITY;
    // launch returns once the program runs; false returns at once, for a
    // stream whose opening waits for the caller (a FIFO it writes later)
    bool wait_for_exec = true;
};

// Starts program and returns once it has been executed (unless asked not
// to wait), so that what the caller measures from then on is the program,
// not a copy of this process. A program that cannot be executed exits with
// 127.
pid_t launch(const std::string& program, const launch_options& o);

// Runs body in a child process with the same options (args and argv0 are
// not used); body's result is the child's exit status.
pid_t launch_function(const std::function<int()>& body, const launch_options& o = {});

// The exit status (128 + signal when a signal ended it), or -1 while it is
// still running after timeout. The child is reaped once it has ended.
int wait_exit(pid_t child, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Waits for the child for as long as it takes; its peak resident memory in
// KiB in *peak_kib, where given.
int wait_to_end(pid_t child, long* peak_kib = nullptr);

// Drops root for nobody (65534): groups, group, then user, each while the
// rights it needs are still held. False when a step failed.
bool become_nobody();
