/*
 * Runs the reader and other commands as child processes for tests. program_folder copies the built
 * binary into a fresh folder. unreachable runs an access check in a child, so it sees what that
 * run's user would see. run_to_end and command_output collect a child's exit status or its
 * standard output.
 */
#include "support/process_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

program_folder::program_folder()
{
    std::filesystem::copy_file(READER_BINARY, binary);
    // mkdtemp makes the folder 0700; 0755 lets a run as nobody enter it and reach the binary.
    chmod(dir.path.c_str(), 0755);
}

std::string unreachable(const std::vector<std::pair<std::string, int>>& paths, bool as_nobody)
{
    // The child's status: 0 when it reaches every path, else 1 + the index
    // of the first it cannot.
    if (paths.size() > 100)
        harness_fail("unreachable: more paths than an exit status can name");
    const int status = wait_to_end(launch_function(
        [&] {
            for (size_t k = 0; k < paths.size(); k++)
                if (access(paths[k].first.c_str(), paths[k].second) != 0)
                    return int(k) + 1;
            return 0;
        },
        {.as_nobody = as_nobody}));
    // A status above the path count was not returned by the check itself, so it names no path.
    if (status > int(paths.size()))
        return "(the check could not run as " + std::string(as_nobody ? "nobody" : "this user") +
               ")";
    return status == 0 ? "" : paths[size_t(status - 1)].first;
}

int run_to_end(const std::string& binary, const launch_options& o)
{
    const pid_t child = launch(binary, o);
    const int status = wait_exit(child);
    // On -1 the child is killed and reaped so that none outlives the call; -1 is still returned.
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return status;
}

std::string command_output(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        harness_fail("popen: " + command);
    char chunk[65536];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, p)) > 0;)
        out.append(chunk, got);
    pclose(p);
    return out;
}
