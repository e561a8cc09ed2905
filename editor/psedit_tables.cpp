/*
 * Keeps the line end marks and the alternate category codes, and resets the main category table by
 * filling it with 12 before writing the exceptions.
 */
#include "editor/psedit_tables.h"

#include <cstring>

#include "editor/char_tables.h"

LineBreakMarks psedit_linebreakmarks;

uint8_t* psedit_altcatcodes() {
    static uint8_t table[256];
    return table;
}

void PSEdit_ResetCatcodes() {
    uint8_t* table = buf_catcodes();
    std::memset(table, 12, 65536);
    for (unsigned c = 'a'; c <= 'z'; ++c) table[c] = CAT_LETTER;
    for (unsigned c = 'A'; c <= 'Z'; ++c) table[c] = CAT_LETTER;
    table[' '] = 10;
    table['\t'] = 10;
    table['\\'] = 0;
    table['%'] = 14;
}
