/*
 * Test support that needs no test framework: any failure prints its cause to stderr and aborts, so
 * callers never see a failed return. set_text hands install_text a malloc'd copy of the bytes with
 * a NUL after them; start_dummy_video brings SDL up once and afterwards only repoints
 * reader.screen; the /proc readers return -1 for a process that is gone.
 */
#include "harness/harness.h"

#include "platform/platform.h"
#include "state/reader_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

void harness_fail(const std::string& what)
{
    fprintf(stderr, "test harness: %s\n", what.c_str());
    abort();
}

void set_text(const std::string& bytes)
{
    char* block = static_cast<char*>(malloc(bytes.size() + 1));
    if (!block)
        harness_fail("no memory for a text of " + std::to_string(bytes.size()) + " bytes");
    memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = '\0';
    install_text(block, uint32_t(bytes.size()));
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the stream, so a failed write shows only in the state checked after close.
    out.close();
    if (!out)
        harness_fail("cannot write " + path + ": " + strerror(errno));
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        harness_fail("cannot read " + path + ": " + strerror(errno));
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void start_dummy_video()
{
    static SDL_Surface* page;
    if (!page) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("READER_SCALE", "1", 1);  // the window shows the page as it is
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0 || !(page = video_set_mode()))
            harness_fail(std::string("no video on SDL's dummy driver: ") + SDL_GetError());
    }
    reader.screen = page;
}

double peak_memory_mib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return -1;
}

long cpu_ticks(pid_t pid)
{
    // the command name, field 2, may hold spaces: count from its ")"
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    if (!std::getline(in, all) || all.rfind(')') == std::string::npos)
        return -1;
    // Skipping ")" and its space leaves field 3 first, so k starts at 3; fields 14 and 15 are user
    // and system time.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; k++)
        if (k == 14 || k == 15)
            ticks += std::stol(field);
    return ticks;
}
