// The outline and hint recorder of the Type 1 to TrueType conversion:
// points, contours, stems, alignment zones and control values.
#include <cmath>
#include <cstring>

#include "fontconv/truetype/t1_to_tt.h"
#include "ps/message.h"

TTConversion TTConv;

namespace {

// Rounds halves away from zero, as the font coordinates were meant.
int32_t RoundAway(float v) { return int32_t(v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f)); }

int32_t FindStem(const TTStem* stems, int32_t first, int32_t count, int32_t coordinate) {
    for (int32_t i = first; i < count; ++i)
        if (std::abs(stems[i].pos - coordinate) <= 1) return i;
    for (int32_t i = first; i < count; ++i)
        if (std::abs(stems[i].pos + stems[i].width - coordinate) <= 1) return i + TT_MAX_STEMS;
    return -1;
}

void AddPointAt(uint8_t flag, float x, float y) {
    TTConversion& c = TTConv;
    if (c.pointCount >= TT_MAX_POINTS) return;
    GlyphPoint& p = c.points[c.pointCount++];
    p.flag = flag;
    p.x = RoundAway(x + y * c.slant);
    p.y = RoundAway(y);
    p.yStem = FindStem(c.hStems, c.hintSetFirstH, c.hStemCount, p.y);
    // In a slanted font vertical stems are not vertical on the grid.
    p.xStem = c.slant == 0 ? FindStem(c.vStems, c.hintSetFirstV, c.vStemCount, p.x) : -1;
}

}  // namespace

void TTF_BeginConversion(PSDict* fontDict, PSDict* charStrings, const PSObject& subrs, const PSObject& otherSubrs,
                         const PSObject& standardEncoding, int32_t lenIV, float slant, bool processHints) {
    TTConversion& c = TTConv;
    c.zoneCount = 0;
    c.blueFuzz = 1;
    c.cvtCount = 0;
    c.slant = slant;
    c.xMin = c.yMin = 32000;
    c.xMax = c.yMax = -32000;
    c.maxPoints = c.maxContours = 0;
    c.maxInstructions = 3;
    c.glyphCount = 0;
    c.processHints = processHints;
    c.lenIV = lenIV;
    c.subrs = subrs;
    c.otherSubrs = otherSubrs;
    c.standardEncoding = standardEncoding;
    c.charStrings = charStrings;
    c.fontDict = fontDict;
    TTF_BeginGlyph();
}

void TTF_SetZones(const int32_t* blueValues, int32_t blueCount, const int32_t* otherBlues, int32_t otherCount,
                  int32_t blueFuzz) {
    TTConversion& c = TTConv;
    c.zoneCount = 0;
    c.blueFuzz = blueFuzz;
    bool full = false;
    auto add = [&](int32_t lower, int32_t upper, bool isTop) {
        if (c.zoneCount == TT_MAX_ZONES) {
            full = true;
            return;
        }
        c.zones[c.zoneCount++] = {upper, lower, isTop};
    };
    for (int32_t i = 0; i + 1 < blueCount; i += 2) add(blueValues[i], blueValues[i + 1], i > 0);
    for (int32_t i = 0; i + 1 < otherCount; i += 2) add(otherBlues[i], otherBlues[i + 1], false);
    if (full) PS_Message("WARNING: MakeTTF: ", "more than 64 alignment zones, the rest are left out");
}

void TTF_BeginGlyph() {
    TTConversion& c = TTConv;
    c.pointCount = 0;
    c.contourCount = 0;
    c.contourEnds[0] = 0;
    c.hStemCount = c.vStemCount = 0;
    c.hintSetFirstH = c.hintSetFirstV = 0;
    c.x = c.y = 0;
    c.pendingSideBearing = c.stemOffset = 0;
    c.advance = 0;
    c.flexActive = false;
    c.stackCount = 0;
    c.nesting = 0;
    c.ended = false;
    c.truncated = false;
}

void TTF_EndGlyph() { TTConv.contourEnds[TTConv.contourCount] = TTConv.pointCount; }

void TTF_AddPoint(uint8_t flag) { AddPointAt(flag, TTConv.x, TTConv.y); }

// A cubic from P0 through P1, P2 to P3 becomes the quadratic control
// points (P0 + 3 P1) / 4 and (3 P2 + P3) / 4, whose implied on-curve
// midpoint is the cubic's own midpoint.
void TTF_CurveTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
    TTConversion& c = TTConv;
    float x1 = c.x + dx1, y1 = c.y + dy1;
    float x2 = x1 + dx2, y2 = y1 + dy2;
    float x3 = x2 + dx3, y3 = y2 + dy3;
    AddPointAt(0, (c.x + 3 * x1) / 4, (c.y + 3 * y1) / 4);
    AddPointAt(0, (3 * x2 + x3) / 4, (3 * y2 + y3) / 4);
    c.x = x3, c.y = y3;
    AddPointAt(2, c.x, c.y);
}

int32_t TTF_CVTIndex(int32_t value) {
    TTConversion& c = TTConv;
    for (int32_t i = 0; i < c.cvtCount; ++i)
        if (c.cvtValues[i] == value) return i;
    if (c.cvtCount == TT_MAX_CVT) {
        PS_Message("TTEncode-ERROR ", "CVT table overfull");
        return 1;
    }
    c.cvtValues[c.cvtCount] = value;
    return c.cvtCount++;
}

// A horizontal stem whose edge lies in an alignment zone is tied to the
// zone: a top zone holds the stem's upper edge at the zone's lower value
// (the flat height), a bottom zone its lower edge at the zone's upper one.
void TTF_HStem(float y, float dy) {
    TTConversion& c = TTConv;
    if (c.hStemCount >= TT_MAX_STEMS) return;
    TTStem stem = {RoundAway(y), RoundAway(dy), -1};
    int32_t lower = stem.pos, upper = stem.pos + stem.width;
    if (stem.width < 1) std::swap(lower, upper);
    for (int32_t i = 0; i < c.zoneCount; ++i) {
        const TTZone& z = c.zones[i];
        int32_t edge = z.isTop ? upper : lower;
        if (edge < z.lower - c.blueFuzz || edge > z.upper + c.blueFuzz) continue;
        if (z.isTop) {
            stem.cvt = TTF_CVTIndex(z.lower);
            if (stem.pos != upper) stem = {upper, lower - upper, stem.cvt};
        } else {
            stem.cvt = TTF_CVTIndex(z.upper);
            if (stem.pos != lower) stem = {lower, upper - lower, stem.cvt};
        }
        break;
    }
    c.hStems[c.hStemCount++] = stem;
}

void TTF_VStem(float x, float dx) {
    TTConversion& c = TTConv;
    if (c.vStemCount >= TT_MAX_STEMS) return;
    c.vStems[c.vStemCount++] = {RoundAway(x + c.stemOffset), RoundAway(dx), -1};
}
