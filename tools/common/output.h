// Where a tool's output goes: standard output for "-" and /dev/stdout;
// anything else must be a regular file or a name not yet taken. It is
// written beside its target under a temporary name and renamed into place
// once complete, so that a failure leaves no partial file and an old one as
// it was; a replaced file keeps its permissions.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct output {
    int fd = 1;
    std::string target;     // as the user named it; empty for standard output
    std::string temporary;  // empty for standard output
};

// Fails on a target that is a device node, a FIFO, a socket, a directory
// or a symbolic link: a rename would replace it with a regular file.
output open_output(const std::string& target);

void put(output& out, std::string_view bytes);

// The name put and the messages use: the target, or "the standard output".
const char* output_name(const output& out);

// Closes each output and renames it into place: all of them, or, when one
// cannot be, none (those already in place are put back as they were).
void commit_outputs(std::vector<output>& outs);
