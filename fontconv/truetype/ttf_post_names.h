// Glyph names from a post table.
#pragma once

#include <cstdint>
#include <vector>

#include "fontconv/truetype/ttf_font_values.h"

// Name ids of glyphs 0 .. numGlyphs - 1 (0 where the table names none).
// Formats 1.0, 2.0 and 2.5; format 3.0 holds no names and fails with a
// warning, any other format with an error. forInfo selects the wording
// of the info reader's messages. false on failure or a cut file.
bool TTF_ReadPostNames(TTFSource* source, const TTFTableRef& table, uint32_t numGlyphs, bool forInfo,
                       std::vector<int32_t>* names);
