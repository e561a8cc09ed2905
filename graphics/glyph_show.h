// Filled glyphs of outline fonts painted from the glyph cache, for a
// driver that sets glyphs into pixels itself (graphics/glyph_cache.h).
#pragma once

#include <cstdint>

#include "graphics/font_record.h"
#include "graphics/matrix.h"

// The result of GlyphShow_Paint when the glyph must be filled as a path.
constexpr int32_t GLYPH_SHOW_DECLINED = -1;

// Whether glyphs of the record can go through the cache in the current
// state (a filled font, a plain colour, no bounding-box trackers, a
// driver that sets glyphs now); its map from device units to pixels goes
// to units_to_pixels.
bool GlyphShow_Possible(const FontRecord* record, Matrix* units_to_pixels);

// Paints one glyph (the code, or without it the glyph named glyph_name)
// from the cache, making and keeping its bitmap when missing, and moves
// the current point by its advance. 0, the error of the glyph's outline,
// or GLYPH_SHOW_DECLINED with nothing painted or moved.
int32_t GlyphShow_Paint(FontRecord* record, const Matrix& units_to_pixels, const uint8_t* code,
                        int32_t glyph_name);
