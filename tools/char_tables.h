// The character tables a font strip can be made for: which character each
// byte shows. Bytes below 128 are ASCII in every table; the tables differ
// from 128 up, each a single-byte code page of ICU's. reader-font draws
// these characters, reader-text writes these bytes, so both read this one
// list. Scripts written right to left or with thousands of characters have
// none: the reader lays lines out left to right, one glyph a byte.
#pragma once

#include <cstddef>
#include <string>

struct char_table_info {
    const char* name;       // as -t names it
    const char* converter;  // ICU's name for it
    const char* languages;  // what it is for
};

// In the order a usage lists them and a tie goes to.
inline constexpr char_table_info CHAR_TABLES[] = {
    {"cp1252", "windows-1252", "English and Western European languages"},
    {"latin1", "ISO-8859-1", "Western European, as ISO-8859-1"},
    {"cp437", "ibm-437", "the PC's first table: box drawing, Greek for mathematics"},
    {"cp1250", "windows-1250", "Polish, Czech, Slovak, Hungarian, Slovene, Croatian, Romanian"},
    {"cp1251", "windows-1251", "Russian, Ukrainian, Belarusian, Bulgarian, Serbian, Macedonian"},
    {"cp1253", "windows-1253", "Greek"},
    {"cp1254", "windows-1254", "Turkish"},
    {"cp1257", "windows-1257", "Estonian, Latvian, Lithuanian"},
    {"latin3", "ISO-8859-3", "Maltese, Esperanto"},
    {"latin8", "ISO-8859-14", "Welsh, Irish, Scottish Gaelic"},
};
inline constexpr size_t CHAR_TABLE_COUNT = sizeof CHAR_TABLES / sizeof CHAR_TABLES[0];

// A table, as its place in CHAR_TABLES.
struct char_table {
    size_t index = 0;
};

// No font's table but the bytes every table shares: names given in it show
// the same whatever the font, and on every FAT code page. -t never names it.
inline constexpr char_table ASCII_TABLE{CHAR_TABLE_COUNT};

// The table of a -t name (never ascii); false when there is none of that
// name.
bool find_char_table(const char* name, char_table* table);

// The names, as a usage message lists them: "cp1252, latin1, ... or latin8".
std::string char_table_names();

// Prints each table's name and what it is for, a line each, and exits: the
// tools' --tables.
[[noreturn]] void list_char_tables();

// The Unicode character byte shows in table, or 0 when it shows none (a
// byte without a character, or a control).
char32_t table_character(char_table table, int byte);
