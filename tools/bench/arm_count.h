// Instructions run by a program built for the handheld's ARM, counted under
// qemu-arm: qemu logs every block of code it translates (so its length)
// and every run of a block, and the count is the sum of the lengths of the
// blocks run. The log takes a line per block run, so keep the work small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "0x<address>+0x<size>" of a function (by its demangled name, such as
// "break_lines()") in an ARM binary linked at a fixed address, or "".
std::string arm_symbol_range(const std::string& binary, const std::string& function);

// The instructions that program (an ARM binary and its arguments) runs
// inside range, or everywhere when range is empty; libs are the library
// folders for its loader. -1 when qemu did not start or the program did
// not end with status 0.
int64_t arm_instructions(const std::vector<std::string>& program, const std::string& range,
                         const std::string& libs);
