// Searching a buffer for a byte pattern.
#pragma once

#include <cstdint>

struct TextBuffer;

// Options of both searches.
enum : int {
    BUF_SEARCH_BACKWARD = 0x01,
    BUF_SEARCH_WORDS = 0x02,  // a letter at either end of the pattern must be a word boundary
};

// The case table that buf_search and buf_comparetext compare through (256
// entries), or none for an exact comparison. Set by the caller for the
// time of a call.
extern const unsigned char* buf_casetable;

// 0 when n bytes agree through the case table; a zero byte on either side
// ends the comparison as a mismatch.
int buf_comparetext(const char* a, const char* b, int n);

// From (line, column): forwards gives the position after the first match
// and -length, backwards the start of the last match before the position
// and +length, 0 when nothing matches. A match may cross one soft line end
// where the pattern has a blank.
int buf_search(TextBuffer* buffer, int line, int column, const char* pattern, int length,
               int options, int* out_line, short* out_column);

// Searches between two positions (forwards when the first is before the
// second) with every code mapped through table (256 entries, or 65,535 for
// wide mode, in which pattern and text are decoded from UTF-8). A hard line
// end reads as code 10 and a soft one as 32. Same result convention.
int buf_searchtext(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                   const char* pattern, int length, int options, int* out_line, short* out_column,
                   const uint16_t* table, int wide);
