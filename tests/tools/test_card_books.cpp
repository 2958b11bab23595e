// scripts/card-books: the books go into the card's folder beside its own
// files and never in place of one, a name starting with "-" or "." is a
// book, and names that FAT takes for one are refused; each book is made in
// the card's table.
#include "harness/launch.h"
#include "tool_child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(CardBooks, BooksNeverReplaceTheCardsOwnFiles)
{
    const std::vector<std::string> own = {"README.txt", "bookmarks", "font-licence.txt",
                                          "font.bmp",   "reader",    "reader.sh"};
    struct {
        std::vector<std::string> books;
        int status;
        std::vector<std::string> added;
    } cases[] = {
        {{"README.txt"}, 1, {}},
        {{"Readme.html"}, 1, {}},
        {{"font-licence.txt"}, 1, {}},
        {{"story.txt", "FONT-LICENCE.md"}, 1, {}},
        {{"-story.txt"}, 0, {"-story.txt"}},
        // converted, then left off the card without a word: the reader lists it
        {{".hidden.txt", "..two dots.txt"}, 0, {"..two dots.txt", ".hidden.txt"}},
        {{"\xC3\x89mile.txt", "\xC3\xA9mile.txt"}, 1, {}},
        // romanised: a name beyond ASCII made no card at all
        {{"\xC3\x89mile.txt", "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0.txt"},
         0,
         {"Anna.txt", "Emile.txt"}},
        {{"story.txt", "Bookmarks.txt"}, 0, {"Bookmarks.txt", "story.txt"}},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        const std::string folder = dir / "reader";
        mkdir(folder.c_str(), 0755);
        for (const std::string& name : own)
            write_file(folder + "/" + name, "the card's own " + name);
        std::vector<std::string> args = {READER_TEXT, "cp1252", folder};
        for (const std::string& book : c.books) {
            write_file(dir / book, "<p>The book " + book + ".</p>");
            args.push_back(dir / book);
        }
        const child_result r = run_child(CARD_BOOKS, dir, args);
        EXPECT_EQ(r.status, c.status) << c.books[0] << ": " << r.err;
        std::vector<std::string> expected = own;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in(folder), expected) << c.books[0];
        for (const std::string& name : own)
            EXPECT_EQ(read_file(folder + "/" + name), "the card's own " + name) << c.books[0];
    }
}

// One card has one table, its font's: a Russian, a Greek and a Polish
// book on a card of their table are in its bytes (written out here from
// the code pages' own tables), and on a card of cp1252 romanised.
TEST(CardBooks, BooksAreMadeInTheCardsTable)
{
    const struct {
        const char* table;
        std::string text, bytes;
    } cases[] = {
        {"cp1251", "Руслан и Людмила\n",
         "\xD0\xF3\xF1\xEB\xE0\xED \xE8 \xCB\xFE\xE4\xEC\xE8\xEB\xE0\n"},
        {"cp1252", "Руслан и Людмила\n", "Ruslan i Lyudmila\n"},
        {"cp1253", "Ιθάκη\n", "\xC9\xE8\xDC\xEA\xE7\n"},
        {"cp1250", "Zażółć gęślą\n", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9\n"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        const std::string folder = dir / "books";
        mkdir(folder.c_str(), 0755);
        write_file(dir / "poem.txt", c.text);
        const child_result r =
            run_child(CARD_BOOKS, dir, {READER_TEXT, c.table, folder, dir / "poem.txt"});
        EXPECT_EQ(r.status, 0) << c.table << ": " << r.err;
        EXPECT_EQ(read_file(folder + "/poem.txt"), c.bytes) << c.table;
    }
}

// Ended by a signal (Ctrl-C, SIGTERM) while reader-text reads a book, the
// script was ended at once, without its EXIT trap, and its folder of books
// stayed in TMPDIR. It now ends when reader-text has, leaving nothing.
TEST(CardBooks, AnEndingSignalLeavesNothing)
{
    temp_dir dir;
    const std::string folder = dir / "reader", tmp = dir / "tmp";
    mkdir(folder.c_str(), 0755);
    mkdir(tmp.c_str(), 0755);
    ASSERT_EQ(mkfifo((dir / "book.txt").c_str(), 0644), 0);
    const pid_t child =
        launch(CARD_BOOKS, {.args = {READER_TEXT, "cp1252", folder, dir / "book.txt"},
                            .env = {{"TMPDIR", tmp}},
                            .err = dir / "stderr"});
    // opening the FIFO waits for reader-text to open it: the signal comes
    // while it reads
    const int book = open((dir / "book.txt").c_str(), O_WRONLY);
    ASSERT_NE(book, -1);
    kill(child, SIGTERM);
    const std::string text = "A book that came through a pipe.\n";
    EXPECT_EQ(write(book, text.data(), text.size()), ssize_t(text.size()));
    close(book);
    const int status = wait_to_end(child);
    EXPECT_NE(status, 0) << read_file(dir / "stderr");
    EXPECT_TRUE(names_in(tmp).empty()) << names_in(tmp)[0] << " left";
    EXPECT_TRUE(names_in(folder).empty());
}

}  // namespace
