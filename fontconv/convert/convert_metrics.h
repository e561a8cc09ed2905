// The font-wide metrics of a converted font, computed from its glyphs:
// the values hhea, OS/2 and post carry for layout and rasterizers.
#pragma once

#include <cstdint>

#include "fontconv/convert/convert_state.h"

struct ConvertFontMetrics {
    int32_t advanceWidthMax = 0;
    int32_t minLeftSideBearing = 0;
    int32_t minRightSideBearing = 0;
    int32_t xMaxExtent = 0;
    int32_t xAvgCharWidth = 0;  // the mean of the non-zero advances
    int32_t xHeight = 0;        // top of "x", 0 without that glyph
    int32_t capHeight = 0;      // top of "H", 0 without that glyph
};

// From the glyphs in state.glyphMetrics and state.glyphNames.
ConvertFontMetrics Convert_FontMetrics(const ConvertState& state);
