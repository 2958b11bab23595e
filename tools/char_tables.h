// The character tables a font strip can be made for: which character each
// byte shows. Bytes below 128 are ASCII in every table; the tables differ
// from 128 up. reader-font draws these characters, reader-text writes these
// bytes, so both read this one definition.
#pragma once

// ascii is no font's table but the bytes every table shares: names given
// in it show the same whatever the font, and on every FAT code page.
enum class char_table { cp1252, latin1, cp437, ascii };

// The table of a -t name (never ascii); false when there is none of that
// name.
bool find_char_table(const char* name, char_table* table);

// The names, as a usage message lists them.
constexpr const char* CHAR_TABLE_NAMES = "cp1252, latin1 or cp437";

// The Unicode character byte shows in table, or 0 when it shows none.
char32_t table_character(char_table table, int byte);
