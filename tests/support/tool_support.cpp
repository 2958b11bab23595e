/*
 * Runs a tool to its end with its output in the temporary directory's files, and returns both
 * outputs and a status in which 128 or more becomes -1.
 */
#include "support/tool_support.h"

#include "harness/harness.h"
#include "harness/launch.h"

tool_result run_tool(const char* program, const temp_dir& dir, const std::vector<std::string>& args,
                     const std::string& input_path)
{
    const std::string out = dir / "stdout", err = dir / "stderr";
    const int status =
        wait_to_end(launch(program, {.args = args, .in = input_path, .out = out, .err = err}));
    return {status < 128 ? status : -1, read_file(out), read_file(err)};
}
