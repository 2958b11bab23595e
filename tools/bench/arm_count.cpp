#include "bench/arm_count.h"

#include "bench/processes.h"
#include "support/harness.h"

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

int64_t arm_instructions(const std::vector<std::string>& program, const std::string& range,
                         const std::string& libs)
{
    std::vector<std::string> args = {"qemu-arm", "-L", "/usr/arm-linux-gnueabi", "-E",
                                     "LD_LIBRARY_PATH=" + libs, "-d", "in_asm,exec,nochain"};
    if (!range.empty())
        args.insert(args.end(), {"-dfilter", range});
    args.insert(args.end(), {"-D", "/dev/stderr"});
    args.insert(args.end(), program.begin(), program.end());
    int log;
    const int child = spawn_logging(args, &log);
    if (child == -1)
        return -1;
    // "IN:" opens a translated block, "0x<address>:" is one of its
    // instructions, "Trace ... [..../<address>/..." is one run of the block
    // that starts there.
    std::unordered_map<uint32_t, uint32_t> length;
    uint32_t block = 0;
    bool opened = false;
    int64_t executed = 0;
    FILE* in = fdopen(log, "r");
    char* line = nullptr;
    size_t capacity = 0;
    while (in && getline(&line, &capacity, in) > 0) {
        if (!strncmp(line, "IN:", 3)) {
            opened = false;
        } else if (!strncmp(line, "0x", 2)) {
            const uint32_t address = uint32_t(strtoul(line + 2, nullptr, 16));
            if (!opened)
                block = address, length[block] = 0, opened = true;
            length[block]++;
        } else if (!strncmp(line, "Trace", 5)) {
            const char* slash = strchr(line, '/');
            if (slash)
                executed += length[uint32_t(strtoul(slash + 1, nullptr, 16))];
        }
    }
    free(line);
    if (in)
        fclose(in);
    else
        close(log);
    return exited_cleanly(child) ? executed : -1;
}
