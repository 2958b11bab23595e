// scripts/prepare-book, which scripts/run opens every book through: a text
// already plain in the font's table opens as it is, every other kind as
// reader-text prepares it, kept in the cache until the book or the tool
// changes; a file reader-text cannot read opens as it is.
#include "harness/launch.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

namespace {

// status is the exit status, out the path printed with its final newline removed, and err the
// whole of stderr.
struct run_result {
    int status;
    std::string out, err;
};

// Started in dir, so a relative book name resolves there. The cache is always dir/cache, and out
// and err are files in dir that each call overwrites.
run_result prepare(const temp_dir& dir, const std::string& book)
{
    const std::string out = dir / "out", err = dir / "err";
    const int status = wait_exit(launch(PREPARE_BOOK, {.start_dir = dir.path,
                                                       .args = {READER_TEXT, dir / "cache", book},
                                                       .out = out,
                                                       .err = err}),
                                 std::chrono::seconds(60));
    std::string path = read_file(out);
    // Only one newline is dropped, so out compares directly with a bare path.
    if (!path.empty() && path.back() == '\n')
        path.pop_back();
    return {status, path, read_file(err)};
}

// What reader-text makes of a file, as a user would run it.
std::string reader_text_of(const temp_dir& dir, const std::string& book)
{
    // The reference copy that the cached file must equal byte for byte.
    const int status = wait_exit(launch(READER_TEXT, {.args = {"-o", dir / "expected", book}}));
    EXPECT_EQ(status, 0) << book;
    return read_file(dir / "expected");
}

// A minimal one-chapter EPUB with UTF-8 text. Its folder is removed on return, so only the bytes
// are kept.
std::string epub()
{
    const temp_dir dir;
    const std::string path = dir / "book.epub";
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // mimetype comes first. With method and level 0, zipOpenNewFileInZip stores every member
    // uncompressed, as EPUB expects of that first member.
    const std::pair<const char*, const char*> members[] = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<?xml version=\"1.0\"?><container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
         "full-path=\"p.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
         "</container>"},
        {"p.opf", "<package><manifest><item id=\"a\" href=\"a.xhtml\" "
                  "media-type=\"application/xhtml+xml\"/></manifest><spine><itemref "
                  "idref=\"a\"/></spine></package>"},
        {"a.xhtml", "<html><body><h1>One</h1><p>The keeper's na\xC3\xAFve lamp.</p></body></html>"},
    };
    for (const auto& [name, bytes] : members) {
        zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0);
        zipWriteInFileInZip(zip, bytes, unsigned(strlen(bytes)));
        zipCloseFileInZip(zip);
    }
    // The archive is complete only once zipClose has written its central directory, so it is read
    // back after this call.
    zipClose(zip, nullptr);
    return read_file(path);
}

TEST(PrepareBook, PlainTextOpensAsItIsAndEveryOtherKindPrepared)
{
    // The UTF-16 bytes are given with their length, 8, because they hold NULs. Windows-1252 text
    // is plain in the font's table, while the same letters in UTF-8 are not.
    const struct {
        const char* name;
        const char* file;
        std::string bytes;
        bool plain;
    } cases[] = {
        {"ASCII", "a.txt", "The keeper climbed the steps.\n", true},
        {"Windows-1252", "b.txt", "The keeper's na\xEFve lamp, caf\xE9.\n", true},
        {"no last newline", "c.txt", "The keeper climbed.", true},
        {"hard-wrapped, but plain", "d.txt", "The keeper climbed\nthe steps of the\ntower.\n",
         true},
        {"UTF-8", "e.txt", "The keeper's na\xC3\xAFve lamp.\n", false},
        {"UTF-16 with its mark", "f.txt", std::string("\xFF\xFEH\0i\0\n\0", 8), false},
        {"CR LF line ends", "g.txt", "The keeper\r\nclimbed.\r\n", false},
        {"HTML", "h.html", "<html><body><p>The keeper climbed.</p></body></html>", false},
        {"EPUB", "i.epub", epub(), false},
    };
    // Each case gets a fresh folder, so one case's cache cannot answer for another.
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / c.file, c.bytes);
        const run_result r = prepare(dir, c.file);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        // A plain book comes back under the name it was given, with nothing on stderr.
        if (c.plain) {
            EXPECT_EQ(r.out, c.file) << c.name;
            EXPECT_EQ(r.err, "") << c.name;
            continue;
        }
        // in the cache, under the name reader-text -d gives it
        const std::string name = std::string(c.file).substr(0, 1) + ".txt";
        // rfind at 0 tests a prefix. The name is the first letter plus ".txt", so "h.html" is
        // expected as "h.txt" and "i.epub" as "i.txt".
        EXPECT_EQ(r.out.rfind(dir / "cache/", 0), 0u) << c.name << ": " << r.out;
        EXPECT_EQ(std::filesystem::path(r.out).filename(), name) << c.name;
        EXPECT_EQ(read_file(r.out), reader_text_of(dir, dir / c.file)) << c.name;
        EXPECT_NE(r.err.find("prepared by reader-text"), std::string::npos) << r.err;
    }
}

TEST(PrepareBook, TheCacheIsKeptUntilTheBookChanges)
{
    temp_dir dir;
    mkdir((dir / "other").c_str(), 0755);
    write_file(dir / "book.txt", "The keeper's na\xC3\xAFve lamp.\n");
    write_file(dir / "other/book.txt", "The keeper's sister, caf\xC3\xA9.\n");
    // written well before it is prepared, whatever the clock's steps
    const utimbuf earlier = {time(nullptr) - 100, time(nullptr) - 100};
    // The book's time is set 100 s back, so the copy prepared next is newer even with a coarse
    // clock.
    ASSERT_EQ(utime((dir / "book.txt").c_str(), &earlier), 0);
    const run_result first = prepare(dir, "book.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    // An unchanged book is not prepared again, and the same path is given.
    const run_result again = prepare(dir, "book.txt");
    EXPECT_EQ(again.out, first.out);
    EXPECT_NE(again.err.find("prepared it before"), std::string::npos) << again.err;
    // a book of the same name elsewhere has a place of its own
    const run_result other = prepare(dir, dir / "other/book.txt");
    // The same file name in another folder gets its own cache path, and neither copy overwrites
    // the other.
    EXPECT_NE(other.out, first.out);
    EXPECT_EQ(read_file(first.out), "The keeper's na\xEFve lamp.\n");
    EXPECT_EQ(read_file(other.out), "The keeper's sister, caf\xE9.\n");
    // changed, and newer than what was prepared: made again
    write_file(dir / "book.txt", "The keeper's r\xC3\xB4le.\n");
    struct stat st;
    ASSERT_EQ(stat(first.out.c_str(), &st), 0);
    // Ten seconds past the prepared copy makes the rewritten book strictly newer, which writing it
    // alone might not do within the same second.
    const utimbuf later = {st.st_mtime + 10, st.st_mtime + 10};
    ASSERT_EQ(utime((dir / "book.txt").c_str(), &later), 0);
    const run_result changed = prepare(dir, "book.txt");
    // A remade copy keeps the path it had before.
    EXPECT_EQ(changed.out, first.out);
    EXPECT_EQ(read_file(changed.out), "The keeper's r\xF4le.\n");
    EXPECT_NE(changed.err.find("prepared by reader-text"), std::string::npos) << changed.err;
    // and plain now: opened as it is, the prepared copy gone
    write_file(dir / "book.txt", "The keeper's role.\n");
    ASSERT_EQ(utime((dir / "book.txt").c_str(), &later), 0);
    // The book is plain now, so the bare name comes back, and the access check shows the old
    // prepared copy is deleted.
    const run_result plain = prepare(dir, "book.txt");
    EXPECT_EQ(plain.out, "book.txt");
    EXPECT_NE(access(first.out.c_str(), F_OK), 0);
}

TEST(PrepareBook, WhatReaderTextCannotReadOpensAsItIs)
{
    temp_dir dir;
    // 16 header bytes starting with "\x7F" "ELF" and holding NULs, with their length given, then
    // "text".
    write_file(dir / "program", std::string("\x7F"
                                            "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                                            16) +
                                    "text");
    const run_result binary = prepare(dir, "program");
    EXPECT_EQ(binary.status, 0);
    EXPECT_EQ(binary.out, "program");
    EXPECT_NE(binary.err.find("opens as it is"), std::string::npos) << binary.err;
    // A missing book is the only failure: status 1, nothing on stdout and this exact message.
    const run_result missing = prepare(dir, "missing.txt");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "prepare-book: no file missing.txt\n");
    // nothing of a run is left in the cache but what it kept
    for (const auto& entry : std::filesystem::directory_iterator(dir / "cache"))
        EXPECT_NE(entry.path().filename().string().rfind(".prepare", 0), 0u) << entry.path();
}

}  // namespace
