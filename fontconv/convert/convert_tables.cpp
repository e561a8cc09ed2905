// The tables that describe a converted font as a whole. Metrics come from
// the glyphs and the font's own dictionaries; the remaining fields are
// fixed choices that make the system's text drawing treat the font as an
// ordinary one.
#include <cmath>
#include <cstring>

#include "fontconv/convert/convert_metrics.h"

#include "fontconv/convert/convert_naming.h"
#include "fontconv/convert/convert_settings.h"
#include "fontconv/convert/convert_state.h"
#include "fontconv/truetype/t1_to_tt.h"
#include "fontconv/truetype/ttf_tables.h"
#include "ps/message.h"

namespace {

uint16_t UnitsPerEm(const ConvertFontData& data) {
    // 0.1 lifts 1 / 0.001 to 1000 when it evaluates slightly below.
    double units = 1.0 / double(data.fontMatrix[0]) + 0.1;
    if (std::isfinite(units) && units >= 16 && units < 16385) return uint16_t(units);
    PS_Message("WARNING: Convert_to_TTF: ", "FontMatrix gives no usable unitsPerEm, 1000 is taken");
    return 1000;
}

void WriteNames(TTFFont* font, const ConvertFontData& data, const TTFConvertStyle& style,
                const std::string& styleName, const std::string& fullName) {
    const std::string* texts[8] = {&data.notice,   &style.familyName, &styleName,     &data.identifier,
                                   &fullName,      &data.version,     &data.fontName, nullptr};
    static const std::string unknown = "Unknown";
    texts[7] = &unknown;
    const uint16_t platforms[2][3] = {{1, 0, 0}, {3, 1, 0x409}};
    for (const auto& p : platforms)
        for (uint16_t id = 0; id < 8; ++id)
            MakeTTF_AddName(font, p[0], p[1], p[2], id, reinterpret_cast<const uint8_t*>(texts[id]->data()),
                            uint32_t(texts[id]->size()));
}

void WriteOS2(ConvertState& state, const TTFConvertStyle& style, const ConvertFontMetrics& metrics) {
    TTFTable* t = TTF_SlotTable(state.font, TTF_SLOT_OS2, TTF_Tag("OS/2"));
    if (!t) return;
    bool bold = style.weight >= CONVERT_BOLD_WEIGHT, italic = style.italic != 0;
    int32_t yMin = state.box[1], yMax = state.box[3];
    TTF_PutUShort(t, state.openType ? 2 : 1);
    TTF_PutUShort(t, uint32_t(metrics.xAvgCharWidth));
    TTF_PutUShort(t, uint32_t(style.weight));
    TTF_PutUShort(t, 5);  // usWidthClass: medium
    TTF_PutUShort(t, 0);  // fsType: installable
    for (int i = 0; i < 8; ++i) TTF_PutUShort(t, 500);  // sub- and superscript sizes and offsets
    TTF_PutUShort(t, 35);
    TTF_PutUShort(t, 350);
    TTF_PutUShort(t, 0);  // sFamilyClass
    for (uint8_t b : {2, 11, 5, 1, 1, 1, 1, 1, 1, 1}) TTF_PutByte(t, b);
    for (uint32_t range : {0u, 0x10000000u, 0u, 0u}) TTF_PutULong(t, range);
    for (char b : {' ', 'X', 'L', 'P'}) TTF_PutByte(t, uint8_t(b));
    TTF_PutUShort(t, bold || italic ? (bold ? 0x20 : 0) | (italic ? 0x01 : 0) : 0x40);
    uint32_t first = 0, last = 0x00FF;
    if (state.symbol) first = state.openType ? 0xF000 : 0xF020, last = 0xF0FF;
    TTF_PutUShort(t, first);
    TTF_PutUShort(t, last);
    TTF_PutUShort(t, uint32_t(yMax));  // sTypoAscender
    TTF_PutUShort(t, uint32_t(yMin));  // sTypoDescender
    TTF_PutUShort(t, 0);
    TTF_PutUShort(t, uint32_t(yMax));  // usWinAscent
    TTF_PutUShort(t, uint32_t(yMin < 0 ? -yMin : 0));
    TTF_PutULong(t, state.symbol ? 0x80000000u : 1u);
    TTF_PutULong(t, 0);
    if (!state.openType) return;
    TTF_PutUShort(t, uint32_t(metrics.xHeight));
    TTF_PutUShort(t, uint32_t(metrics.capHeight));
    TTF_PutUShort(t, 0);
    TTF_PutUShort(t, 0xF020);  // usBreakChar
    TTF_PutUShort(t, 0);
}

void WritePost(ConvertState& state, const ConvertFontData& data, const TTFConvertStyle& style) {
    TTFTable* t = TTF_SlotTable(state.font, TTF_SLOT_POST, TTF_Tag("post"));
    if (!t) return;
    TTF_PutULong(t, state.openType ? 0x00030000 : 0x00020000);
    // The italic flag goes in as it is: 1 reads as 1/65536 degree, enough
    // for a program to see the font as italic without a visible slant.
    TTF_PutULong(t, uint32_t(style.italic));
    // post gives the top of the underline, FontInfo the centre of its stroke.
    TTF_PutUShort(t, uint32_t(std::lround(data.underlinePosition + data.underlineThickness / 2)));
    TTF_PutUShort(t, uint32_t(std::lround(data.underlineThickness)));
    for (int i = 0; i < 5; ++i) TTF_PutULong(t, 0);  // isFixedPitch, memory use
    if (state.openType) return;
    TTF_PutUShort(t, uint32_t(state.glyphNames.size()));
    for (size_t i = 0; i < state.glyphNames.size(); ++i) TTF_PutUShort(t, uint32_t(258 + i));
    for (const std::string& name : state.glyphNames) {
        // A Pascal string: longer names are cut to what the length byte holds.
        size_t length = name.size() < 255 ? name.size() : 255;
        TTF_PutByte(t, uint32_t(length));
        for (size_t i = 0; i < length; ++i) TTF_PutByte(t, uint8_t(name[i]));
    }
}

void WriteHintTables(ConvertState& state) {
    TTFFont* font = state.font;
    if (TTFTable* prep = TTF_SlotTable(font, TTF_SLOT_PREP, TTF_Tag("prep"))) {
        // PUSHW 1023 SCANCTRL, PUSHW 4 SCANTYPE, PUSHB 1 SZPS, RTG: dropout
        // control at every size, zone pointers on the glyph zone.
        for (uint8_t b : {0xB8, 0x03, 0xFF, 0x85, 0xB8, 0x00, 0x04, 0x8D, 0xB0, 0x01, 0x16, 0x18}) TTF_PutByte(prep, b);
    }
    // Validators and font tools refuse empty tables and tags the format does
    // not define: no cvt without control values, no fpgm (the hint
    // programs call no functions), and no table in place of a missing gasp.
    if (TTConv.cvtCount > 0)
        if (TTFTable* cvt = TTF_SlotTable(font, TTF_SLOT_CVT, TTF_Tag("cvt ")))
            for (int32_t i = 0; i < TTConv.cvtCount; ++i) TTF_PutUShort(cvt, uint32_t(TTConv.cvtValues[i]));
    MakeTTF_Gasp(font);
}

}  // namespace

void Convert_WriteTables(ConvertState& state, const ConvertFontData& data, const TTFConvertStyle& style,
                         const std::string& styleName, const std::string& fullName) {
    TTFFont* font = state.font;
    const uint16_t glyphs = uint16_t(state.glyphNames.size());
    bool bold = style.weight >= CONVERT_BOLD_WEIGHT, italic = style.italic != 0;

    PS_Message("Convert_to_TTF:", "Write out header");
    TTFHeadRecord head{};
    head.fontRevision = 0x00010000;
    head.flags = 3;
    head.unitsPerEm = UnitsPerEm(data);
    head.xMin = int16_t(state.box[0]), head.yMin = int16_t(state.box[1]);
    head.xMax = int16_t(state.box[2]), head.yMax = int16_t(state.box[3]);
    head.macStyle = uint16_t((bold ? 1 : 0) | (italic ? 2 : 0));
    head.lowestRecPPEM = uint16_t(Convert_Setting("lowestRecPPEM", 3));
    head.fontDirectionHint = 2;
    head.indexToLocFormat = state.openType ? 0 : 1;
    MakeTTF_Head(font, head, 0);

    PS_Message("Convert_to_TTF:", "Well, hhea");
    PS_Message("Convert_to_TTF:", "Fabricate names");
    WriteNames(font, data, style, styleName, fullName);

    PS_Message("Convert_to_TTF:", "Make hhea");
    TTFHheaRecord hhea{};
    // The line spacing of OS/2's typographic and Windows values: the font box.
    const ConvertFontMetrics metrics = Convert_FontMetrics(state);
    hhea.ascender = int16_t(head.yMax);
    hhea.descender = int16_t(head.yMin);
    hhea.lineGap = 0;
    hhea.advanceWidthMax = uint16_t(metrics.advanceWidthMax);
    hhea.minLeftSideBearing = int16_t(metrics.minLeftSideBearing);
    hhea.minRightSideBearing = int16_t(metrics.minRightSideBearing);
    hhea.xMaxExtent = int16_t(metrics.xMaxExtent);
    hhea.caretSlopeRise = 1;
    hhea.caretSlopeRun = 0;
    hhea.numberOfHMetrics = glyphs;
    MakeTTF_Hhea(font, hhea);

    PS_Message("Convert_to_TTF:", "Make maxp");
    TTFMaxpRecord maxp{};
    maxp.numGlyphs = glyphs;
    maxp.maxZones = 1;
    maxp.maxStorage = 101;
    maxp.maxFunctionDefs = 102;
    maxp.maxInstructionDefs = 3;
    maxp.maxStackElements = 104;
    maxp.maxSizeOfInstructions = 3;
    maxp.maxComponentElements = 1;
    maxp.maxComponentDepth = 1;
    if (!state.openType) {
        maxp.maxPoints = uint16_t(TTConv.maxPoints);
        maxp.maxContours = uint16_t(TTConv.maxContours);
        if (TTConv.maxInstructions > maxp.maxSizeOfInstructions)
            maxp.maxSizeOfInstructions = uint16_t(TTConv.maxInstructions);
    }
    MakeTTF_Maxp(font, maxp);

    PS_Message("Convert_to_TTF:", "Make cmap");
    if (state.twoLevel || state.openType) {
        const uint16_t* rows[CONVERT_ROWS];
        for (int i = 0; i < CONVERT_ROWS; ++i) rows[i] = state.rows[size_t(i)].get();
        MakeTTF_UnicodeCmap(font, rows);
    } else {
        MakeTTF_Cmap(font, Convert_Row(state, 0), state.symbol);
    }

    PS_Message("Convert_to_TTF:", "Make OS/2");
    WriteOS2(state, style, metrics);
    PS_Message("Convert_to_TTF:", "Make post");
    WritePost(state, data, style);
    if (!state.openType) WriteHintTables(state);
}
