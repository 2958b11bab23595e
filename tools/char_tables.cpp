// The character tables' characters, asked of ICU's converters once for each
// table a tool uses: ICU's data and not a table typed here, the same on
// every machine and in every locale.
#include "char_tables.h"

#include "common/fail.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes 128 to 255 of each table, 0 for none; made when first asked for.
char32_t upper[CHAR_TABLE_COUNT][128];
bool made[CHAR_TABLE_COUNT];

void make_table(size_t k)
{
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(CHAR_TABLES[k].converter, &error);
    if (U_FAILURE(error))
        fail("ICU has no converter %s for the table %s", CHAR_TABLES[k].converter,
             CHAR_TABLES[k].name);
    // a byte the table has no character for is an error, not a substitute
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    for (int byte = 0x80; byte < 0x100; byte++) {
        const char in = char(byte);
        UChar out[4];
        error = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &error);
        UChar32 c = 0;
        if (U_SUCCESS(error) && n == 1)
            c = out[0];
        else if (U_SUCCESS(error) && n == 2 && U16_IS_LEAD(out[0]) && U16_IS_TRAIL(out[1]))
            c = U16_GET_SUPPLEMENTARY(out[0], out[1]);
        // the C1 controls some converters give the bytes they leave open
        upper[k][byte - 0x80] = c == 0 || (c >= 0x80 && c < 0xA0) || c == 0xFFFD ? 0 : char32_t(c);
    }
    ucnv_close(converter);
    made[k] = true;
}

}  // namespace

bool find_char_table(const char* name, char_table* table)
{
    for (size_t k = 0; k < CHAR_TABLE_COUNT; k++)
        if (!strcmp(name, CHAR_TABLES[k].name)) {
            table->index = k;
            return true;
        }
    return false;
}

std::string char_table_names()
{
    std::string names;
    for (size_t k = 0; k < CHAR_TABLE_COUNT; k++)
        names += std::string(k == 0                      ? ""
                             : k + 1 == CHAR_TABLE_COUNT ? " or "
                                                         : ", ") +
                 CHAR_TABLES[k].name;
    return names;
}

void list_char_tables()
{
    for (const char_table_info& t : CHAR_TABLES)
        printf("%-8s %s\n", t.name, t.languages);
    exit(fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1);
}

char32_t table_character(char_table table, int byte)
{
    if (byte < 0x80)
        return char32_t(byte);
    if (table.index == ASCII_TABLE.index)
        return 0;
    if (!made[table.index])
        make_table(table.index);
    return upper[table.index][byte - 0x80];
}
