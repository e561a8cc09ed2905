/*
 * Turns a Type 1 font into a TrueType file by running each charstring and appending its outline to
 * glyf, then adding the descriptive tables and writing the result. The global TTConv carries the
 * state: a glyph's points and contours must be stored before the next TTF_BeginGlyph, while the
 * bounding box, maxima and control values build up over the whole run. That is why AddFontTables
 * comes after the last glyph. The names vector fixes the glyph order that post, cmap and the glyph
 * counts rely on.
 */
#include "converted_font.h"

#include <cmath>
#include <cstring>

#include "charstrings.h"
#include "font_files.h"
#include "fontconv/truetype/t1_to_tt.h"
#include "fontconv/truetype/ttf_tables.h"
#include "ps/names.h"
#include "ps/vm.h"

namespace ttftest {

namespace {

// Writes a format 2.0 post table in which each glyph, .notdef included, has its own string.
// Indices below 258 mean the standard Macintosh names, so glyph 2 gets 260, the third string. A
// length byte precedes each string, which limits a name to 255 bytes.
void AddPostNames(TTFFont* font, const std::vector<std::string>& names) {
    TTFTable* post = TTF_SlotTable(font, TTF_SLOT_POST, TTF_Tag("post"));
    TTF_PutULong(post, 0x00020000);
    for (int i = 0; i < 7; ++i) TTF_PutULong(post, 0);
    TTF_PutUShort(post, uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) TTF_PutUShort(post, uint32_t(258 + i));
    for (const std::string& name : names) {
        TTF_PutByte(post, uint32_t(name.size()));
        for (char c : name) TTF_PutByte(post, uint8_t(c));
    }
}

void AddFontTables(TTFFont* font, const std::vector<std::string>& names) {
    TTFHeadRecord head{};
    head.fontRevision = 0x00010000, head.flags = 3, head.unitsPerEm = 1000, head.indexToLocFormat = 1;
    head.lowestRecPPEM = 3, head.fontDirectionHint = 2;
    head.xMin = int16_t(TTConv.xMin), head.yMin = int16_t(TTConv.yMin);
    head.xMax = int16_t(TTConv.xMax), head.yMax = int16_t(TTConv.yMax);
    MakeTTF_Head(font, head, 0);
    TTFHheaRecord hhea{};
    // One metric per glyph, so hmtx needs no tail of bare side bearings.
    hhea.ascender = 1000, hhea.lineGap = 1000, hhea.caretSlopeRise = 1, hhea.numberOfHMetrics = uint16_t(names.size());
    MakeTTF_Hhea(font, hhea);
    TTFMaxpRecord maxp{};
    maxp.numGlyphs = uint16_t(names.size()), maxp.maxPoints = uint16_t(TTConv.maxPoints);
    maxp.maxContours = uint16_t(TTConv.maxContours);
    maxp.maxZones = 1, maxp.maxStorage = 101, maxp.maxFunctionDefs = 102, maxp.maxInstructionDefs = 3;
    maxp.maxStackElements = 104, maxp.maxSizeOfInstructions = uint16_t(TTConv.maxInstructions);
    maxp.maxComponentElements = 1, maxp.maxComponentDepth = 1;
    MakeTTF_Maxp(font, maxp);
    AddPostNames(font, names);
    const char* texts[8] = {"(c) converted", "Converted", "Regular", "Pellix:Converted", "Converted", "1.0",
                            "Converted", "Unknown"};
    for (uint16_t id = 0; id < 8; ++id)
        MakeTTF_AddName(font, 3, 1, 0x409, id, reinterpret_cast<const uint8_t*>(texts[id]), uint32_t(std::strlen(texts[id])));
    uint16_t glyphOfCode[256] = {};
    // Codes equal glyph indices, whatever character the glyph shows. Codes past the last glyph
    // stay 0, and glyphs from 256 on get no code.
    for (size_t c = 0; c < 256 && c < names.size(); ++c) glyphOfCode[c] = uint16_t(c);
    MakeTTF_Cmap(font, glyphOfCode, false);
    TTFTable* cvt = TTF_AddTable(font, TTF_Tag("cvt "));
    // Control values are collected while glyphs are converted, so this table is complete only
    // after the last one.
    for (int32_t i = 0; i < TTConv.cvtCount; ++i) TTF_PutUShort(cvt, uint32_t(TTConv.cvtValues[i]));
    // Dropout control at every size, as converted fonts carry it.
    TTFTable* prep = TTF_AddTable(font, TTF_Tag("prep"));
    for (uint8_t b : {0xB8, 0x03, 0xFF, 0x85, 0xB8, 0x00, 0x04, 0x8D, 0xB0, 0x01, 0x16, 0x18}) TTF_PutByte(prep, b);
}

}  // namespace

std::vector<std::string> ConvertType1Font(const std::string& pfb, const std::string& path, bool hints) {
    Type1FontData data;
    if (!ReadType1Font(pfb, &data)) return {};
    PSObject subrs = PS_newarray(uint32_t(data.subrs.size()));
    for (size_t i = 0; i < data.subrs.size(); ++i) subrs.value.array[i] = StringObject(data.subrs[i]);
    PSDict* charStrings = PS_newdict(int32_t(data.charStrings.size()));
    for (const auto& [name, bytes] : data.charStrings) PS_def(charStrings, PS_intern(name.c_str(), 1), StringObject(bytes));

    TTF_OpenTypeMode = false;
    TTFFont* font = TTF_NewFont();
    TTF_BeginConversion(nullptr, charStrings, subrs, PS_make_null(), PS_make_null(), 4, 0, hints);
    TTF_SetZones(data.blueValues.data(), int32_t(data.blueValues.size()), data.otherBlues.data(),
                 int32_t(data.otherBlues.size()), data.blueFuzz);
    std::vector<std::string> names = {".notdef"};
    // No charstring runs between these calls, so glyph 0 has no contours. The font's own .notdef
    // is skipped in the loop below, or it would appear twice.
    TTF_BeginGlyph();
    TTF_EndGlyph();
    MakeTTF_Glyph(font, 0, TTConv.contourEnds, TTConv.points, 500);
    for (const auto& [name, bytes] : data.charStrings) {
        if (name == ".notdef") continue;
        TTF_BeginGlyph();
        TTF_CharPath(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
        TTF_EndGlyph();
        MakeTTF_Glyph(font, TTConv.contourCount, TTConv.contourEnds, TTConv.points, int32_t(std::lround(TTConv.advance)));
        names.push_back(name);
    }
    // loca needs one entry more than there are glyphs: this closing offset marks where the last
    // glyph ends.
    TTF_PutULong(font->slots[TTF_SLOT_LOCA], font->slots[TTF_SLOT_GLYF]->length);
    AddFontTables(font, names);
    int written = WriteFont(font, path);
    TTF_FreeFont(font);
    return written == 0 ? names : std::vector<std::string>();
}

}  // namespace ttftest
