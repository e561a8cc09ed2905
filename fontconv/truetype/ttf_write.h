// Writes a built font as a complete font file.
#pragma once

#include "fontconv/truetype/ttf_font.h"

struct PSStream;

// Sorts the tables by tag, pads each to four bytes, computes the table
// checksums and the head table's checkSumAdjustment, and writes the
// directory and the tables to out. 0 on success; 1 when the head table has
// no body (nothing is written) or the stream refused bytes.
int MakeTTF_Write(TTFFont* font, PSStream* out);

// checkSumAdjustment makes the 32-bit sum of the whole file equal this.
constexpr uint32_t TTF_FILE_CHECKSUM = 0xB1B0AFBA;
