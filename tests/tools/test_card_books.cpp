// scripts/card-books: the books go into the card's folder beside its own
// files and never in place of one, a name starting with "-" is a book, and
// names that FAT takes for one are refused; each book is made in the
// card's table.
#include "tool_child.h"

#include <gtest/gtest.h>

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
        {{"\xC3\x89mile.txt", "\xC3\xA9mile.txt"}, 1, {}},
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

// One card has one table, its font's: a Russian book on a card of cp1251
// is in cp1251's bytes, and on a card of cp1252 romanised.
TEST(CardBooks, BooksAreMadeInTheCardsTable)
{
    const struct {
        const char* table;
        std::string bytes;
    } cases[] = {
        {"cp1251", "\xD0\xF3\xF1\xEB\xE0\xED \xE8 \xCB\xFE\xE4\xEC\xE8\xEB\xE0\n"},
        {"cp1252", "Ruslan i Lyudmila\n"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        const std::string folder = dir / "books";
        mkdir(folder.c_str(), 0755);
        write_file(dir / "poem.txt", "Руслан и Людмила\n");
        const child_result r =
            run_child(CARD_BOOKS, dir, {READER_TEXT, c.table, folder, dir / "poem.txt"});
        EXPECT_EQ(r.status, 0) << c.table << ": " << r.err;
        EXPECT_EQ(read_file(folder + "/poem.txt"), c.bytes) << c.table;
    }
}

}  // namespace
