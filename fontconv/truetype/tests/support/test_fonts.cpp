/*
 * Builds a five-glyph font table by table from a TestFontSpec and writes it to a temporary file.
 * No outlines are added: the fonts exist for their metrics, names and encoding. The advances, the
 * glyph names and the index lists in PutPost describe the same five glyphs in the same order, so
 * they must change together.
 */
#include "test_fonts.h"

#include <cstring>
#include <map>

#include "font_files.h"
#include "fontconv/truetype/ttf_tables.h"

namespace ttftest {

const uint16_t TestFontAdvances[TEST_FONT_GLYPHS] = {500, 600, 700, 800, 900};
const char* const TestFontNames[TEST_FONT_GLYPHS] = {".notdef", "A", "Bee", "Cee", "space"};

namespace {

// A format other than 2.0 and 2.5 gets just the 32-byte header, with no glyph names.
void PutPost(TTFFont* font, uint32_t format) {
    TTFTable* t = TTF_SlotTable(font, TTF_SLOT_POST, TTF_Tag("post"));
    TTF_PutULong(t, format);
    for (int i = 0; i < 7; ++i) TTF_PutULong(t, 0);
    if (format == 0x00020000) {
        TTF_PutUShort(t, TEST_FONT_GLYPHS);
        // .notdef and A by their Macintosh index, space as index 3, the rest as strings.
        const uint16_t indices[TEST_FONT_GLYPHS] = {0, 36, 258, 259, 3};
        // Index 258 is the first string after the array and 259 the second, so the strings below
        // must stay in this order.
        for (uint16_t index : indices) TTF_PutUShort(t, index);
        for (const char* name : {"Bee", "Cee"}) {
            TTF_PutByte(t, uint32_t(std::strlen(name)));
            for (const char* c = name; *c; ++c) TTF_PutByte(t, uint8_t(*c));
        }
    } else if (format == 0x00025000) {
        TTF_PutUShort(t, TEST_FONT_GLYPHS);
        // Each offset is the Macintosh index minus the glyph index: 1 + 35 = 36 is A, and 4 - 1 =
        // 3 is space. This format has no strings, so glyphs 2 and 3 are B and C here, not Bee and
        // Cee.
        const int8_t offsets[TEST_FONT_GLYPHS] = {0, 35, 35, 35, -1};  // .notdef A B C space
        for (int8_t o : offsets) TTF_PutByte(t, uint8_t(o));
    }
}

void PutCmap(TTFFont* font, const TestFontSpec& spec) {
    TTFTable* t = TTF_SlotTable(font, TTF_SLOT_CMAP, TTF_Tag("cmap"));
    TTF_PutUShort(t, 0);
    TTF_PutUShort(t, 1);
    TTF_PutUShort(t, spec.cmapPlatform), TTF_PutUShort(t, spec.cmapEncoding), TTF_PutULong(t, 12);
    // One segment per code (idDelta maps it), then the final segment.
    uint32_t segments = uint32_t(spec.codes.size()) + 1;
    TTF_PutUShort(t, 4);
    // Sixteen bytes of fixed fields plus four 2-byte arrays: three codes make 4 segments and 48
    // bytes.
    TTF_PutUShort(t, 16 + 8 * segments);
    TTF_PutUShort(t, 0);
    TTF_PutUShort(t, 2 * segments);
    TTFSearchFields f = TTF_SearchFields(segments, 2);
    TTF_PutUShort(t, f.searchRange), TTF_PutUShort(t, f.entrySelector), TTF_PutUShort(t, f.rangeShift);
    // End codes come first and equal the start codes, as each segment holds one code. The format
    // wants them ascending and nothing here sorts them, so spec.codes must be in order.
    for (auto [code, glyph] : spec.codes) TTF_PutUShort(t, code);
    TTF_PutUShort(t, 0xFFFF);
    TTF_PutUShort(t, 0);
    for (auto [code, glyph] : spec.codes) TTF_PutUShort(t, code);
    TTF_PutUShort(t, 0xFFFF);
    // The delta works modulo 65536: for 0x41 to glyph 1 it is 0xFFC0, and 0x41 + 0xFFC0 wraps to
    // 1.
    for (auto [code, glyph] : spec.codes) TTF_PutUShort(t, uint16_t(glyph - code));
    // 0xFFFF + 1 wraps to glyph 0.
    TTF_PutUShort(t, 1);
    for (uint32_t i = 0; i < segments; ++i) TTF_PutUShort(t, 0);
}

void PutOS2(TTFFont* font) {
    TTFTable* t = TTF_SlotTable(font, TTF_SLOT_OS2, TTF_Tag("OS/2"));
    TTF_PutUShort(t, 1);    // version
    TTF_PutUShort(t, 500);  // xAvgCharWidth
    TTF_PutUShort(t, 700);  // usWeightClass
    TTF_PutUShort(t, 5);    // usWidthClass
    TTF_PutUShort(t, 8);    // fsType
    for (int i = 0; i < 11; ++i) TTF_PutUShort(t, 0);
    for (int i = 0; i < 10; ++i) TTF_PutByte(t, uint32_t(2 + i));  // panose
    // Each of the four range words gets a different value, so a reader that mixes them up shows
    // it.
    for (int i = 0; i < 4; ++i) TTF_PutULong(t, 0x01020304u * uint32_t(i + 1));
    for (char c : {' ', 'X', 'L', 'P'}) TTF_PutByte(t, uint8_t(c));
    TTF_PutUShort(t, 0x20);  // fsSelection
    for (int i = 0; i < 7; ++i) TTF_PutUShort(t, 0);
    TTF_PutULong(t, 0x80000001u), TTF_PutULong(t, 0x00000002u);
}

}  // namespace

std::string MakeTestFont(const TestFontSpec& spec, const std::string& name) {
    TTF_OpenTypeMode = false;
    TTFFont* font = TTF_NewFont();
    TTFHeadRecord head{};
    head.fontRevision = 0x00010000, head.unitsPerEm = 2048, head.macStyle = 1;
    head.xMin = -10, head.yMin = -200, head.xMax = 900, head.yMax = 800;
    MakeTTF_Head(font, head, 0);
    TTFHheaRecord hhea{};
    hhea.ascender = 800, hhea.numberOfHMetrics = spec.numberOfHMetrics;
    MakeTTF_Hhea(font, hhea);
    TTFMaxpRecord maxp{};
    maxp.numGlyphs = TEST_FONT_GLYPHS;
    MakeTTF_Maxp(font, maxp);
    TTFTable* hmtx = TTF_SlotTable(font, TTF_SLOT_HMTX, TTF_Tag("hmtx"));
    for (int g = 0; g < TEST_FONT_GLYPHS; ++g) {
        // Glyphs past numberOfHMetrics store only a side bearing. With 3 metrics, glyphs 3 and 4
        // share the advance 700.
        if (g < spec.numberOfHMetrics) TTF_PutUShort(hmtx, TestFontAdvances[g]);
        TTF_PutUShort(hmtx, 10);
    }
    if (spec.postFormat) PutPost(font, spec.postFormat);
    PutCmap(font, spec);
    PutOS2(font);
    const char* texts[8] = {"(c) Test", "Testa", "Bold", "Pellix:Testa", "Testa Bold", "1.0", "Testa-Bold", "Unknown"};
    uint16_t platform = spec.nameRecordsWindows ? 3 : 1;
    for (uint16_t id = 0; id < 8; ++id)
        MakeTTF_AddName(font, platform, platform == 3 ? 1 : 0, platform == 3 ? 0x409 : 0, id,
                        reinterpret_cast<const uint8_t*>(texts[id]), uint32_t(std::strlen(texts[id])));
    std::string path = TempPath(name);
    WriteFont(font, path);
    TTF_FreeFont(font);
    return path;
}

}  // namespace ttftest
