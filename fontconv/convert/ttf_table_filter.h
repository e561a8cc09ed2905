// A write-only stream whose bytes become the body of a new table of a font
// being built, so that writers made for streams (the CFF writer) can fill
// a table.
#pragma once

#include <cstdint>

#include "fontconv/truetype/ttf_font.h"

// Adds the table to the font and opens the stream: 0 and its slot in
// *slot, or "limitcheck" when no stream slot is free or the table cannot
// be made. Closing the stream writes its last bytes and lets go of the
// table, which stays with the font.
int32_t TTF_OpenTableFilter(uint32_t tag, TTFFont* font, int* slot);
