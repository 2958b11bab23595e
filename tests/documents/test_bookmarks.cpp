// The bookmarks file: which position a name finds, how malformed lines are
// stepped over, where saves write, and the indicator around each write.
#include "documents/bookmarks.h"

#include "device/registers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

namespace {

class Bookmarks : public ::testing::Test {
protected:
    temp_dir dir;
    std::string file = dir / "bookmarks";

    void SetUp() override { reset_reader(); }
    void TearDown() override
    {
        if (reader.bookmarks_file)
            fclose(reader.bookmarks_file);
        reader.bookmarks_file = nullptr;
    }

    void open_with(const std::string& contents)
    {
        if (reader.bookmarks_file)
            fclose(reader.bookmarks_file);
        write_file(file, contents);
        scoped_cwd in(dir.path);
        open_bookmarks();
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
        "/40\n",                          // empty name
        "a.txt/\n",                       // "/" without a number
        "a.txt/x\n",
        "a.txt/-\n",
        "a.txt/x 5\n",                    // the rest of the line goes with it
        "a.txt/ -x/7\n",
        std::string(256, 'a') + "/40\n",  // name over 255 bytes
        std::string(5000, 'a') + "/40\n",
        "a.txt/4294967296\n",             // beyond 32 bits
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
    truncate(file.c_str(), 0);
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

TEST_F(Bookmarks, ALastLineWithoutNewlineIsFollowedDirectly)
{
    open_with("a.txt/120");
    find_bookmark("b.txt");
    save("b.txt", 40);
    EXPECT_EQ(read_file(file), "a.txt/120b.txt/40\n");
    EXPECT_EQ(find_bookmark("a.txt"), 120u);
    EXPECT_EQ(find_bookmark("b.txt"), 40u);
}

TEST_F(Bookmarks, NoFileMeansNoBookmarksAndNoFile)
{
    scoped_cwd in(dir.path);
    open_bookmarks();
    EXPECT_EQ(reader.bookmarks_file, nullptr);
    save("doc.txt", 10);
    EXPECT_NE(access("bookmarks", F_OK), 0);
}

// A stream that records, at each write, whether the indicator was inverted.
struct watched {
    std::string written;
    std::vector<uint16_t> indicator_at_write;
};

ssize_t watched_write(void* cookie, const char* bytes, size_t size)
{
    auto* w = static_cast<watched*>(cookie);
    w->written.append(bytes, size);
    w->indicator_at_write.push_back(uint16_t(reader.device_regs16[0x106E / 2]));
    return ssize_t(size);
}

int watched_seek(void* cookie, off64_t* offset, int whence)
{
    if (whence == SEEK_END)
        *offset += off64_t(static_cast<watched*>(cookie)->written.size());
    return 0;
}

TEST_F(Bookmarks, IndicatorIsInvertedForTheWrite)
{
    std::vector<uint16_t> block(32768, 0);
    block[0x106E / 2] = 0xA5A1;
    reader.device_regs16 = block.data();
    reader.device_regs32 = reinterpret_cast<uint32_t*>(block.data());
    watched w;
    reader.bookmarks_file = fopencookie(&w, "r+", {nullptr, watched_write, watched_seek, nullptr});
    save("doc.txt", 7);
    EXPECT_EQ(w.written, "doc.txt/7\n");
    EXPECT_EQ(w.indicator_at_write, (std::vector<uint16_t>{0xA5A5}));
    EXPECT_EQ(block[0x106E / 2], 0xA5A1);
    fclose(reader.bookmarks_file);
    reader.bookmarks_file = nullptr;
    reset_reader();
}

}  // namespace
