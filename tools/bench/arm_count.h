// Instructions run by a program built for the handheld's ARM, counted under
// qemu-arm: qemu logs every block of code it translates (so its length and
// its disassembly) and every run of a block, and the count is the sum of
// the lengths of the blocks run; the stores likewise, from the disassembly.
// The log takes a line per block run, so keep the work small.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// "0x<address>+0x<size>" of a function (by its demangled name, such as
// "break_lines()") in an ARM binary linked at a fixed address, or "".
std::string arm_symbol_range(const std::string& binary, const std::string& function);

// qemu's arguments that log the blocks it translates and runs, to stderr.
std::vector<std::string> arm_block_log_options();

// The words one instruction of the log ("0x<address>:  <code>  <mnemonic>
// <operands>") stores: str, strb, strh and their kin 1, strd 2, stm, push
// and the vector stores 1 a register listed, any other instruction 0. The
// log cannot tell a conditional store that stores from one that does not:
// each counts.
uint32_t stored_words(const char* instruction);

// A translated block: its instructions, and the words its stores write.
struct arm_block {
    uint32_t instructions = 0;
    uint32_t stores = 0;
};

// Reads a log of arm_block_log_options to its end, calling ran(address,
// block) for each block run. False when a block ran that the log never
// listed: the count would then be short.
bool read_block_runs(FILE* log, const std::function<void(uint32_t, const arm_block&)>& ran);

// The instructions that program (an ARM binary and its arguments) runs
// inside range, or everywhere when range is empty; libs are the library
// folders for its loader. -1 when qemu did not start, the log was not
// whole, or the program did not end with status 0.
int64_t arm_instructions(const std::vector<std::string>& program, const std::string& range,
                         const std::string& libs);
