#include "bench/processes.h"

#include "harness/harness.h"
#include "harness/launch.h"
#include "harness/register_file.h"

#include <csignal>

bool exited_cleanly(int pid) { return pid > 0 && wait_to_end(pid) == 0; }

bool run_quietly(const std::vector<std::string>& args, const std::string& out)
{
    return exited_cleanly(launch(args[0], {.args = {args.begin() + 1, args.end()}, .out = out}));
}

int spawn_with_pipes(const std::vector<std::string>& args, int* out, int* err, bool as_nobody)
{
    return launch(args[0], {.args = {args.begin() + 1, args.end()},
                            .as_nobody = as_nobody,
                            .out_pipe = out,
                            .err_pipe = err});
}

double reader_peak_mib(const std::string& reader, const std::string& file,
                       const std::string& work_dir)
{
    const register_file regs(work_dir + "/registers");
    const int child =
        launch(reader, {.args = {file},
                        .env = {{"SDL_VIDEODRIVER", "dummy"}, {"READER_REGISTERS", regs.path}}});
    // the high-water mark of the process since its exec, once it waits idle
    int ended;
    const bool idle = wait_until_idle(child, regs.regs16, &ended);
    const double peak = idle ? peak_memory_mib(child) : -1;
    if (ended == -1) {
        kill(child, SIGTERM);
        wait_to_end(child);
    }
    return peak;
}

double run_peak_mib(const std::vector<std::string>& args, const std::string& out)
{
    // GNU time forks the program from its own small process and reports
    // the peak of that child alone: a child spawned from here would start
    // in this process's memory, which its peak would count.
    const std::string report = out + ".peak";
    std::vector<std::string> timed = {"time", "-o", report, "-f", "%M"};
    timed.insert(timed.end(), args.begin(), args.end());
    if (!run_quietly(timed, out))
        return -1;
    const std::string kib = read_file(report);
    return kib.empty() ? -1 : std::stod(kib) / 1024;
}
