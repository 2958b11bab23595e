#include "support/tool_support.h"

#include "harness/harness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

tool_result run_tool(const char* program, const temp_dir& dir, const std::vector<std::string>& args,
                     const std::string& input_path)
{
    const std::string out = dir / "stdout", err = dir / "stderr";
    const pid_t child = fork();
    if (child == -1)
        harness_fail("fork");
    if (child == 0) {
        const int from_in = open(input_path.c_str(), O_RDONLY);
        const int to_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int to_err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (from_in == -1 || to_out == -1 || to_err == -1 || dup2(from_in, 0) == -1 || dup2(to_out, 1) == -1 ||
            dup2(to_err, 2) == -1)
            _exit(126);
        std::vector<char*> argv = {const_cast<char*>(program)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    int status;
    if (waitpid(child, &status, 0) != child)
        harness_fail("waitpid");
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}
