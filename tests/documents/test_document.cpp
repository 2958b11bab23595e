// Document loading: the bytes taken unchanged, the bookmark key, a stale
// bookmark, streams that cannot seek, the bound on endless ones, the clock
// around a load, and the loads that end the process.
#include "documents/document.h"

#include "device/registers.h"
#include "display/view.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

class Document : public ::testing::Test {
protected:
    temp_dir dir;

    void SetUp() override
    {
        start_video();
        reset_reader();
        load_five_pixel_font();
    }
    void TearDown() override { release_bookmarks(); }

    std::string shown() { return std::string(reader.text_buffer, reader.text_length); }
};

TEST_F(Document, BytesAreTakenUnchanged)
{
    const std::pair<const char*, std::string> contents[] = {
        {"NULs inside", std::string("a\0b\0\0c", 6)},
        {"CR LF", "line one\r\nline two\r\n"},
        {"high, control and tab bytes", std::string("\xff\x80\x01\t\n", 5)},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : contents) {
        write_file(dir / "doc.txt", bytes);
        open_document((dir / "doc.txt").c_str());
        EXPECT_EQ(shown(), bytes) << name;
        EXPECT_EQ(reader.text_buffer[reader.text_length], '\0') << name;
        EXPECT_EQ(reader.reader_mode, MODE_READING) << name;
        EXPECT_GE(reader.line_count, 1u) << name;
    }
    // the empty text is one empty line
    EXPECT_EQ(reader.line_count, 1u);
    EXPECT_EQ(reader.line_table[0].length, 0);
}

TEST_F(Document, NameIsTheFinalComponent)
{
    mkdir((dir / "books").c_str(), 0755);
    write_file(dir / "books/novel.txt", "n");
    write_file(dir / "books\\novel.txt", "b");  // one name holding a backslash
    write_file(dir / "novel.txt", "p");
    scoped_cwd in(dir.path);
    const std::pair<const char*, const char*> cases[] = {{"books/novel.txt", "n"},
                                                         {"books\\novel.txt", "b"},
                                                         {"novel.txt", "p"},
                                                         {"./books/../novel.txt", "p"}};
    for (auto [path, text] : cases) {
        open_document(path);
        EXPECT_STREQ(reader.document_name, "novel.txt") << path;
        EXPECT_EQ(shown(), text) << path;
    }
}

TEST_F(Document, OpensAtTheBookmarkEvenPastTheEnd)
{
    write_file(dir / "bookmarks", "doc.txt/28\nshort.txt/99999\n");
    write_file(dir / "doc.txt", "1\n2\n3\n4\n5");
    mkdir((dir / "other").c_str(), 0755);
    write_file(dir / "other/doc.txt", "a\nb\nc\nd");
    write_file(dir / "short.txt", "1\n2\n3");
    install_bookmarks(fopen((dir / "bookmarks").c_str(), "r+"));
    ASSERT_NE(reader.bookmarks_file, nullptr);

    open_document((dir / "doc.txt").c_str());
    EXPECT_EQ(reader.scroll_y, 28u);
    open_document((dir / "other/doc.txt").c_str());
    EXPECT_EQ(reader.scroll_y, 28u) << "same name, same bookmark";

    open_document((dir / "short.txt").c_str());
    EXPECT_EQ(reader.scroll_y, 99999u) << "not clamped";
    scroll_by(-14);
    EXPECT_EQ(reader.scroll_y, scroll_limit());
    EXPECT_EQ(reader.scroll_y, 28u);

    release_bookmarks();
    open_document((dir / "doc.txt").c_str());
    EXPECT_EQ(reader.scroll_y, 0u) << "no bookmarks file";
}

TEST_F(Document, StreamsThatCannotSeekAreReadToTheirEnd)
{
    std::string big(300000, 'x');
    for (size_t k = 0; k < big.size(); k += 61)
        big[k] = '\n';
    // a pipe
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        for (size_t k = 0; k < big.size(); k += 4096)
            if (write(ends[1], big.data() + k, std::min<size_t>(4096, big.size() - k)) < 0)
                break;
        close(ends[1]);
    });
    open_document(("/dev/fd/" + std::to_string(ends[0])).c_str());
    writer.join();
    close(ends[0]);
    EXPECT_EQ(shown(), big);
    EXPECT_STREQ(reader.document_name, std::to_string(ends[0]).c_str());

    // a FIFO with a writer that takes its time, then closes
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer_end = open(fifo.c_str(), O_RDWR);  // a writer from the start
    ASSERT_NE(writer_end, -1);
    std::thread fifo_writer([&] {
        usleep(300000);
        if (write(writer_end, "through a fifo", 14) != 14)
            ADD_FAILURE() << "write";
        close(writer_end);
    });
    open_document(fifo.c_str());
    fifo_writer.join();
    EXPECT_EQ(shown(), "through a fifo");
}

TEST_F(Document, OpeningNeverBlocks)
{
    // a FIFO that no writer holds is an empty document, not a wait for ever
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    open_document(fifo.c_str());
    EXPECT_EQ(reader.text_length, 0u);
    EXPECT_EQ(reader.reader_mode, MODE_READING);
    // a file that reports size 0 but has content is read to its end
    open_document("/proc/self/status");
    EXPECT_GT(reader.text_length, 100u);
    EXPECT_NE(shown().find("VmHWM"), std::string::npos);
}

// An endless stream, and a file beyond 2 GiB (sparse: 3 GiB that take no
// room; offsets are 64 bits on 32-bit ARM too), stop at what the table
// could show.
TEST_F(Document, WhatOutgrowsTheTableStopsAtIt)
{
    const std::string big = dir / "big.txt";
    const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_NE(fd, -1);
    ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
    ASSERT_EQ(pwrite(fd, "start", 5, 0), 5);
    ASSERT_EQ(pwrite(fd, "end", 3, (off_t{3} << 30) - 3), 3);
    close(fd);
    const std::pair<std::string, std::string> sources[] = {{"/dev/zero", std::string(5, '\0')},
                                                           {big, "start"}};
    for (const auto& [path, first] : sources) {
        open_document(path.c_str());
        EXPECT_EQ(reader.text_length, LINE_TABLE_CAPACITY * 256u) << path;
        EXPECT_EQ(std::string(reader.text_buffer, 5), first) << path;
        EXPECT_EQ(reader.text_buffer[reader.text_length], '\0') << path;
        EXPECT_EQ(reader.line_count, LINE_TABLE_CAPACITY) << path;
    }
}

TEST_F(Document, ClockIsRaisedForTheLoadOnly)
{
    std::vector<uint16_t> block(32768, 0);
    reader.device_regs16 = block.data();
    reader.device_regs32 = reinterpret_cast<uint32_t*>(block.data());
    block[INTERRUPT_MASK / 2] = 0x1234;
    // a FIFO that is written only later holds the load, while the clock is up
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer_end = open(fifo.c_str(), O_RDWR);
    ASSERT_NE(writer_end, -1);
    const volatile uint16_t* pll = &block[CPU_PLL / 2];
    uint16_t during = 0;
    std::thread writer([&] {
        // the first value written, before the file is read; the FIFO is
        // written and closed in any case, so that the load can end
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((during = *pll) == 0 && std::chrono::steady_clock::now() < deadline)
            usleep(100);
        if (write(writer_end, "slowly", 6) != 6)
            ADD_FAILURE() << "write";
        close(writer_end);
    });
    open_document(fifo.c_str());
    writer.join();
    EXPECT_EQ(during, PLL_200_MHZ);
    EXPECT_EQ(block[CPU_PLL / 2], PLL_50_MHZ);
    EXPECT_EQ(block[INTERRUPT_MASK / 2], 0x1234);
    reset_reader();
}

TEST_F(Document, WhatCannotBeOpenedEndsTheProcessQuietly)
{
    const std::string paths[] = {dir / "missing.txt", dir.path, dir.path + "/",
                                 dir / std::string(300, 'n'), ""};
    for (const std::string& path : paths)
        EXPECT_EXIT(open_document(path.c_str()), ::testing::ExitedWithCode(0), "^$") << path;
}

}  // namespace
