// The temporary files of one run, so that no failure and no ending signal
// leaves a partial one. The handler reads the list, which changes only
// while the signals are held.
#include "common/fail.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> temporary_files;
void (*fail_action)() = nullptr;
// SIGPIPE among them: a warning written to a standard error whose reader
// has gone ends the run as the shell's pipe means it to, and nothing stays
constexpr int ENDING_SIGNALS[] = {SIGHUP, SIGINT, SIGPIPE, SIGQUIT, SIGTERM};

void remove_temporary_files()
{
    for (const std::string& path : temporary_files)
        unlink(path.c_str());
}

void on_ending_signal(int signal_number)
{
    remove_temporary_files();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// A signal that the run was started ignoring (nohup's SIGHUP) stays ignored.
void catch_ending_signals()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    for (int s : ENDING_SIGNALS) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            signal(s, on_ending_signal);
    }
}

// The message as one line that drives no terminal, whatever a file name
// holds: each control byte is shown as \xHH, and so is a C1 control in
// its UTF-8 form (a terminal may take U+009B for CSI).
std::string message_line(const char* format, va_list args)
{
    char line[2048];
    vsnprintf(line, sizeof line, format, args);
    std::string shown = std::string(program_invocation_short_name) + ": ";
    for (const char* c = line; *c; c++) {
        const auto byte = uint8_t(*c);
        const bool c1 = byte == 0xC2 && uint8_t(c[1]) >= 0x80 && uint8_t(c[1]) < 0xA0;
        if (byte >= 0x20 && byte != 0x7F && !c1) {
            shown += *c;
            continue;
        }
        for (int k = 0; k <= int(c1); k++) {
            char code[5];
            snprintf(code, sizeof code, "\\x%02X", unsigned(uint8_t(c[k])));
            shown += code;
        }
        c += c1;
    }
    return shown + "\n";
}

void say(const char* format, va_list args) { fputs(message_line(format, args).c_str(), stderr); }

// The line a fault in a mapped file ends the run with, made beforehand: a
// handler can format nothing.
char bus_error_line[4096];
size_t bus_error_length = 0;

void on_bus_error(int)
{
    if (write(2, bus_error_line, bus_error_length) < 0) {
        // nothing more can be said
    }
    remove_temporary_files();
    _exit(1);
}

}  // namespace

signals_held::signals_held()
{
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : ENDING_SIGNALS)
        sigaddset(&ending, s);
    sigprocmask(SIG_BLOCK, &ending, &saved);
}

signals_held::~signals_held() { sigprocmask(SIG_SETMASK, &saved, nullptr); }

void fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    say(format, args);
    va_end(args);
    {
        signals_held held;
        remove_temporary_files();
        temporary_files.clear();
    }
    if (fail_action)
        fail_action();
    exit(1);
}

void set_fail_action(void (*action)()) { fail_action = action; }

void fail_on_bus_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string line = message_line(format, args);
    va_end(args);
    bus_error_length = std::min(line.size(), sizeof bus_error_line);
    memcpy(bus_error_line, line.data(), bus_error_length);
    signal(SIGBUS, on_bus_error);
}

void stop_failing_on_bus_error() { signal(SIGBUS, SIG_DFL); }

void warn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    say(format, args);
    va_end(args);
}

void remove_on_failure(const std::string& path)
{
    catch_ending_signals();
    signals_held held;
    temporary_files.push_back(path);
}

void keep_file(const std::string& path)
{
    signals_held held;
    std::erase(temporary_files, path);
}

void show_usage(const char* usage)
{
    fputs(usage, stdout);
    if (fflush(stdout) != 0 || ferror(stdout))
        fail("cannot write the standard output: %s", strerror(errno));
    exit(0);
}

void bad_option(int c, char** argv, const char* usage)
{
    std::string option = optopt ? std::string("-") + char(optopt) : std::string(argv[optind - 1]);
    if (optopt && c == ':')  // a long option's name, when it was one
        if (const char* given = argv[optind - 1]; given[0] == '-' && given[1] == '-')
            option = given;
    if (c == ':')
        fprintf(stderr, "%s: %s needs a value\n%s", program_invocation_short_name, option.c_str(),
                usage);
    else
        fprintf(stderr, "%s: no such option as %s\n%s", program_invocation_short_name,
                option.c_str(), usage);
    exit(1);
}

void no_arguments(const char* usage)
{
    fputs(usage, stderr);
    exit(1);
}

void show_version()
{
    printf("%s %s\n", program_invocation_short_name, READER_VERSION);
    if (fflush(stdout) != 0 || ferror(stdout))
        fail("cannot write the standard output: %s", strerror(errno));
    exit(0);
}
