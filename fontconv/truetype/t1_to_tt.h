// Type 1 charstrings to TrueType glyphs.
//
// A charstring interpreter that draws nothing: it records the outline as
// TrueType points (each cubic Bézier becomes two quadratic control
// points), the glyph's stem hints and the font's alignment zones, and the
// glyph writer turns them into glyf, loca and hmtx entries with a small
// TrueType instruction program that keeps stems and zones crisp at small
// sizes. One conversion runs at a time: all state lives in TTConv.
#pragma once

#include <cstdint>

#include "fontconv/truetype/ttf_font.h"
#include "ps/dict.h"
#include "ps/object.h"

constexpr int TT_MAX_POINTS = 2048;
constexpr int TT_MAX_STEMS = 512;
constexpr int TT_MAX_ZONES = 64;
constexpr int TT_MAX_CVT = 4096;
// The Type 1 format needs 24 operands; a few fonts push a little more.
constexpr int TT_CHARSTRING_STACK = 48;
// Subroutines nest at most ten deep in the format; deeper is a
// subroutine that calls itself.
constexpr int TT_MAX_NESTING = 10;
constexpr uint16_t TT_CHARSTRING_KEY = 4330;

// flag: 0 off-curve control point, 1 first point of a contour, 2 on-curve
// point ending a segment. yStem/xStem: index of the stem whose lower (or
// left) edge the point lies on, that index + 512 for the other edge, or
// -1.
struct GlyphPoint {
    uint8_t flag;
    int32_t x, y;
    int32_t yStem, xStem;
};

struct TTStem {
    int32_t pos, width;
    int32_t cvt;  // control value index, or -1
};

struct TTZone {
    int32_t upper, lower;
    bool isTop;
};

struct TTConversion {
    // Per glyph.
    GlyphPoint points[TT_MAX_POINTS];
    int32_t pointCount;
    int32_t contourEnds[TT_MAX_POINTS + 1];  // the entry after the last contour holds the point count
    int32_t contourCount;
    TTStem hStems[TT_MAX_STEMS];
    int32_t hStemCount;
    TTStem vStems[TT_MAX_STEMS];
    int32_t vStemCount;
    int32_t hintSetFirstH, hintSetFirstV;
    float x, y;
    float pendingSideBearing, stemOffset, advance;
    bool flexActive;
    float stack[TT_CHARSTRING_STACK];
    int32_t stackCount;
    int32_t nesting;
    bool ended;      // endchar ran, or the rest of the glyph was dropped
    bool truncated;  // the point table filled up

    // For the whole conversion.
    TTZone zones[TT_MAX_ZONES];
    int32_t zoneCount;
    int32_t blueFuzz;
    int32_t cvtValues[TT_MAX_CVT];
    int32_t cvtCount;
    float slant;  // FontMatrix[2] / FontMatrix[0]
    int32_t xMin, yMin, xMax, yMax;
    int32_t maxPoints, maxContours, maxInstructions;
    int32_t glyphCount;
    bool processHints;
    // The box of the glyph written last (all zero without contours).
    int32_t glyphBox[4];
    bool glyphHasOutline;

    // Font data.
    int32_t lenIV;           // negative: charstrings are not enciphered
    PSObject subrs;          // Private /Subrs (array, or null)
    PSObject otherSubrs;     // Private /OtherSubrs (array, or null)
    PSObject standardEncoding;
    PSDict* charStrings;
    PSDict* fontDict;        // on the dictionary stack while an OtherSubr runs
};

extern TTConversion TTConv;

// Starts a conversion: empties the control values and zones, resets the
// font box and maxima, takes the font data (lenIV default 4).
void TTF_BeginConversion(PSDict* fontDict, PSDict* charStrings, const PSObject& subrs, const PSObject& otherSubrs,
                         const PSObject& standardEncoding, int32_t lenIV, float slant, bool processHints);
// Zones from BlueValues and OtherBlues pairs (the first BlueValues pair is
// the baseline zone, later ones top zones; OtherBlues are bottom zones).
// Pairs past the 64 places are left out with a warning.
void TTF_SetZones(const int32_t* blueValues, int32_t blueCount, const int32_t* otherBlues, int32_t otherCount,
                  int32_t blueFuzz);
// Resets the per-glyph state.
void TTF_BeginGlyph();
// Interprets one charstring (enciphered unless lenIV is negative) into the
// context; recursive for subroutines and seac components.
void TTF_CharPath(const uint8_t* bytes, int32_t length);
// Closes the last contour: the entry after it holds the point count.
void TTF_EndGlyph();

void TTF_AddPoint(uint8_t flag);
void TTF_CurveTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3);
// Index of value in the control value list, appended when absent.
int32_t TTF_CVTIndex(int32_t value);
// Records hstem/vstem hints (coordinates relative to the glyph origin).
void TTF_HStem(float y, float dy);
void TTF_VStem(float x, float dx);

// A push instruction appended to the glyf table.
void TTF_PushValue(TTFFont* font, int32_t value);
// Writes a glyph into glyf, loca and hmtx; returns its glyph index.
int32_t MakeTTF_Glyph(TTFFont* font, int32_t contourCount, const int32_t* contourEnds, const GlyphPoint* points,
                      int32_t advanceWidth);
