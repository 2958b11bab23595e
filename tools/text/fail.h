// How reader-text gives up: a message on stderr, every temporary file it
// has made removed, exit status 1.
#pragma once

#include <string>

[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A file that fail removes, until it is renamed into place.
void remove_on_failure(const std::string& path);
void keep_file(const std::string& path);
