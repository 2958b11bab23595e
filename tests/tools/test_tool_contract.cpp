// The error contract both tools keep: --help and -h print the usage the
// source's header comment gives, with status 0, and --version the version;
// a bad option prints one line naming it and the same usage on stderr, a
// run without arguments the usage alone, with status 1, and nothing else.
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
        // each bad command line, and the line that must say what is wrong
        std::vector<std::pair<std::vector<std::string>, std::string>> bad;
    } tools[] = {
        {READER_FONT,
         TOOLS_SOURCE_DIR "/reader_font.cpp",
         {{{"-x"}, "no such option as -x"},
          {{"--no-such"}, "no such option as --no-such"},
          {{"-H"}, "-H needs a value"},
          {{"--output"}, "--output needs a value"},
          {{"-mx"}, "no such option as -x"}}},
        {READER_TEXT,
         TOOLS_SOURCE_DIR "/reader_text.cpp",
         {{{"-x"}, "no such option as -x"},
          {{"--no-such"}, "no such option as --no-such"},
          {{"-o"}, "-o needs a value"},
          {{"--table"}, "--table needs a value"},
          {{"-kx"}, "no such option as -x"}}},
    };
    for (const auto& tool : tools) {
        const std::string usage = header_usage(tool.source);
        const std::string name =
            std::string(tool.program).substr(std::string(tool.program).rfind('/') + 1);
        ASSERT_NE(usage.find("--help"), std::string::npos) << tool.source;
        // the usage opens with what the tool does, in a sentence of its own
        const std::string first_line = usage.substr(0, usage.find('\n'));
        EXPECT_EQ(first_line.rfind("  " + name + " ", 0), 0u) << first_line;
        EXPECT_EQ(first_line.back(), '.') << first_line;
        EXPECT_EQ(first_line.find('['), std::string::npos) << first_line;
        temp_dir dir;
        for (const char* help : {"--help", "-h"}) {
            const tool_result r = run_tool(tool.program, dir, {help});
            EXPECT_EQ(r.status, 0) << tool.program << " " << help;
            EXPECT_EQ(r.out, usage) << tool.program << " " << help;
            EXPECT_EQ(r.err, "") << help;
        }
        const tool_result version = run_tool(tool.program, dir, {"--version"});
        EXPECT_EQ(version.status, 0) << tool.program;
        EXPECT_EQ(version.out, name + " " READER_VERSION "\n");
        EXPECT_EQ(version.err, "");
        // without arguments, the usage alone, as for a mistake
        const tool_result bare = run_tool(tool.program, dir, {});
        EXPECT_EQ(bare.status, 1) << tool.program;
        EXPECT_EQ(bare.out, "") << tool.program;
        EXPECT_EQ(bare.err, usage) << tool.program;
        for (const auto& [args, message] : tool.bad) {
            const tool_result r = run_tool(tool.program, dir, args);
            EXPECT_EQ(r.status, 1) << args[0];
            EXPECT_EQ(r.out, "") << args[0];
            const size_t line_end = r.err.find('\n');
            ASSERT_NE(line_end, std::string::npos) << args[0];
            EXPECT_EQ(r.err.substr(0, line_end), name + ": " + message);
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
