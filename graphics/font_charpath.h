// Glyph outlines of outline fonts appended to the current path.
//
// Font_CharPath picks the reader by FontType: 1 and 2 the Type 1
// charstring reader, 42 the TrueType reader. The outlines start at the
// current point and the current point ends advanced by the glyphs' widths
// (Metrics entries override the fonts' own widths).
#pragma once

#include <cstdint>

#include "graphics/matrix.h"
#include "ps/dict.h"

// With bytes, each byte is a code mapped through the font's Encoding;
// without, glyph_name is the name id of one glyph. Without a matrix the
// font's own FontMatrix is used. 0, or "invalidfont" after "charpath
// WARNING: Inconsistent font: <reason>".
int32_t Font_CharPath(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count, int32_t glyph_name);
// The same current point without the outlines where the format gives a
// glyph's width before its outline (Type 1: hsbw or sbw): what measuring
// (stringwidth) needs, at a fraction of the cost. The path may hold the
// glyphs' first moves.
int32_t Font_CharAdvance(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count,
                         int32_t glyph_name);
int32_t Type1_CharPath(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count, int32_t glyph_name);
int32_t T42_CharPath(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count, int32_t glyph_name);

// The width of a glyph from the Metrics dictionary of the font being
// drawn (a number, or the second element of an array), else fallback.
float Font_MetricsWidth(int32_t glyph_name, float fallback);
