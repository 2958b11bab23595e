// Start-up: the program directory worked out from argv[0], and the whole
// start-up with paths too long for 256 bytes, run in a child process.
#include "app/startup.h"

#include "harness/launch.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(DeriveProgramDir, Table)
{
    const std::string long_dir = "/" + std::string(260, 'd');
    const std::pair<std::string, std::string> cases[] = {
        {"reader", "/mnt/sd"},
        {"", "/mnt/sd"},
        {"./reader", "/mnt/sd/."},
        {"games/reader/reader", "/mnt/sd/games/reader"},
        {"/mnt/sd/games/reader/reader", "/mnt/sd/games/reader"},
        {"\\mnt\\sd\\games\\reader\\reader", "\\mnt\\sd\\games\\reader"},
        {"games\\reader", "/mnt/sd/games"},
        {"C:/games/reader", "C:/games"},
        {"a//../b/reader", "/mnt/sd/a//../b"},
        {"/reader", "/"},  // the root itself, not "/mnt/sd/"
        // too long for 256 bytes: left empty, never cut
        {long_dir + "/reader", ""},
        {std::string(250, 'r') + "/reader", ""},
        {std::string(247, 'r') + "/reader", "/mnt/sd/" + std::string(247, 'r')},
    };
    for (const auto& [argv0, expected] : cases) {
        reset_reader();
        strcpy(reader.start_dir, "/mnt/sd");
        derive_program_dir(argv0.c_str());
        EXPECT_EQ(reader.program_dir, expected) << argv0;
    }
    // getcwd failed: the start directory is unknown
    reset_reader();
    derive_program_dir("games/reader");
    EXPECT_STREQ(reader.program_dir, "");
    derive_program_dir("/opt/reader/reader");
    EXPECT_STREQ(reader.program_dir, "/opt/reader");
}

std::string deep_dir(const std::string& base, char letter)
{
    std::string path = base;
    for (int k = 0; k < 3; k++) {
        path += "/" + std::string(100, char(letter + k));
        mkdir(path.c_str(), 0755);
    }
    return path;
}

// Runs start_up in a child from start with the given argv[0] and a
// document; reports what it found.
std::string start_in_child(const std::string& start, const std::string& argv0)
{
    int out;
    const pid_t child = launch_function(
        [&] {
            std::string a0 = argv0, doc = "doc.txt";
            char* argv[] = {a0.data(), doc.data(), nullptr};
            reset_reader();
            start_up(2, argv);
            struct stat here, there;
            stat(".", &here);
            stat(start.c_str(), &there);
            const std::string report = "font " + std::to_string(reader.font_height) + " scroll " +
                                       std::to_string(reader.scroll_y) + " text " +
                                       reader.text_buffer + " back " +
                                       std::to_string(here.st_ino == there.st_ino);
            return write(1, report.data(), report.size()) < 0 ? 4 : 0;
        },
        {.start_dir = start, .out_pipe = &out});
    std::string report;
    char chunk[256];
    for (ssize_t got; (got = read(out, chunk, sizeof chunk)) > 0;)
        report.append(chunk, size_t(got));
    close(out);
    EXPECT_EQ(wait_to_end(child), 0);
    return report;
}

TEST(StartUp, FindsItsFilesAndReturnsThroughLongPaths)
{
    start_video();
    temp_dir dir;
    const std::string program = deep_dir(dir.path, 'p');
    const std::string start = deep_dir(dir.path, 's');
    write_strip(program + "/font.bmp", strip_for_widths(std::vector<int>(94, 5)), 12);
    write_file(program + "/bookmarks", "doc.txt/24\n");
    write_file(start + "/doc.txt", "the document");
    ASSERT_GT(program.size(), 255u);
    ASSERT_GT(start.size(), 255u);

    const std::string expected = "font 12 scroll 24 text the document back 1";
    // getcwd fails here; argv[0] relative, and absolute
    EXPECT_EQ(start_in_child(start, "../../../" + program.substr(dir.path.size() + 1) + "/reader"),
              expected);
    EXPECT_EQ(start_in_child(start, program + "/reader"), expected);
    // a short start directory and a program found through it
    write_file(dir / "doc.txt", "near");
    EXPECT_EQ(start_in_child(dir.path, program.substr(dir.path.size() + 1) + "/reader"),
              "font 12 scroll 24 text near back 1");
}

}  // namespace
