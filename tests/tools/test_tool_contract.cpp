// The error contract both tools keep: --help prints the usage the source's
// header comment gives, with status 0; a bad option prints one line naming
// it and the same usage on stderr, with status 1, and nothing else.
#include "support/tool_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The usage lines of a tool's header comment: from its first command line
// ("//   reader-...") to the comment's end, without the "// ".
std::string header_usage(const std::string& source)
{
    std::ifstream in(source);
    std::string usage, line;
    bool started = false;
    while (std::getline(in, line) && line.rfind("//", 0) == 0) {
        started |= line.rfind("//   reader-", 0) == 0;
        if (started)
            usage += line.substr(line.size() > 2 ? 3 : 2) + "\n";
    }
    return usage;
}

TEST(ToolContract, HelpAndBadOptions)
{
    const struct {
        const char* program;
        const char* source;
        std::vector<std::vector<std::string>> bad;
    } tools[] = {
        {READER_FONT,
         TOOLS_SOURCE_DIR "/reader_font.cpp",
         {{"-x"}, {"--no-such"}, {"-H"}, {"--output"}, {"-mx"}}},
        {READER_TEXT,
         TOOLS_SOURCE_DIR "/reader_text.cpp",
         {{"-x"}, {"--no-such"}, {"-o"}, {"--table"}, {"-kx"}}},
    };
    for (const auto& tool : tools) {
        const std::string usage = header_usage(tool.source);
        ASSERT_NE(usage.find("--help"), std::string::npos) << tool.source;
        temp_dir dir;
        const tool_result help = run_tool(tool.program, dir, {"--help"});
        EXPECT_EQ(help.status, 0) << tool.program;
        EXPECT_EQ(help.out, usage) << tool.program;
        EXPECT_EQ(help.err, "");
        for (const auto& args : tool.bad) {
            const tool_result r = run_tool(tool.program, dir, args);
            EXPECT_EQ(r.status, 1) << args[0];
            EXPECT_EQ(r.out, "") << args[0];
            const size_t line_end = r.err.find('\n');
            ASSERT_NE(line_end, std::string::npos) << args[0];
            const std::string first = r.err.substr(0, line_end);
            EXPECT_EQ(
                first.rfind(
                    std::string(tool.program).substr(std::string(tool.program).rfind('/') + 1) +
                        ": ",
                    0),
                0u)
                << first;
            EXPECT_NE(first.find(args[0] == "-mx" || args[0] == "-kx" ? "-x" : args[0]),
                      std::string::npos)
                << first;
            EXPECT_EQ(r.err.substr(line_end + 1), usage) << args[0];
        }
    }
}

// A file's name with ESC, BEL or another control byte in it (a download's)
// went raw into the message and drove the terminal showing it; a newline
// was a "?". Each control byte is shown escaped, as is a C1 control in its
// UTF-8 form (a terminal may take U+009B for CSI); letters stay.
TEST(ToolContract, ControlBytesInAMessageAreShownEscaped)
{
    const struct {
        std::string name, shown;
    } names[] = {
        {"a\x1B[2Jb", "a\\x1B[2Jb"},
        {"bell\x07", "bell\\x07"},
        {"two\nlines\r", "two\\x0Alines\\x0D"},
        {"tab\tdel\x7F", "tab\\x09del\\x7F"},
        {"csi\xC2\x9B"
         "31m",
         "csi\\xC2\\x9B31m"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xE9t\xE9", "caf\xC3\xA9 \xE2\x80\x94 \xE9t\xE9"},
    };
    for (const char* program : {READER_FONT, READER_TEXT}) {
        const std::string tool = std::string(program).substr(std::string(program).rfind('/') + 1);
        for (const auto& n : names) {
            temp_dir dir;
            const tool_result r = run_tool(program, dir, {"-o", dir / "out", dir / n.name});
            EXPECT_EQ(r.status, 1) << n.shown;
            EXPECT_EQ(r.err,
                      tool + ": cannot read " + (dir / n.shown) + ": No such file or directory\n")
                << n.shown;
        }
    }
}

}  // namespace
