// How the PC tools give up: one line on stderr that starts with the tool's
// name (its control bytes shown as \xHH, whatever a file name holds),
// every temporary file of the run removed, exit status 1. A run ended by
// SIGHUP, SIGINT, SIGPIPE, SIGQUIT or SIGTERM removes them too.
#pragma once

#include <csignal>
#include <string>

[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For a fuzz target, which must not end: what fail does after its message
// instead of ending the run (it must not return; a throw does).
void set_fail_action(void (*action)());

// While a file is mapped, a fault in reading it (SIGBUS: the file was cut
// short while the run read it) ends the run as fail does, with this line,
// until stop_failing_on_bus_error.
void fail_on_bus_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void stop_failing_on_bus_error();

// The same line without giving up, for what the user should know.
void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A file that fail and the ending signals remove, until keep_file says it
// has been renamed into place. The first one sets the signals' handler.
void remove_on_failure(const std::string& path);
void keep_file(const std::string& path);

// The usage: for --help on standard output with status 0; after a bad
// option (getopt_long's '?' or ':', c) on stderr, after a line that names
// the option, with status 1; for a run without arguments on stderr alone,
// with status 1.
[[noreturn]] void show_usage(const char* usage);
[[noreturn]] void bad_option(int c, char** argv, const char* usage);
[[noreturn]] void no_arguments(const char* usage);

// For --version: the tool's name and the reader's version, with status 0.
[[noreturn]] void show_version();

// While one lives, the ending signals wait: a run is never ended half way
// through what it does.
struct signals_held {
    sigset_t saved;
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
};
