// What the tests, the fuzz targets and the benchmarks all need, without
// GoogleTest: a text put in place as the reader's own, whole files read and
// written, SDL started headless, and what /proc tells of a child process.
// A failure here is a broken environment, not a finding: it says what
// failed on stderr and aborts.
#pragma once

#include <string>
#include <sys/types.h>

// Installs bytes as text_buffer (heap, NUL after them) and text_length.
void set_text(const std::string& bytes);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Starts SDL on the dummy driver, once per process, with the page shown at
// scale 1, and sets reader.screen to the page.
void start_dummy_video();

// A running process's peak resident memory (VmHWM) in MiB, and the CPU
// time it has used (user and system, in clock ticks); -1 once it is gone.
double peak_memory_mib(pid_t pid);
long cpu_ticks(pid_t pid);

[[noreturn]] void harness_fail(const std::string& what);
