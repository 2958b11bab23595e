// The temporary files of one run, so that no failure leaves a partial one.
#include "fail.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {
std::vector<std::string> temporary_files;
}

void fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("reader-text: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    for (const std::string& path : temporary_files)
        unlink(path.c_str());
    exit(1);
}

void remove_on_failure(const std::string& path) { temporary_files.push_back(path); }

void keep_file(const std::string& path)
{
    std::erase(temporary_files, path);
}
