#include "support/tool_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

tool_result run_tool(const char* program, const temp_dir& dir, const std::vector<std::string>& args,
                     const std::string& input_path)
{
    const std::string out = dir / "stdout", err = dir / "stderr";
    const pid_t child = fork();
    if (child == 0) {
        dup2(open(input_path.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv = {const_cast<char*>(program)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    int status;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}
