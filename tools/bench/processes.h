// Other programs run by the benchmarks: a peer such as fold as a whole
// process, and the reader itself until it waits idle for input. Each says
// when it failed, so that a failure never reads as a figure.
#pragma once

#include <string>
#include <vector>

// Runs args[0] (found in PATH) with stdout to out and stderr to
// /dev/null; true when it exited with status 0.
bool run_quietly(const std::vector<std::string>& args, const std::string& out = "/dev/null");

// Starts args[0] (found in PATH) with its stdout and stderr into pipes
// whose read ends go to *out and *err, or to /dev/null where these are
// null, as nobody when asked and root: the pid. A program that cannot be
// started exits with 127.
int spawn_with_pipes(const std::vector<std::string>& args, int* out, int* err,
                     bool as_nobody = false);

// True when the child pid exited with status 0; reaps it.
bool exited_cleanly(int pid);

// The peak resident memory, in MiB, of the reader showing file, from its
// start until it waits idle for input (clock slow, no more CPU time); -1
// when it ended by itself or never came to rest within a minute.
double reader_peak_mib(const std::string& reader, const std::string& file,
                       const std::string& work_dir);

// Runs args[0] as run_quietly does, under GNU time: the peak resident
// memory of its whole run in MiB, or -1 when it did not exit with 0.
// out must be a file beside which time can write its report.
double run_peak_mib(const std::vector<std::string>& args, const std::string& out);
