// A tool run as a child process the way hostile cases need it: standard
// input and output from any path (a FIFO, /dev/full, /dev/zero), limits on
// file size and address space, closed or given streams, its peak memory,
// and a run that can be signalled once it has started.
#pragma once

#include "support/test_support.h"

#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct child_options {
    std::string in = "/dev/null";
    std::string out;  // standard output's path; empty: dir's file "stdout", read back
    rlim_t file_size = RLIM_INFINITY;
    rlim_t address_space = RLIM_INFINITY;
    std::vector<int> closed;  // standard streams it starts without (2>&-)
    int err_fd = -1;          // a descriptor of this process's as its stderr; -1: dir's "stderr"
};

struct child_result {
    int status = -1;  // the exit status; -1 when a signal ended it
    int signal = 0;   // the signal that ended it
    std::string out, err;
    long peak_kib = 0;  // its largest resident size
};

pid_t start_child(const char* program, const temp_dir& dir, const std::vector<std::string>& args,
                  const child_options& options = {});
child_result wait_child(pid_t child, const temp_dir& dir, const child_options& options = {});

inline child_result run_child(const char* program, const temp_dir& dir,
                              const std::vector<std::string>& args,
                              const child_options& options = {})
{
    return wait_child(start_child(program, dir, args, options), dir, options);
}

// Runs program as run_child does, and changes the file at path (change
// does it) at a moment of the child's own: once it has mapped the
// descriptor it opened path on, when it first reads that descriptor, or
// when it closes it. The child is traced until then and let go; *changed
// says whether the moment came.
enum class moment { mapped, first_read, close };
child_result run_child_changing(const char* program, const temp_dir& dir,
                                const std::vector<std::string>& args, const std::string& path,
                                moment when, const std::function<void()>& change, bool* changed,
                                const child_options& options = {});

// Waits until a file whose name starts with prefix appears in folder, for
// at most a minute; its name, or "" at the deadline.
std::string wait_for_file(const std::string& folder, const std::string& prefix);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder);
