/*
 * Derives font-wide metrics in one pass over the glyph records, plus two lookups by glyph name for
 * the x and capital heights. Bearings and extent come from glyphs with outlines alone, since an
 * empty glyph has no box to measure. The rounding helper here also keeps single values within 16
 * bits.
 */
#include "fontconv/convert/convert_metrics.h"

#include <algorithm>
#include <cmath>

namespace {

// The top of the named glyph's outline, 0 when the font has none.
int32_t GlyphTop(const ConvertState& state, const char* name) {
    // Names and metrics are parallel lists, so the shorter one bounds the search.
    for (size_t g = 0; g < state.glyphNames.size() && g < state.glyphMetrics.size(); ++g)
        if (state.glyphNames[g] == name && state.glyphMetrics[g].hasOutline) return state.glyphMetrics[g].box[3];
    return 0;
}

}  // namespace

int32_t Convert_FUnits(double value) {
    if (!(value > -32768.5)) return value > 0 ? 32767 : -32768;  // NaN too: the lowest
    if (value >= 32767) return 32767;
    // Halves round away from zero: 10.5 gives 11 and -10.5 gives -11.
    return int32_t(std::lround(value));
}

ConvertFontMetrics Convert_FontMetrics(const ConvertState& state) {
    ConvertFontMetrics m;
    bool anyOutline = false;
    int64_t advanceSum = 0;
    int32_t advanceCount = 0;
    for (const ConvertGlyphMetrics& g : state.glyphMetrics) {
        m.advanceWidthMax = std::max(m.advanceWidthMax, g.advance);
        // Zero advances stay out of the mean: 500, 0 and 700 average 600.
        if (g.advance > 0) advanceSum += g.advance, ++advanceCount;
        if (!g.hasOutline) continue;
        // hmtx gives each glyph with an outline its xMin as side bearing.
        const int32_t lsb = g.box[0], rsb = g.advance - g.box[2];
        // The first outline sets the starting values; minima begun at 0 would hide bearings that
        // are all positive, such as 40 and 60.
        if (!anyOutline) {
            m.minLeftSideBearing = lsb, m.minRightSideBearing = rsb, m.xMaxExtent = g.box[2];
            anyOutline = true;
        } else {
            m.minLeftSideBearing = std::min(m.minLeftSideBearing, lsb);
            m.minRightSideBearing = std::min(m.minRightSideBearing, rsb);
            m.xMaxExtent = std::max(m.xMaxExtent, g.box[2]);
        }
    }
    if (advanceCount) m.xAvgCharWidth = int32_t(std::lround(double(advanceSum) / advanceCount));
    m.xHeight = GlyphTop(state, "x");
    m.capHeight = GlyphTop(state, "H");
    return m;
}
