// The directory browser: what a listing holds and in which order, its
// growth past 1 MiB and the empty reading, and which entry a selection
// picks and what it does with it.
#include "documents/browser.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Browser : public ::testing::Test {
protected:
    temp_dir dir;

    void SetUp() override
    {
        start_video();
        reset_reader();
        load_five_pixel_font();
    }

    std::string listing() { return std::string(reader.text_buffer, reader.text_length); }
};

// The order in which the directory reading delivers the names.
std::vector<std::string> reading_order(const std::string& path)
{
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    if (!d)
        harness_fail("cannot read " + path);
    while (const dirent* e = readdir(d))
        names.push_back(e->d_name);
    closedir(d);
    return names;
}

// Checks a listing against the directory and file entries it must hold,
// directories first, each group in the order of the directory reading.
void expect_listing(const std::string& got, std::set<std::string> dirs, std::set<std::string> files,
                    const std::vector<std::string>& order)
{
    std::vector<std::string> entries;
    for (size_t k = 0; k <= got.size();) {
        const size_t end = std::min(got.find('\n', k), got.size());
        entries.push_back(got.substr(k, end - k));
        k = end + 1;
    }
    std::vector<std::string> expected;
    for (const std::string& name : order)
        if (dirs.count(name + "/"))
            expected.push_back(name + "/");
    for (const std::string& name : order)
        if (files.count(name))
            expected.push_back(name);
    ASSERT_EQ(expected.size(), dirs.size() + files.size())
        << "every name expected is in the directory";
    EXPECT_EQ(entries, expected);
}

TEST_F(Browser, DirectoriesFirstThenTxtFiles)
{
    for (const char* d : {"sub", "old.txt", "zz"})
        mkdir((dir / d).c_str(), 0755);
    for (const char* f : {"a.txt", "notes.TXT", ".txt", "b.md", "txt", "x.txt", ".hidden.txt"})
        write_file(dir / f, "");
    ASSERT_EQ(symlink("sub", (dir / "link").c_str()), 0);  // a link to a directory is one
    ASSERT_EQ(symlink("missing", (dir / "dangling.txt").c_str()),
              0);  // a file that cannot be entered
    scoped_cwd in(dir.path);
    list_directory();
    // old.txt once, as a directory; no notes.TXT, b.md or txt
    expect_listing(listing(), {"./", "../", "sub/", "old.txt/", "zz/", "link/"},
                   {"a.txt", ".txt", "x.txt", ".hidden.txt", "dangling.txt"},
                   reading_order(dir.path));
    EXPECT_EQ(reader.text_buffer[reader.text_length], '\0');
    EXPECT_EQ(reader.reader_mode, MODE_BROWSING);
    EXPECT_EQ(reader.scroll_y, 0u);
    EXPECT_EQ(reader.line_count, 11u);
}

// The listing's exact bytes: each directory as "name/\n", then each file as
// "name\n", each group in the reading's order, without the last newline.
std::string expected_listing(const std::vector<std::string>& order,
                             const std::set<std::string>& dirs, const std::set<std::string>& files)
{
    std::string text;
    for (const std::string& name : order)
        if (dirs.count(name))
            text += name + "/\n";
    for (const std::string& name : order)
        if (files.count(name))
            text += name + "\n";
    if (!text.empty())
        text.pop_back();
    return text;
}

// Names hold any byte but "/" and NUL, a newline among them: each is listed
// as it is, the directories and .txt files mixed in the reading.
TEST_F(Browser, EveryNameIsListedAsItIsInOneReading)
{
    const std::string long_dir(255, 'd'), long_file = std::string(251, 'f') + ".txt";
    for (const std::string d : {"sub", "a\ndir", "with space.txt", "plain", long_dir.c_str()})
        ASSERT_EQ(mkdir((dir / d).c_str(), 0755), 0) << d;
    for (const std::string f :
         {"two\nlines.txt", " .txt", "\t.txt", "\xff\x01.txt", "notes.txt.bak", "x.tx", "\n.TXT",
          "tail.txt\n", "txt", long_file.c_str()})
        write_file(dir / f, "");
    ASSERT_EQ(symlink("sub", (dir / "to_sub").c_str()), 0);
    ASSERT_EQ(symlink("sub", (dir / "to_sub.txt").c_str()), 0);
    ASSERT_EQ(symlink(" .txt", (dir / "to_file.txt").c_str()), 0);
    ASSERT_EQ(symlink("loop.txt", (dir / "loop.txt").c_str()), 0);  // opens as nothing
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
    scoped_cwd in(dir.path);
    list_directory();
    EXPECT_EQ(listing(), expected_listing(reading_order(dir.path),
                                          {".", "..", "sub", "a\ndir", "with space.txt", "plain",
                                           long_dir, "to_sub", "to_sub.txt"},
                                          {"two\nlines.txt", " .txt", "\t.txt", "\xff\x01.txt",
                                           long_file, "to_file.txt", "loop.txt", "pipe.txt"}));
    EXPECT_EQ(reader.text_buffer[reader.text_length], '\0');
}

// Who cannot open a directory does not list it as one: a ".txt" name is
// then listed among the files, a link to it as well. Root opens every
// directory, so root's test lists as nobody.
TEST_F(Browser, ADirectoryThatCannotBeOpenedIsNoDirectory)
{
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    for (const char* d : {"locked", "locked.txt", "open"})
        ASSERT_EQ(mkdir((dir / d).c_str(), 0755), 0);
    ASSERT_EQ(symlink("locked", (dir / "to_locked.txt").c_str()), 0);
    for (const char* d : {"locked", "locked.txt"})
        ASSERT_EQ(chmod((dir / d).c_str(), 0), 0);
    const std::string expected = expected_listing(reading_order(dir.path), {".", "..", "open"},
                                                  {"locked.txt", "to_locked.txt"});
    scoped_cwd in(dir.path);
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0)
                _exit(2);
            list_directory();
            if (listing() != expected) {
                fprintf(stderr, "listed \"%s\"", listing().c_str());
                _exit(1);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Past the first block, whichever group outgrows it: the directories
// during the reading, or the two groups only once joined.
TEST_F(Browser, ListingsLargerThanTheBlockGrowInEitherGroup)
{
    const std::string stem(240, 'n');
    const std::pair<int, int> cases[] = {{4300, 0}, {2200, 2200}};  // directories, files
    for (auto [dir_count, file_count] : cases) {
        temp_dir place;
        std::set<std::string> dirs = {".", ".."}, files;
        for (int k = 0; k < dir_count; k++) {
            dirs.insert(stem + std::to_string(k));
            ASSERT_EQ(mkdir((place / (stem + std::to_string(k))).c_str(), 0755), 0);
        }
        for (int k = 0; k < file_count; k++) {
            files.insert(stem + std::to_string(k) + ".txt");
            write_file(place / (stem + std::to_string(k) + ".txt"), "");
        }
        scoped_cwd in(place.path);
        list_directory();
        EXPECT_GT(reader.text_length, 1048576u) << dir_count;
        EXPECT_EQ(listing(), expected_listing(reading_order(place.path), dirs, files)) << dir_count;
    }
}

TEST_F(Browser, OnlyDotAndDotDot)
{
    scoped_cwd in(dir.path);
    list_directory();
    EXPECT_EQ(reader.text_length, 6u);
    EXPECT_TRUE(listing() == "./\n../" || listing() == "../\n./") << listing();
    EXPECT_EQ(reader.line_count, 2u);
}

TEST_F(Browser, ListingLargerThanTheBlockIsListedWhole)
{
    const std::string stem(240, 'n');
    for (int k = 0; k < 5000; k++)
        write_file(dir / (stem + std::to_string(k) + ".txt"), "");
    scoped_cwd in(dir.path);
    list_directory();
    EXPECT_GT(reader.text_length, 1048576u);
    std::set<std::string> files;
    for (int k = 0; k < 5000; k++)
        files.insert(stem + std::to_string(k) + ".txt");
    expect_listing(listing(), {"./", "../"}, files, reading_order(dir.path));
}

TEST_F(Browser, ADirectoryReadingWithNoEntryGivesAnEmptyListing)
{
    mkdir((dir / "gone").c_str(), 0755);
    scoped_cwd in(dir / "gone");
    rmdir((dir / "gone").c_str());
    list_directory();
    EXPECT_EQ(reader.text_length, 0u);
    EXPECT_EQ(reader.text_buffer[0], '\0');
    EXPECT_EQ(reader.line_count, 1u);
    EXPECT_EQ(reader.reader_mode, MODE_BROWSING);
}

// The display line that starts the listing entry `entry`, and how many
// display lines the entry takes.
std::pair<uint32_t, uint32_t> lines_of_entry(const std::string& entry)
{
    const std::string text = "\n" + std::string(reader.text_buffer, reader.text_length) + "\n";
    const size_t found = text.find("\n" + entry + "\n");
    EXPECT_NE(found, std::string::npos) << entry;
    const uint32_t at = uint32_t(found);
    uint32_t first = 0;
    while (first + 1 < reader.line_count && reader.line_table[first].start != at)
        first++;
    uint32_t last = first;
    while (last + 1 < reader.line_count && reader.line_table[last + 1].start < at + entry.size())
        last++;
    return {first, last - first + 1};
}

TEST_F(Browser, SelectionPicksTheWholeWrappedEntry)
{
    const std::string name = std::string(120, 'w') + ".txt";
    write_file(dir / name, "the long one");
    write_file(dir / "short.txt", "short");
    scoped_cwd in(dir.path);
    list_directory();
    const auto [first, count] = lines_of_entry(name);
    ASSERT_EQ(count, 3u);
    for (uint32_t line = first; line < first + count; line++) {
        list_directory();
        reader.scroll_y = line * reader.font_height;
        open_selected_entry();
        EXPECT_EQ(reader.reader_mode, MODE_READING) << line;
        EXPECT_EQ(reader.document_name, name) << line;
        EXPECT_STREQ(reader.text_buffer, "the long one") << line;
    }
}

TEST_F(Browser, SelectingDirectoriesChangesTheWorkingDirectory)
{
    mkdir((dir / "inner").c_str(), 0755);
    scoped_cwd in(dir.path);
    auto select = [](const std::string& entry) {
        list_directory();
        reader.scroll_y = lines_of_entry(entry).first * reader.font_height;
        open_selected_entry();
    };
    auto cwd = [] {
        char path[4096];
        return std::string(getcwd(path, sizeof path));
    };
    select("inner/");
    EXPECT_EQ(cwd(), dir / "inner");
    EXPECT_EQ(reader.reader_mode, MODE_BROWSING);
    EXPECT_EQ(reader.scroll_y, 0u);
    select("./");
    EXPECT_EQ(cwd(), dir / "inner");
    select("../");
    EXPECT_EQ(cwd(), dir.path);
    ASSERT_EQ(chdir("/"), 0);
    select("../");
    EXPECT_EQ(cwd(), "/") << "the root's parent is the root";
}

TEST_F(Browser, SelectingARemovedFileEndsTheProcessQuietly)
{
    write_file(dir / "gone.txt", "");
    scoped_cwd in(dir.path);
    list_directory();
    unlink("gone.txt");
    reader.scroll_y = lines_of_entry("gone.txt").first * reader.font_height;
    EXPECT_EXIT(open_selected_entry(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
