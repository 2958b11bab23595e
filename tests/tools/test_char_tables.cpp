// The character tables both tools share: each is ICU's code page, every
// table opens, and each keeps the letters of the languages it is for, in
// reader-text's output and in reader-font's strip; a letter a table lacks
// loses its accents as before.
#include "char_tables.h"
#include "support/tool_support.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace {

char_table table_named(const char* name)
{
    char_table t;
    EXPECT_TRUE(find_char_table(name, &t)) << name;
    return t;
}

// Bytes in a table back to UTF-8, through ICU's converter of the table.
std::string from_table(const char* name, const std::string& bytes)
{
    const char_table t = table_named(name);
    std::string utf8(bytes.size() * 4 + 1, '\0');
    UErrorCode error = U_ZERO_ERROR;
    utf8.resize(
        size_t(ucnv_convert("UTF-8", CHAR_TABLES[t.index].converter, utf8.data(),
                            int32_t(utf8.size()), bytes.data(), int32_t(bytes.size()), &error)));
    EXPECT_TRUE(U_SUCCESS(error)) << name;
    return utf8;
}

TEST(CharTables, EachIsAnIcuCodePageWithAsciiBelow128)
{
    std::set<std::string> names;
    for (size_t k = 0; k < CHAR_TABLE_COUNT; k++) {
        const char_table t{k};
        EXPECT_TRUE(names.insert(CHAR_TABLES[k].name).second) << "twice: " << CHAR_TABLES[k].name;
        for (int byte = 0; byte < 0x80; byte++)
            EXPECT_EQ(table_character(t, byte), char32_t(byte)) << CHAR_TABLES[k].name;
        int characters = 0;
        for (int byte = 0x80; byte < 0x100; byte++) {
            const char32_t c = table_character(t, byte);
            characters += c != 0;
            EXPECT_FALSE(c >= 0x80 && c < 0xA0) << CHAR_TABLES[k].name << ": a control";
        }
        EXPECT_GE(characters, 80) << CHAR_TABLES[k].name;
    }
    EXPECT_EQ(char_table_names().rfind("cp1252, latin1, cp437, ", 0), 0u);
    char_table none;
    EXPECT_FALSE(find_char_table("cp1255", &none)) << "Hebrew, written right to left";
}

// Bytes written out here from each code page's published table: the
// independent check of what ICU gives.
TEST(CharTables, TheirLettersWhereTheCodePagesPutThem)
{
    const struct {
        const char* table;
        int byte;
        char32_t character;
    } cases[] = {
        {"cp1252", 0x80, U'€'}, {"cp1252", 0x81, 0},    {"cp1252", 0xE9, U'é'},
        {"latin1", 0x80, 0},    {"latin1", 0xE9, U'é'}, {"cp437", 0x82, U'é'},
        {"cp437", 0xC4, U'─'},  {"cp1250", 0xA3, U'Ł'}, {"cp1250", 0xE8, U'č'},
        {"cp1250", 0xF5, U'ő'}, {"cp1251", 0xC0, U'А'}, {"cp1251", 0xFF, U'я'},
        {"cp1251", 0xB3, U'і'}, {"cp1253", 0xC1, U'Α'}, {"cp1253", 0xDC, U'ά'},
        {"cp1253", 0xA2, U'Ά'}, {"cp1254", 0xF0, U'ğ'}, {"cp1254", 0xFD, U'ı'},
        {"cp1257", 0xE0, U'ą'}, {"cp1257", 0xFE, U'ž'}, {"latin3", 0xC5, U'Ċ'},
        {"latin3", 0xFD, U'ŭ'}, {"latin8", 0xD0, U'Ŵ'}, {"latin8", 0xFE, U'ŷ'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table_character(table_named(c.table), c.byte), c.character)
            << c.table << " " << std::hex << c.byte;
}

// A book in its own script keeps its letters in its table, and an accented
// word of another language loses its accents there, as ever.
TEST(CharTables, ReaderTextKeepsTheLettersOfTheTablesLanguages)
{
    const struct {
        const char* table;
        std::string text, kept;
    } cases[] = {
        {"cp1251", "Евгений Онегин, café\n", "Евгений Онегин, cafe\n"},
        {"cp1251", "Ще не вмерла України і слава\n", "Ще не вмерла України і слава\n"},
        {"cp1253", "Θέλεις να σου πω, Łódź\n", "Θέλεις να σου πω, Lodz\n"},
        {"cp1250", "Zażółć gęślą jaźń, Příliš žluťoučký kůň\n",
         "Zażółć gęślą jaźń, Příliš žluťoučký kůň\n"},
        {"cp1254", "Ağaç ılık İstanbul şöyle\n", "Ağaç ılık İstanbul şöyle\n"},
        {"cp1257", "Ąžuolas, Rīga, Tallinn õun\n", "Ąžuolas, Rīga, Tallinn õun\n"},
        {"latin3", "Ħamrun ċaċċ, ĉiuĵaŭde\n", "Ħamrun ċaċċ, ĉiuĵaŭde\n"},
        {"latin8", "Ŵyr ŷd\n", "Ŵyr ŷd\n"},
        {"cp1252", "Евгений, Zażółć\n", "Yevgeniy, Zazólc\n"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "book.txt", c.text);
        const tool_result r = run_tool(READER_TEXT, dir, {"-t", c.table, dir / "book.txt"});
        EXPECT_EQ(r.status, 0) << c.table << ": " << r.err;
        EXPECT_EQ(from_table(c.table, r.out), c.kept) << c.table;
    }
}

// -t auto picks the table that keeps the most of the book's letters, says
// which in one line, and writes what that table gives; it is never the
// default, which stays cp1252.
TEST(CharTables, AutoPicksTheTableThatKeepsTheMostLetters)
{
    const struct {
        const char* text;
        const char* table;
    } cases[] = {
        {"Евгений Онегин\n", "cp1251"},
        {"Σα βγεις στον πηγαιμό για την Ιθάκη\n", "cp1253"},
        {"Litwo! Ojczyzno moja! ty jesteś jak zdrowie\n", "cp1250"},
        {"Příliš žluťoučký kůň úpěl ďábelské ódy\n", "cp1250"},
        {"Ağaç ılık, şöyle\n", "cp1254"},
        {"Ąžuolas, Rīga, Ēriks\n", "cp1257"},
        {"Effi Briest, Fräulein, Straße\n", "cp1252"},
        {"plain ASCII\n", "cp1252"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "book.txt", c.text);
        const tool_result automatic = run_tool(READER_TEXT, dir, {"-t", "auto", dir / "book.txt"});
        const tool_result named = run_tool(READER_TEXT, dir, {"-t", c.table, dir / "book.txt"});
        EXPECT_EQ(automatic.status, 0) << c.text << automatic.err;
        EXPECT_EQ(automatic.out, named.out) << c.text;
        EXPECT_NE(automatic.err.find(std::string(": table ") + c.table + " ("), std::string::npos)
            << automatic.err;
        EXPECT_EQ(std::count(automatic.err.begin(), automatic.err.end(), '\n'), 1) << automatic.err;
    }
    // the default is cp1252, Russian romanised
    temp_dir dir;
    write_file(dir / "book.txt", "Евгений Онегин\n");
    EXPECT_EQ(run_tool(READER_TEXT, dir, {dir / "book.txt"}).out, "Yevgeniy Onegin\n");
}

// With -d, one table for every book, as a card has one font.
TEST(CharTables, AutoPicksOneTableForAllTheBooksOfAFolder)
{
    temp_dir dir;
    mkdir((dir / "out").c_str(), 0755);
    write_file(dir / "ruslan.txt", "Руслан и Людмила\n");
    write_file(dir / "cafe.txt", "Café\n");
    const tool_result r = run_tool(
        READER_TEXT, dir, {"-t", "auto", "-d", dir / "out", dir / "ruslan.txt", dir / "cafe.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("/out: table cp1251 ("), std::string::npos) << r.err;
    EXPECT_EQ(from_table("cp1251", read_file(dir / "out/ruslan.txt")), "Руслан и Людмила\n");
    EXPECT_EQ(read_file(dir / "out/cafe.txt"), "Cafe\n");
}

// DejaVu Sans, the bundled font's, has every letter of every table.
TEST(CharTables, ReaderFontMakesAFontForEachTable)
{
    for (const char_table_info& t : CHAR_TABLES) {
        temp_dir dir;
        const tool_result r =
            run_tool(READER_FONT, dir, {"-t", t.name, "-o", dir / "font.bmp", READER_FONT_FILE});
        EXPECT_EQ(r.status, 0) << t.name << ": " << r.err;
        EXPECT_EQ(r.err.find("lacks"), std::string::npos) << t.name << ": " << r.err;
        EXPECT_EQ(read_file(dir / "font.bmp").substr(0, 2), "BM") << t.name;
    }
}

}  // namespace
