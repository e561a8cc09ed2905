// The keyword table of specials: the beginning of a special's text picks
// a handler code. Keywords are kept in buckets by their first character
// (letters folded to lower case), sorted case-insensitively inside a
// bucket, so a lookup is one binary search in one bucket.
#pragma once

#include <cstdint>
#include <string>

// The built-in handler codes. A code above DVI_SPECIAL_LAST_BUILTIN is the
// value of an operator the prolog bound to its keyword.
enum DVI_Special_Code : int32_t {
    DVI_SPECIAL_UNDEFINED = 0,
    DVI_SPECIAL_EM = 1,
    DVI_SPECIAL_IGNORE = 2,
    DVI_SPECIAL_HTML = 3,
    DVI_SPECIAL_SVG = 4,
    DVI_SPECIAL_OM = 5,
    DVI_SPECIAL_SRC = 6,
    DVI_SPECIAL_BACKGROUND = 7,
    DVI_SPECIAL_COLOR = 8,
    DVI_SPECIAL_PS = 9,
    DVI_SPECIAL_LITERAL_HEADER = 10,
    DVI_SPECIAL_QUOTE = 11,
    DVI_SPECIAL_HEADER = 12,
    DVI_SPECIAL_PSFILE = 13,
    DVI_SPECIAL_PAPERSIZE = 14,
    DVI_SPECIAL_LANDSCAPE = 15,
    DVI_SPECIAL_LAST_BUILTIN = 15,
};

constexpr int DVI_SPECIAL_TABLE_SIZE = 128;

// Enters `keyword` with `code`; a keyword already present (in any case)
// only takes the new code. Returns the code, or 0 when the table is full.
int32_t Set_Special(const std::string& keyword, int32_t code);
// The code of exactly `keyword` (case-insensitive), 0 when absent.
int32_t Get_Special(const std::string& keyword);
// Empties the table and enters the built-in keywords.
void Init_Special_Table();

// The entry a special's text selects: the exact keyword, else the entry
// just before where the text would sort, when its keyword is a prefix of
// the text. `keyword` receives the matched (or nearest) keyword.
int32_t DVI_Lookup_Special(const std::string& text, std::string* keyword);
