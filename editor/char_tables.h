// The editor's category codes, as in TeX: 0 escape, 1 begin group, 2 end
// group, 10 blank, 11 letter, 12 other, 14 comment. The script changes them
// through the editor's operators; searches read them for word boundaries.
#pragma once

#include <cstdint>

constexpr uint8_t CAT_LETTER = 11;

// The table for all 65,536 codes, set to the defaults on first use.
uint8_t* buf_catcodes();

inline bool buf_isletter(unsigned code) { return buf_catcodes()[code & 0xFFFF] == CAT_LETTER; }
