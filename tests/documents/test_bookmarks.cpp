// The bookmarks file: which position a name finds, how malformed lines are
// stepped over, where saves write, the indicator around each write, and
// the word that a save was whole.
#include "documents/bookmarks.h"

#include "device/registers.h"
#include "harness/launch.h"
#include "platform/platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Bookmarks : public ::testing::Test {
protected:
    temp_dir dir;
    std::string file = dir / "bookmarks";

    void SetUp() override { reset_reader(); }
    void TearDown() override { release_bookmarks(); }

    void open_in_dir()
    {
        release_bookmarks();
        scoped_cwd in(dir.path);
        open_bookmarks();
    }

    void open_with(const std::string& contents)
    {
        write_file(file, contents);
        open_in_dir();
        ASSERT_NE(reader.bookmarks_file, nullptr);
    }

    void save(const char* name, uint32_t position)
    {
        strcpy(reader.document_name, name);
        reader.scroll_y = position;
        save_bookmark();
    }
};

TEST_F(Bookmarks, LastLineForANameWins)
{
    open_with("a.txt/120\nb.txt/40\na.txt/360\n");
    EXPECT_EQ(find_bookmark("a.txt"), 360u);
    EXPECT_EQ(find_bookmark("b.txt"), 40u);
    EXPECT_EQ(find_bookmark("c.txt"), 0u);
    EXPECT_EQ(find_bookmark("A.txt"), 0u) << "case counts";
    EXPECT_EQ(find_bookmark("a.tx"), 0u);
    EXPECT_EQ(find_bookmark(""), 0u);
}

TEST_F(Bookmarks, ReadingRules)
{
    struct {
        const char* name;
        std::string contents;
        const char* key;
        uint32_t expected;
    } cases[] = {
        {"CR LF and blank lines", "a.txt/120\r\n\r\n\nb.txt/40\r\n", "b.txt", 40},
        {"CR LF, first line", "a.txt/120\r\n\r\n\nb.txt/40\r\n", "a.txt", 120},
        {"white space before a later name is skipped", "x/1\n  \t a.txt/7\n", "a.txt", 7},
        {"white space begins only the first name", " a.txt/5\n", " a.txt", 5},
        {"so the plain name misses it", " a.txt/5\n", "a.txt", 0},
        {"names may hold newlines", "na\nme/5\n", "na\nme", 5},
        {"a last line without its newline", "a.txt/120", "a.txt", 120},
        {"positions past 2^31 come back from %d", "a.txt/-1294967296\n", "a.txt", 3000000000u},
        {"largest position", "a.txt/4294967295\n", "a.txt", 4294967295u},
        {"white space before the number, as %u", "a.txt/ \n 9\n", "a.txt", 9},
        {"no number: the next line is read", "a.txt/\nb.txt/4\n", "b.txt", 4},
        {"a name of 255 bytes", std::string(255, 'n') + "/8\n", nullptr, 8},
    };
    for (const auto& c : cases) {
        open_with(c.contents);
        const std::string key = c.key ? c.key : std::string(255, 'n');
        EXPECT_EQ(find_bookmark(key.c_str()), c.expected) << c.name;
    }
}

TEST_F(Bookmarks, MalformedLinesNeverMatchAndTheScanGoesOn)
{
    const std::string malformed[] = {
        "/40\n",     // empty name
        "a.txt/\n",  // "/" without a number
        "a.txt/x\n",
        "a.txt/-\n",
        "a.txt/x 5\n",  // the rest of the line goes with it
        "a.txt/ -x/7\n",
        std::string(256, 'a') + "/40\n",  // name over 255 bytes
        std::string(5000, 'a') + "/40\n",
        "a.txt/4294967296\n",  // beyond 32 bits
        "a.txt/99999999999999999999999\n",
        "a.txt/-4294967296\n",
        std::string("a.txt\0/40\n", 10),  // the NUL is part of the name
    };
    for (const std::string& line : malformed) {
        open_with("a.txt/3\n" + line + "b.txt/9\n");
        EXPECT_EQ(find_bookmark("a.txt"), 3u) << line.substr(0, 20);
        EXPECT_EQ(find_bookmark("b.txt"), 9u) << line.substr(0, 20);
        // the stream is left at the end of the file
        EXPECT_NE(feof(reader.bookmarks_file), 0);
    }
    open_with("");
    EXPECT_EQ(find_bookmark("a.txt"), 0u);
    open_with("///////");
    EXPECT_EQ(find_bookmark("a.txt"), 0u);
}

TEST_F(Bookmarks, SavesAppendAtTheTrueEnd)
{
    open_with("");
    find_bookmark("doc.txt");
    save("doc.txt", 28);
    save("doc.txt", 28);
    EXPECT_EQ(read_file(file), "doc.txt/28\ndoc.txt/28\n");
    EXPECT_EQ(find_bookmark("doc.txt"), 28u);

    save("big.txt", 3000000000u);
    EXPECT_EQ(find_bookmark("big.txt"), 3000000000u) << "round trip through %d";

    // another writer shrank the file, then one grew it
    ASSERT_EQ(truncate(file.c_str(), 0), 0);
    save("doc.txt", 5);
    EXPECT_EQ(read_file(file), "doc.txt/5\n");
    {
        FILE* other = fopen(file.c_str(), "a");
        ASSERT_NE(other, nullptr);
        fputs("other/1\n", other);
        fclose(other);
    }
    save("doc.txt", 6);
    EXPECT_EQ(read_file(file), "doc.txt/5\nother/1\ndoc.txt/6\n");
}

TEST_F(Bookmarks, ARecordAlwaysStartsALine)
{
    // a last line without its newline (an editor, random bytes) would glue
    // the next record to it, and the name would never be found again
    open_with("a.txt/120");
    find_bookmark("b.txt");
    save("b.txt", 40);
    EXPECT_EQ(read_file(file), "a.txt/120\nb.txt/40\n");
    EXPECT_EQ(find_bookmark("a.txt"), 120u);
    EXPECT_EQ(find_bookmark("b.txt"), 40u);
}

TEST_F(Bookmarks, NoFileMeansNoBookmarksAndNoFile)
{
    open_in_dir();
    EXPECT_EQ(reader.bookmarks_file, nullptr);
    save("doc.txt", 10);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
}

TEST_F(Bookmarks, OnlyARegularFileIsABookmarksFile)
{
    // a FIFO would block the open, a device would never end a scan
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    mkdir((dir / "folder").c_str(), 0755);
    for (const std::string& target : {fifo, std::string("/dev/zero"), std::string("/dev/urandom"),
                                      std::string("/dev/full"), dir / "folder"}) {
        unlink(file.c_str());
        ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
        open_in_dir();
        EXPECT_EQ(reader.bookmarks_file, nullptr) << target;
    }
    // a link to a regular file is one
    write_file(dir / "real", "a.txt/7\n");
    unlink(file.c_str());
    ASSERT_EQ(symlink("real", file.c_str()), 0);
    open_in_dir();
    ASSERT_NE(reader.bookmarks_file, nullptr);
    EXPECT_EQ(find_bookmark("a.txt"), 7u);
}

// Runs body in a child process (as nobody when asked, and when there is
// root to drop) and gives its exit status; body's checks are its status.
int in_child(const std::function<int()>& body, bool as_nobody = false)
{
    return wait_to_end(launch_function(body, {.as_nobody = as_nobody}));
}

TEST_F(Bookmarks, AFileThatCannotBeWrittenIsStillRead)
{
    // another user's file, or a locked card: read, and saves do nothing
    write_file(file, "doc.txt/56\n");
    chmod(file.c_str(), 0444);
    chmod(dir.path.c_str(), 0755);
    const int status = in_child(
        [&] {
            open_in_dir();
            if (!reader.bookmarks_file)
                return 1;
            if (find_bookmark("doc.txt") != 56)
                return 2;
            save("doc.txt", 99);
            return read_file(file) == "doc.txt/56\n" ? 0 : 3;
        },
        true);
    EXPECT_EQ(status, 0) << "1: not opened, 2: not read, 3: written";
}

TEST_F(Bookmarks, ASaveCutShortLeavesNoFragment)
{
    // a full card, as a file size limit: the write is cut after 5 bytes
    open_with("a.txt/1\n");
    find_bookmark("doc.txt");
    const int status = in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {8 + 5, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 1;
        save("doc.txt", 12345);
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read_file(file), "a.txt/1\n") << "the part written is taken back";
    save("doc.txt", 42);
    EXPECT_EQ(read_file(file), "a.txt/1\ndoc.txt/42\n");
    EXPECT_EQ(find_bookmark("doc.txt"), 42u);
}

TEST_F(Bookmarks, OnlyARecordWrittenWholeIsSaidToBeSaved)
{
    start_video();
    auto caption = [] {
        char* title = nullptr;
        SDL_WM_GetCaption(&title, nullptr);
        return std::string(title ? title : "");
    };
    const std::string saved = "doc.txt: bookmark saved";
    open_with("");
    video_title(dir.path.c_str());
    const std::string title = caption();
    // cut short by a full card, in a child that reports what its caption says
    const int status = in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {5, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 1;
        save("doc.txt", 12345);
        return caption() == title ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "1: no limit, 2: a cut record said to be saved";
    save("doc.txt", 42);
    EXPECT_EQ(caption(), saved);
    // no file to save in
    video_title(dir.path.c_str());
    unlink(file.c_str());
    open_in_dir();
    save("doc.txt", 42);
    EXPECT_EQ(caption(), title);
}

TEST_F(Bookmarks, ReadersSavingAtOnceKeepEveryRecord)
{
    // two windows on a PC, each with the file open on its own
    open_with("");
    constexpr int SAVES = 300;
    std::vector<pid_t> children;
    for (const char* name : {"one.txt", "two.txt"})
        children.push_back(launch_function([&] {
            open_in_dir();
            for (int k = 0; k < SAVES; k++)
                save(name, uint32_t(1000000 + k));
            return 0;
        }));
    for (pid_t child : children)
        EXPECT_EQ(wait_to_end(child), 0);
    std::istringstream lines(read_file(file));
    std::map<std::string, int> counts;
    for (std::string line; std::getline(lines, line);)
        counts[line]++;
    EXPECT_EQ(counts.size(), 2u * SAVES) << "every line whole, none lost or mixed";
    for (const char* name : {"one.txt/", "two.txt/"})
        for (int k = 0; k < SAVES; k++)
            EXPECT_EQ(counts[name + std::to_string(1000000 + k)], 1) << name << k;
}

TEST_F(Bookmarks, AReplacedFileIsOpenedAgain)
{
    // an editor or a sync tool writes a new file and renames it over the old
    open_with("a.txt/1\n");
    write_file(dir / "new", "b.txt/2\n");
    ASSERT_EQ(rename((dir / "new").c_str(), file.c_str()), 0);
    save("c.txt", 3);
    EXPECT_EQ(read_file(file), "b.txt/2\nc.txt/3\n");
    EXPECT_EQ(find_bookmark("b.txt"), 2u) << "read from the new file too";
    EXPECT_EQ(find_bookmark("a.txt"), 0u);
    // removed: saves go nowhere, and no file is made
    unlink(file.c_str());
    save("c.txt", 4);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    EXPECT_EQ(reader.bookmarks_file, nullptr);
}

// The descriptor whose writes are watched, and the indicator at each. The
// reader writes a record with write(2); this definition takes the place
// of the C library's in this test program and hands every call on.
std::atomic<int> watched_fd = -1;
std::vector<uint16_t> indicator_at_write;

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size)
{
    using write_fn = ssize_t (*)(int, const void*, size_t);
    static const write_fn libc_write = reinterpret_cast<write_fn>(dlsym(RTLD_NEXT, "write"));
    if (fd == watched_fd && reader.device_regs16)
        indicator_at_write.push_back(uint16_t(reader.device_regs16[INDICATOR / 2]));
    return libc_write(fd, bytes, size);
}

namespace {

TEST_F(Bookmarks, IndicatorIsInvertedForTheWrite)
{
    std::vector<uint16_t> block(32768, 0);
    block[INDICATOR / 2] = 0xA5A1;
    reader.device_regs16 = block.data();
    reader.device_regs32 = reinterpret_cast<uint32_t*>(block.data());
    open_with("");
    watched_fd = fileno(reader.bookmarks_file);
    save("doc.txt", 7);
    watched_fd = -1;
    EXPECT_EQ(read_file(file), "doc.txt/7\n");
    EXPECT_EQ(indicator_at_write, (std::vector<uint16_t>{0xA5A5}));
    EXPECT_EQ(block[INDICATOR / 2], 0xA5A1);
    reader.device_regs16 = nullptr;
    reader.device_regs32 = nullptr;
}

}  // namespace
