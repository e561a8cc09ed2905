// Writers of the fixed-layout tables of a font being built. Each creates
// its table in the font's list on first use (TTF_SlotTable) and appends
// the table's bytes in the OpenType layout.
#pragma once

#include <cstdint>

#include "fontconv/truetype/ttf_font.h"

struct TTFHeadRecord {
    uint32_t fontRevision;  // 16.16 fixed
    uint16_t flags;
    uint16_t unitsPerEm;
    int16_t xMin, yMin, xMax, yMax;
    uint16_t macStyle;
    uint16_t lowestRecPPEM;
    int16_t fontDirectionHint;
    int16_t indexToLocFormat;  // 0 short loca offsets, 1 long
};

struct TTFHheaRecord {
    int16_t ascender, descender, lineGap;
    uint16_t advanceWidthMax;
    int16_t minLeftSideBearing, minRightSideBearing, xMaxExtent;
    int16_t caretSlopeRise, caretSlopeRun;
    uint16_t numberOfHMetrics;
};

// The fourteen fields of a version 1.0 maxp table, in the table's order.
struct TTFMaxpRecord {
    uint16_t numGlyphs, maxPoints, maxContours, maxCompositePoints, maxCompositeContours;
    uint16_t maxZones, maxTwilightPoints, maxStorage, maxFunctionDefs, maxInstructionDefs;
    uint16_t maxStackElements, maxSizeOfInstructions, maxComponentElements, maxComponentDepth;
};

// Byte offset of checkSumAdjustment in the head table.
constexpr uint32_t TTF_HEAD_CHECKSUM_ADJUSTMENT = 8;
// Low word of the created and modified dates: 2003-08-16 05:06:46 in
// seconds from 1904-01-01, the epoch of the format.
constexpr uint32_t TTF_HEAD_DATE_LOW = 0xBB636C66;

void MakeTTF_Head(TTFFont* font, const TTFHeadRecord& head, uint32_t dateHigh);
void MakeTTF_Hhea(TTFFont* font, const TTFHheaRecord& hhea);
// Version 0.5 (numGlyphs alone) in OpenType mode, else version 1.0.
void MakeTTF_Maxp(TTFFont* font, const TTFMaxpRecord& maxp);

// The name table reserves 16 records; platform 3 encoding 1 stores the
// bytes as Latin-1 text in UTF-16BE, other platforms store them as they
// are. 1, or 0 when the 16 places are taken or the table cannot be made.
int MakeTTF_AddName(TTFFont* font, uint16_t platformID, uint16_t encodingID, uint16_t languageID,
                    uint16_t nameID, const uint8_t* bytes, uint32_t length);
constexpr int TTF_NAME_RECORDS = 16;

// The 8-bit cmap: a Macintosh format 0 subtable and a Windows format 4
// one. A text font maps codes 0-255 and U+2219 (as code 0xB7); a symbol
// font maps U+F000 + code.
void MakeTTF_Cmap(TTFFont* font, const uint16_t glyphOfCode[256], bool symbol);
// The Unicode cmap from 256 rows (one per high byte, none for an empty
// row) of 256 glyph indices each, 0 meaning no glyph.
void MakeTTF_UnicodeCmap(TTFFont* font, const uint16_t* const rows[256]);

// The gasp table from the configuration's comma-separated "gasp" list
// (section "PS2TTF"): 1 when made, 0 without the value.
int MakeTTF_Gasp(TTFFont* font);
// The same from a given list text, for callers that hold it already.
int MakeTTF_GaspFrom(TTFFont* font, const char* list);
