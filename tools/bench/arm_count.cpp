#include "bench/arm_count.h"

#include "bench/processes.h"
#include "harness/harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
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

bool read_block_runs(FILE* log, const std::function<void(uint32_t, uint32_t)>& ran)
{
    // "IN:" opens a translated block, "0x<address>:" is one of its
    // instructions, "Trace ... [..../<address>/..." is one run of the block
    // that starts there.
    std::unordered_map<uint32_t, uint32_t> length;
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
                block = address, length[block] = 0, opened = true;
            length[block]++;
        } else if (!strncmp(line, "Trace", 5)) {
            const char* slash = strchr(line, '/');
            if (!slash)
                continue;
            const uint32_t address = uint32_t(strtoul(slash + 1, nullptr, 16));
            const auto run = length.find(address);
            if (run == length.end())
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
    const bool whole = in && read_block_runs(in, [&](uint32_t, uint32_t n) { executed += n; });
    if (in)
        fclose(in);
    else
        close(log);
    return exited_cleanly(child) && whole ? executed : -1;
}
