/*
 * Builds the shared category table on the first call, everything 12 except the listed codes, then
 * returns the same writable table, so callers' changes persist.
 */
#include "editor/char_tables.h"

#include <cstring>

uint8_t* buf_catcodes() {
    static uint8_t table[65536];
    static bool ready = false;
    if (!ready) {
        std::memset(table, 12, sizeof table);
        for (unsigned c = 'a'; c <= 'z'; ++c) table[c] = CAT_LETTER;
        for (unsigned c = 'A'; c <= 'Z'; ++c) table[c] = CAT_LETTER;
        table['\\'] = 0;
        table['{'] = 1;
        table['}'] = 2;
        table[' '] = 10;
        table['%'] = 14;
        ready = true;
    }
    return table;
}
