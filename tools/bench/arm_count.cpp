#include "bench/arm_count.h"

#include "bench/processes.h"
#include "harness/harness.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

std::string arm_symbol_range(const std::string& binary, const std::string& function)
{
    char name[] = "/tmp/reader-nm-XXXXXX";
    const int fd = mkstemp(name);
    if (fd == -1)
        return "";
    close(fd);
    std::string range;
    if (run_quietly({"arm-linux-gnueabi-nm", "-C", "-S", binary}, name)) {
        // address, size, type, then the demangled name, which may hold spaces
        std::istringstream listing(read_file(name));
        for (std::string line; std::getline(listing, line);) {
            std::istringstream fields(line);
            std::string address, size, type, rest;
            if (fields >> address >> size >> type && std::getline(fields >> std::ws, rest) &&
                rest == function)
                range = "0x" + address + "+0x" + size;
        }
    }
    unlink(name);
    return range;
}

// The log opens stderr again by name: on qemu's own descriptor 2 the
// reader's silencing of its font decoders (a dup2 over descriptor 2) would
// take the log with it.
std::vector<std::string> arm_block_log_options()
{
    return {"-d", "in_asm,exec,nochain", "-D", "/dev/stderr"};
}

namespace {

// A word of the instruction's code as qemu prints it: 8 hex digits for an
// ARM instruction, 4 for each half of a Thumb one. No mnemonic of a store
// is made of hex digits.
bool is_code(std::string_view token)
{
    if (token.size() != 4 && token.size() != 8)
        return false;
    for (const char c : token)
        if (!isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The number in a register's name, "r4" or "d15"
unsigned register_number(const char* from, const char* to)
{
    while (from < to && !isdigit(static_cast<unsigned char>(*from)))
        from++;
    return from < to ? unsigned(strtoul(from, nullptr, 10)) : 0;
}

// The registers in the list of operands "{r4, r5, lr}"; a range such as
// "d8-d11" counts each of its registers.
uint32_t registers_listed(const char* operands)
{
    const char* open = strchr(operands, '{');
    const char* close = open ? strchr(open, '}') : nullptr;
    if (!close)
        return 0;
    uint32_t n = 0;
    for (const char* item = open + 1; item < close;) {
        const char* end = item;
        while (end < close && *end != ',')
            end++;
        const char* dash = item;
        while (dash < end && *dash != '-')
            dash++;
        if (dash < end)
            n += register_number(dash + 1, end) - register_number(item, dash) + 1;
        else if (item + strspn(item, " ") < end)
            n++;
        item = end + 1;
    }
    return n;
}

std::string_view token_at(const char* p) { return {p, strcspn(p, " \t\r\n")}; }

}  // namespace

uint32_t stored_words(const char* instruction)
{
    const char* p = strchr(instruction, ':');
    if (!p)
        return 0;
    p++;
    std::string_view mnemonic;
    for (;;) {
        p += strspn(p, " \t");
        mnemonic = token_at(p);
        p += mnemonic.size();
        if (!is_code(mnemonic))
            break;
    }
    if (mnemonic.starts_with("strd") || mnemonic.starts_with("strexd"))
        return 2;
    if (mnemonic.starts_with("str") || mnemonic.starts_with("vstr"))
        return 1;
    if (mnemonic.starts_with("stm") || mnemonic.starts_with("push") ||
        mnemonic.starts_with("vstm") || mnemonic.starts_with("vpush"))
        return registers_listed(p);
    return 0;
}

bool read_block_runs(FILE* log, const std::function<void(uint32_t, const arm_block&)>& ran)
{
    // "IN:" opens a translated block, "0x<address>:" is one of its
    // instructions, "Trace ... [..../<address>/..." is one run of the block
    // that starts there.
    std::unordered_map<uint32_t, arm_block> blocks;
    uint32_t block = 0;
    bool opened = false, whole = true;
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, log) > 0) {
        if (!strncmp(line, "IN:", 3)) {
            opened = false;
        } else if (!strncmp(line, "0x", 2)) {
            const uint32_t address = uint32_t(strtoul(line + 2, nullptr, 16));
            if (!opened)
                block = address, blocks[block] = arm_block{}, opened = true;
            arm_block& b = blocks[block];
            b.instructions++;
            b.stores += stored_words(line);
        } else if (!strncmp(line, "Trace", 5)) {
            const char* slash = strchr(line, '/');
            if (!slash)
                continue;
            const uint32_t address = uint32_t(strtoul(slash + 1, nullptr, 16));
            const auto run = blocks.find(address);
            if (run == blocks.end())
                whole = false;
            else
                ran(address, run->second);
        }
    }
    free(line);
    return whole;
}

int64_t arm_instructions(const std::vector<std::string>& program, const std::string& range,
                         const std::string& libs)
{
    std::vector<std::string> args = {"qemu-arm", "-L", "/usr/arm-linux-gnueabi", "-E",
                                     "LD_LIBRARY_PATH=" + libs};
    for (const std::string& option : arm_block_log_options())
        args.push_back(option);
    if (!range.empty())
        args.insert(args.end(), {"-dfilter", range});
    args.insert(args.end(), program.begin(), program.end());
    int log;
    const int child = spawn_with_pipes(args, nullptr, &log);
    if (child == -1)
        return -1;
    FILE* in = fdopen(log, "r");
    int64_t executed = 0;
    const bool whole = in && read_block_runs(in, [&](uint32_t, const arm_block& b) {
                           executed += b.instructions;
                       });
    if (in)
        fclose(in);
    else
        close(log);
    return exited_cleanly(child) && whole ? executed : -1;
}
