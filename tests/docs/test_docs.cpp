// The pages' command examples held to what the commands say of themselves:
// every command line shown in README.md and docs/ for reader-font,
// reader-text or a script takes only options its --help lists, and one
// written as a synopsis ([-o OUTPUT] and the like) is one of its usage's
// own lines; the figures the pages give of reader-font's limits are what
// the tool does.
#include "harness/launch.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

namespace {

std::string collapsed(const std::string& text)
{
    std::istringstream words(text);
    std::string out;
    for (std::string word; words >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

size_t indent_of(const std::string& line) { return line.find_first_not_of(' '); }

// The command lines of a text: each line that starts with one of the
// commands, with the lines under it indented deeper that go on with "["
// joined to it, collapsed to single spaces. In a page, only its code
// blocks (indented four spaces) count.
std::vector<std::string> command_lines(const std::string& text, bool code_only)
{
    std::vector<std::string> lines, found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::regex command("^(reader-font|reader-text|scripts/[a-z-]+)( |$)");
    for (size_t k = 0; k < lines.size(); k++) {
        const size_t at = indent_of(lines[k]);
        if (at == std::string::npos || (code_only && at != 4) ||
            !std::regex_search(lines[k].substr(at), command))
            continue;
        std::string joined = lines[k];
        while (k + 1 < lines.size() && indent_of(lines[k + 1]) != std::string::npos &&
               indent_of(lines[k + 1]) > at && lines[k + 1][indent_of(lines[k + 1])] == '[')
            joined += " " + lines[++k];
        found.push_back(collapsed(joined));
    }
    return found;
}

std::string help_of(const std::string& program)
{
    temp_dir dir;
    const int status =
        wait_exit(launch(program, {.args = {"--help"}, .out = dir / "out", .err = dir / "err"}));
    EXPECT_EQ(status, 0) << program;
    return read_file(dir / "out");
}

std::string program_of(const std::string& command)
{
    if (command == "reader-font")
        return READER_FONT;
    if (command == "reader-text")
        return READER_TEXT;
    return std::string(SOURCE_DIR) + "/" + command;
}

TEST(Docs, CommandExamplesTakeTheOptionsTheirUsageGives)
{
    std::vector<std::string> pages = {std::string(SOURCE_DIR) + "/README.md",
                                      std::string(SOURCE_DIR) + "/CONTRIBUTING.md"};
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SOURCE_DIR) + "/docs"))
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path());
    size_t examples = 0, synopses = 0;
    for (const std::string& page : pages)
        for (const std::string& line : command_lines(read_file(page), true)) {
            examples++;
            const std::string command = line.substr(0, line.find(' '));
            const std::string help = help_of(program_of(command));
            // a script's usage opens "usage: scripts/NAME ..."
            const std::vector<std::string> usage = command_lines(
                std::regex_replace(help, std::regex("^usage: ", std::regex::multiline), ""), false);
            if (line.find('[') != std::string::npos) {
                synopses++;
                EXPECT_NE(std::find(usage.begin(), usage.end(), line), usage.end())
                    << page << ": " << line << "\nis none of the usage's lines:\n"
                    << help;
            }
            std::istringstream words(line);
            for (std::string word; words >> word;) {
                const std::string option = word.substr(word.find_first_not_of("[") == 0 ? 0 : 1);
                const std::string name = option.substr(0, option.find_first_of("]="));
                if (name.size() < 2 || name[0] != '-' || name == "--")
                    continue;
                EXPECT_TRUE(std::regex_search(
                    help, std::regex("(^|[ \\[])" + name + "([ ,\\]]|$)", std::regex::multiline)))
                    << page << ": " << line << ": " << name << " is not in its usage";
            }
        }
    // the README's and the pages' at least: run, card, test, the two tools
    EXPECT_GE(examples, 10u);
    EXPECT_GE(synopses, 6u);
}

TEST(Docs, TheLargestPitchesGivenAreTheToolsOwn)
{
    const std::string page = read_file(std::string(SOURCE_DIR) + "/docs/making-a-font.md");
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(
        page, figures,
        std::regex("allows `-H` 2 to\\s+([0-9]+)\\s+\\(2 to\\s+([0-9]+)\\s+with\\s+"
                   "`-t cp437`\\)")));
    const std::pair<std::string, std::string> limits[] = {{"cp1252", figures[1]},
                                                          {"cp437", figures[2]}};
    for (const auto& [table, largest] : limits) {
        temp_dir dir;
        auto run = [&](int height) {
            return wait_exit(
                launch(READER_FONT, {.args = {"-t", table, "-H", std::to_string(height), "-o",
                                              dir / "font.bmp", DEJAVU_SANS},
                                     .err = dir / "err"}));
        };
        EXPECT_EQ(run(std::stoi(largest)), 0) << table << " at " << largest;
        EXPECT_EQ(run(std::stoi(largest) + 1), 1) << table << " beyond " << largest;
        EXPECT_NE(read_file(dir / "err").find("choose a smaller height"), std::string::npos)
            << read_file(dir / "err");
    }
}

}  // namespace
