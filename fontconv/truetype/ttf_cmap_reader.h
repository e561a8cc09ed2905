// The character map of a font file as the loaders read it: the Windows
// subtable (platform 3, encoding 1, else encoding 0) in format 4.
#pragma once

#include <cstdint>
#include <functional>

#include "fontconv/truetype/ttf_font_values.h"

constexpr uint32_t TTF_CMAP_MAX_SEGMENTS = 4096;

// Calls visit(code, glyph) for every code of the subtable that reaches a
// glyph below numGlyphs. false after a message when the font has no such
// subtable, it is not format 4, or the file is cut. forInfo selects the
// wording of the info reader's message.
bool TTF_WalkCmap(TTFSource* source, const TTFTableRef& table, uint32_t numGlyphs, bool forInfo,
                  const std::function<void(uint32_t code, uint32_t glyph)>& visit);
