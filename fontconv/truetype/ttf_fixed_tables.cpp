// head, hhea, maxp and gasp: tables whose layout is fixed by the format.
#include <cstdlib>
#include <cstring>

#include "fontconv/truetype/ttf_tables.h"
#include "lokadis/lokadis.h"
#include "ps/message.h"

// Fields are appended in file order at the table's current end, so this is to be called once per
// font; a second call would add a second record behind the first.
void MakeTTF_Head(TTFFont* font, const TTFHeadRecord& head, uint32_t dateHigh) {
    TTFTable* t = TTF_SlotTable(font, TTF_SLOT_HEAD, TTF_Tag("head"));
    if (!t) return;
    TTF_PutULong(t, 0x00010000);
    TTF_PutULong(t, head.fontRevision);
    TTF_PutULong(t, 0);  // checkSumAdjustment, set by the file writer
    TTF_PutULong(t, 0x5F0F3CF5);
    TTF_PutUShort(t, head.flags);
    TTF_PutUShort(t, head.unitsPerEm);
    // Each date is 64 bits, high word first, and both receive the same value.
    for (int date = 0; date < 2; ++date) {  // created, modified
        TTF_PutULong(t, dateHigh);
        TTF_PutULong(t, TTF_HEAD_DATE_LOW);
    }
    // The cast keeps the two's complement bits of a negative coordinate: -200 is stored as FF38.
    TTF_PutUShort(t, uint16_t(head.xMin));
    TTF_PutUShort(t, uint16_t(head.yMin));
    TTF_PutUShort(t, uint16_t(head.xMax));
    TTF_PutUShort(t, uint16_t(head.yMax));
    TTF_PutUShort(t, head.macStyle);
    TTF_PutUShort(t, head.lowestRecPPEM);
    TTF_PutUShort(t, uint16_t(head.fontDirectionHint));
    TTF_PutUShort(t, uint16_t(head.indexToLocFormat));
    TTF_PutUShort(t, 0);  // glyphDataFormat
}

// Like head, appends one fixed record, so the order of the calls below is the file layout.
void MakeTTF_Hhea(TTFFont* font, const TTFHheaRecord& hhea) {
    TTFTable* t = TTF_SlotTable(font, TTF_SLOT_HHEA, TTF_Tag("hhea"));
    if (!t) return;
    TTF_PutULong(t, 0x00010000);
    TTF_PutUShort(t, uint16_t(hhea.ascender));
    TTF_PutUShort(t, uint16_t(hhea.descender));
    TTF_PutUShort(t, uint16_t(hhea.lineGap));
    TTF_PutUShort(t, hhea.advanceWidthMax);
    TTF_PutUShort(t, uint16_t(hhea.minLeftSideBearing));
    TTF_PutUShort(t, uint16_t(hhea.minRightSideBearing));
    TTF_PutUShort(t, uint16_t(hhea.xMaxExtent));
    TTF_PutUShort(t, uint16_t(hhea.caretSlopeRise));
    TTF_PutUShort(t, uint16_t(hhea.caretSlopeRun));
    // Two bytes of caretOffset, eight reserved and two of metricDataFormat make the twelve.
    for (int i = 0; i < 12; ++i) TTF_PutByte(t, 0);  // caretOffset, reserved, metricDataFormat
    // Readers take this as the number of advance and bearing pairs in hmtx, so it has to agree
    // with what was written there.
    TTF_PutUShort(t, hhea.numberOfHMetrics);
}

// Fonts with 'CFF ' glyphs get the short version 0.5 record of 6 bytes, others the full 32 bytes:
// the version and fourteen 16-bit fields. TTF_OpenTypeMode must still hold the value it had in
// TTF_NewFont, or the layout would contradict sfntVersion.
void MakeTTF_Maxp(TTFFont* font, const TTFMaxpRecord& maxp) {
    TTFTable* t = TTF_SlotTable(font, TTF_SLOT_MAXP, TTF_Tag("maxp"));
    if (!t) return;
    if (TTF_OpenTypeMode) {
        TTF_PutULong(t, 0x00005000);
        TTF_PutUShort(t, maxp.numGlyphs);
        return;
    }
    TTF_PutULong(t, 0x00010000);
    // The order of this array is the order in the file.
    const uint16_t fields[] = {maxp.numGlyphs,          maxp.maxPoints,         maxp.maxContours,
                               maxp.maxCompositePoints, maxp.maxCompositeContours, maxp.maxZones,
                               maxp.maxTwilightPoints,  maxp.maxStorage,        maxp.maxFunctionDefs,
                               maxp.maxInstructionDefs, maxp.maxStackElements,  maxp.maxSizeOfInstructions,
                               maxp.maxComponentElements, maxp.maxComponentDepth};
    for (uint16_t value : fields) TTF_PutUShort(t, value);
}

// The list comes from the configuration; when it is not set, no table is made and the result is 0.
int MakeTTF_Gasp(TTFFont* font) { return MakeTTF_GaspFrom(font, LKDValue("PS2TTF", "gasp")); }

int MakeTTF_GaspFrom(TTFFont* font, const char* list) {
    if (!list) return 0;
    PS_Message("Process gasp=", list);
    // Up to 32 numbers, each read as atoi reads it, one after each comma.
    int numbers[32];
    int count = 0;
    // p is left on the comma and ++p steps past it, so atoi starts at the next number.
    // "8,2,16,1,65535,3" yields six numbers and thus three ranges.
    for (const char* p = list; count < 32; ++p) {
        numbers[count++] = std::atoi(p);
        p = std::strchr(p, ',');
        if (!p) break;
    }
    // gasp has no slot, so each successful call appends another table to the font.
    TTFTable* t = TTF_AddTable(font, TTF_Tag("gasp"));
    if (!t) return 0;
    // Numbers pair up as size limit and behaviour; an odd last one is dropped, so five numbers
    // give two ranges.
    int ranges = count / 2;
    TTF_PutUShort(t, 0);
    TTF_PutUShort(t, uint16_t(ranges));
    for (int i = 0; i < 2 * ranges; ++i) TTF_PutUShort(t, uint16_t(numbers[i]));
    return 1;
}
